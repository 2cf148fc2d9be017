// Key frames as the panel's bytes reach the program's port: any bytes, cut into reads
// anywhere. Input: runs of [n: 1 byte][n bytes], each run written to the port at once.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/panel/front_panel.h"
#include "platform/clock.h"
#include "platform/sim/panel/pty_pair.h"

namespace {

// The panel on a pseudo-terminal whose master plays the keyboard controller; the other ports
// stay closed.
struct PanelOnPty {
    PanelOnPty()
    {
        if (!pty)
            std::abort();
        watcher = UniqueFd(::open(pty->slaveName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    }

    std::string error;
    std::optional<PtyPair> pty = OpenPtyPair(error);
    ManualClock clock;
    FrontPanel panel{clock, [this](std::string_view boardPath) {
                         return boardPath == "/dev/ttymxc1" ? pty->slaveName : std::string("/nonexistent");
                     }};
    UniqueFd watcher;  // the slave again, to see how many bytes wait on it
};

PanelOnPty& Panel()
{
    static PanelOnPty panel;
    return panel;
}

// Waits until `count` bytes wait for the program; the pty hands them over asynchronously.
bool AwaitInput(int slave, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int waiting = 0;
    while (::ioctl(slave, FIONREAD, &waiting) == 0 && waiting < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd ready{slave, POLLIN, 0};
        ::poll(&ready, 1, 1);
    }
    return waiting >= count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PanelOnPty& rig = Panel();
    rig.panel.FlushInput();
    std::vector<uint8_t> received;
    for (size_t at = 0; at < size;) {
        const size_t length = std::min<size_t>(data[at] == 0 ? 1 : data[at], size - at - 1);
        ++at;
        if (length == 0)
            break;
        if (::write(rig.pty->master.Get(), data + at, length) != static_cast<ssize_t>(length))
            std::abort();
        // Every byte the panel sent reaches the program unchanged: none is taken as a
        // terminal control character.
        if (!AwaitInput(rig.watcher.Get(), static_cast<int>(length)))
            std::abort();
        for (;;) {
            std::array<uint8_t, 64> frame{};
            uint16_t step = 0;
            const int got = rig.panel.ReadKeyFrame(frame, step);
            if (got <= 0)
                break;
            if (got > 50)
                std::abort();
            received.insert(received.end(), frame.begin(), frame.begin() + got);
            uint16_t code = 0;
            if (rig.panel.TakeKey(code, step) != 1 || code != frame[0] || step == 0)
                std::abort();
            const int page = rig.panel.GetKeyTask(code);
            if (page < -1 || rig.panel.GetKeyLock(code) > 1)
                std::abort();
            rig.clock.Advance(frame[0] % 40);
        }
        if (received.size() != length || !std::equal(received.begin(), received.end(), data + at))
            std::abort();
        received.clear();
        at += length;
    }
    return 0;
}
