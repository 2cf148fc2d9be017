#pragma once
// The kernel's device events (hot-plug): one datagram per event, text that starts with the
// action, "add@/devices/..." or "remove@/devices/...".

#include <cstddef>
#include <memory>
#include <span>

class UeventSource {
public:
    virtual ~UeventSource() = default;

    // Opens the event channel; false when it cannot be opened.
    virtual bool Open() = 0;
    // Waits up to `timeoutMs` for one event and copies its first bytes into `out` (the rest
    // of the event is dropped). The number of bytes copied; 0 on a time-out, an error or an
    // empty event.
    virtual size_t Receive(std::span<char> out, int timeoutMs) = 0;
};

std::unique_ptr<UeventSource> MakeDeviceUeventSource();
