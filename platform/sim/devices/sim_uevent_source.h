#pragma once
// The simulated kernel device events: datagrams sent to root/run/uevent.sock (by simctl usb
// or by a test) arrive as events.

#include <filesystem>

#include "platform/uevent_source.h"
#include "platform/unique_fd.h"

std::filesystem::path UeventSocketPath(const std::filesystem::path& root);

class SimUeventSource final : public UeventSource {
public:
    explicit SimUeventSource(std::filesystem::path socketPath) : socketPath_(std::move(socketPath)) {}
    ~SimUeventSource() override;

    // Binds the socket; a stale socket file from an earlier run is replaced.
    bool Open() override;
    size_t Receive(std::span<char> out, int timeoutMs) override;

private:
    const std::filesystem::path socketPath_;
    UniqueFd fd_;
};

// Sends one event to the socket; false when nobody listens there.
bool SendSimUevent(const std::filesystem::path& socketPath, std::string_view event);
