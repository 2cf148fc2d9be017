/*
 * Runs the device end of three serial ports made from pseudo-terminals. Start clears a dead
 * predecessor's links, opens the logs, makes and links the ports, and then starts a thread that
 * polls the masters. Bytes from the panel port become LED frames, which are logged and the last
 * one kept under mutex_; bytes from the power port become log lines. Stop wakes and joins that
 * thread before it takes the links away.
 */
#include "platform/sim/panel/sim_panel.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/sim/panel/port_link_record.h"

namespace fs = std::filesystem;

namespace {

// The order is the index into ports_: kPanelPort and kPowerPort must match it, and SendKeyCodes
// writes to the first entry.
constexpr std::array<const char*, 3> kPortNames = {"ttymxc1", "ttymxc4", "ttymxc0"};
constexpr size_t kPanelPort = 0;
constexpr size_t kPowerPort = 1;

fs::path LinkRecordFile(const fs::path& root) { return root / "run" / "panel-links"; }

UniqueFd OpenLog(const fs::path& file, std::string& error)
{
    UniqueFd log(::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!log.IsOpen())
        error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return log;
}

// One write per line, so a reader of the log never sees half a line.
void AppendLogLine(const UniqueFd& log, std::string_view text)
{
    std::string line = std::to_string(MonotonicMilliseconds());
    line += '\t';
    line += text;
    line += '\n';
    // The result is dropped on purpose: a failed log write does not disturb the simulation.
    [[maybe_unused]] const ssize_t written = ::write(log.Get(), line.data(), line.size());
}

std::string Printable(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            // An escape is four characters and the terminator, so 8 bytes suffice: 0x0D becomes
            // \x0D.
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            shown += escaped;
        }
    }
    return shown;
}

// The simulated wire carries bytes as they are: no echo back to the panel, no line editing,
// until the program sets its own terminal modes.
void MakeWireRaw(int slave)
{
    termios settings{};
    if (::tcgetattr(slave, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(slave, TCSANOW, &settings);
    }
}

}  // namespace

SimPanel::SimPanel(fs::path root, Clock& clock) : root_(std::move(root)), clock_(clock) {}

// Destroying a thread that is still joinable would end the program, so the reader is joined here
// at the latest.
SimPanel::~SimPanel() { Stop(); }

bool SimPanel::Start(std::string& error)
{
    // This comes before the check below, or a dead board's link that resolves again would be taken
    // for a harness's.
    RemoveOrphanedLinks(LinkRecordFile(root_), root_ / "dev");
    std::error_code ignored;
    // exists() follows the link, so a dangling one counts as absent and MakePorts replaces it.
    if (fs::exists(root_ / "dev" / kPortNames[kPanelPort], ignored)) {
        attachedExternally_ = true;
        return true;
    }
    ledsLog_ = OpenLog(root_ / "sim" / "leds.log", error);
    if (!ledsLog_.IsOpen())
        return false;
    powerLog_ = OpenLog(root_ / "sim" / "power.log", error);
    if (!powerLog_.IsOpen())
        return false;
    wakeup_.Reset(::eventfd(0, EFD_CLOEXEC));
    if (!wakeup_.IsOpen()) {
        error = std::string("cannot make the panel's wake-up event: ") + std::strerror(errno);
        return false;
    }
    if (!MakePorts(error))
        return false;
    // Started last: ReadPorts uses ports_, the logs and wakeup_ without a lock, so they must be
    // complete by now.
    reader_ = std::thread([this] { ReadPorts(); });
    ::pthread_setname_np(reader_.native_handle(), "sim-panel");
    return true;
}

// Works in two passes: all pairs are opened first, so that the record can name each target before
// the first link appears.
bool SimPanel::MakePorts(std::string& error)
{
    PortLinkRecord record{ThisProcess(), {}};
    for (const char* name : kPortNames) {
        std::optional<PtyPair> pty = OpenPtyPair(error);
        if (!pty)
            return false;
        UniqueFd keeper(::open(pty->slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!keeper.IsOpen()) {
            error = "cannot open " + pty->slaveName + ": " + std::strerror(errno);
            return false;
        }
        MakeWireRaw(keeper.Get());
        ::fcntl(pty->master.Get(), F_SETFL, O_NONBLOCK);
        // The name is copied here because the next line moves the pair away.
        record.links.emplace_back(name, pty->slaveName);
        ports_.push_back({name, std::move(*pty), std::move(keeper)});
    }
    // Recorded before linking: a crash in between leaves no link that passes for a harness's.
    if (!WritePortLinkRecord(LinkRecordFile(root_), record, error))
        return false;
    // Set before the first link, so Stop also cleans up when a later link fails.
    ownsLinks_ = true;
    for (const Port& port : ports_) {
        // A dangling link left by an earlier run is replaced.
        const fs::path link = root_ / "dev" / port.linkName;
        std::error_code failure;
        // Only the outcome of create_symlink counts; it overwrites whatever remove left in
        // failure.
        fs::remove(link, failure);
        fs::create_symlink(port.pty.slaveName, link, failure);
        if (failure) {
            error = "cannot link " + link.string() + " to " + port.pty.slaveName + ": " + failure.message();
            return false;
        }
    }
    return true;
}

void SimPanel::Stop()
{
    if (reader_.joinable()) {
        // An eventfd takes exactly 8 bytes. The reader polls without a timeout, so without this
        // write join() could wait forever.
        const uint64_t one = 1;
        (void)!::write(wakeup_.Get(), &one, sizeof(one));
        reader_.join();
    }
    // A second Stop, such as the destructor's after an explicit one, ends here and touches no
    // links.
    if (!std::exchange(ownsLinks_, false))
        return;
    // Only links that still point at our ports: a later run must not find stale ones.
    std::error_code failure;
    for (const Port& port : ports_) {
        const fs::path link = root_ / "dev" / port.linkName;
        // A link that is gone reads as an empty path and matches nothing; one that now points at
        // another terminal stays.
        if (fs::read_symlink(link, failure) == port.pty.slaveName)
            fs::remove(link, failure);
    }
    fs::remove(LinkRecordFile(root_), failure);
}

void SimPanel::ReadPorts()
{
    // Slots 0 to 2 are the ports in the order of ports_, slot 3 is the wake-up event; another port
    // would need a larger array and another wake-up slot.
    std::array<pollfd, 4> watched{};
    for (size_t i = 0; i < ports_.size(); ++i)
        watched[i] = {ports_[i].pty.master.Get(), POLLIN, 0};
    watched[3] = {wakeup_.Get(), POLLIN, 0};

    std::array<uint8_t, 256> chunk;
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (watched[3].revents)
            return;
        for (size_t i = 0; i < ports_.size(); ++i) {
            if (!watched[i].revents)
                continue;
            const ssize_t got = ::read(watched[i].fd, chunk.data(), chunk.size());
            // poll skips negative descriptors, so giving up a port keeps the other slots in line
            // with ports_.
            if (got <= 0) {
                // A port that hung up for good is no longer watched.
                if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    watched[i].fd = -1;
                continue;
            }
            const std::span<const uint8_t> bytes(chunk.data(), static_cast<size_t>(got));
            // A chunk may end in the middle of a frame or line, so both go through splitters. The
            // third port's bytes are read and dropped.
            if (i == kPanelPort)
                TakePanelBytes(bytes);
            else if (i == kPowerPort)
                TakePowerBytes(bytes);
        }
    }
}

void SimPanel::TakePanelBytes(std::span<const uint8_t> bytes)
{
    ledFrames_.Feed(bytes, [this](const LedFrameBytes& frame) {
        AppendLogLine(ledsLog_, DescribeLedFrame(frame));
        // Locked after the log write, so LastLedFrame does not wait for the file.
        std::lock_guard lock(mutex_);
        lastLedFrame_ = frame;
    });
}

void SimPanel::TakePowerBytes(std::span<const uint8_t> bytes)
{
    powerLines_.Feed(bytes, [this](std::string_view line) { AppendLogLine(powerLog_, Printable(line)); });
}

std::optional<LedFrameBytes> SimPanel::LastLedFrame() const
{
    std::lock_guard lock(mutex_);
    return lastLedFrame_;
}
