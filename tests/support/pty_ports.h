#pragma once
// Serial ports made by a test harness: pseudo-terminals linked as root/dev/<name>, the test
// playing the device on each master.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sim/panel/pty_pair.h"

// Reads until `count` bytes came or the time is up.
inline std::string ReceiveFrom(int fd, size_t count, int timeoutMs = 2000)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, std::min(sizeof(chunk), count - got.size()));
        if (n <= 0)
            break;
        got.append(chunk, static_cast<size_t>(n));
    }
    return got;
}

class PtyPorts {
public:
    PtyPorts(const std::filesystem::path& root, std::initializer_list<const char*> names)
    {
        std::filesystem::create_directories(root / "dev");
        for (const char* name : names) {
            std::string error;
            std::optional<PtyPair> pty = OpenPtyPair(error);
            if (!pty) {
                error_ = error;
                return;
            }
            std::filesystem::create_symlink(pty->slaveName, root / "dev" / name);
            ports_.emplace(name, std::move(*pty));
        }
    }

    // Empty when every port was made.
    const std::string& Error() const { return error_; }
    const std::string& SlaveName(const std::string& name) const { return ports_.at(name).slaveName; }
    int Master(const std::string& name) const { return ports_.at(name).master.Get(); }

    bool Send(const std::string& name, std::string_view bytes) const
    {
        return ::write(Master(name), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads from the master until `count` bytes came or the time is up.
    std::string Receive(const std::string& name, size_t count, int timeoutMs = 2000) const
    {
        return ReceiveFrom(Master(name), count, timeoutMs);
    }

    // Waits until at least `count` bytes wait for the program on the port; the number waiting.
    int AwaitInput(const std::string& name, int count, int timeoutMs = 2000) const
    {
        UniqueFd slave(::open(SlaveName(name).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        int waiting = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (::ioctl(slave.Get(), FIONREAD, &waiting) == 0 && waiting < count &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return waiting;
    }

private:
    std::map<std::string, PtyPair> ports_;
    std::string error_;
};
