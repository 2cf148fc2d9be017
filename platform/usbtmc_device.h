#pragma once
// The USB device port's character device: one read returns at most one bulk-OUT piece of up
// to 512 bytes, one write goes out as bulk-IN data (a zero-length write as a zero-length
// packet). The device board opens "/dev/usbtmc0"; the simulated board a socket that stands
// for the cable to a host.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

inline constexpr size_t kUsbtmcPacketBytes = 512;

class UsbtmcDevice {
public:
    virtual ~UsbtmcDevice() = default;
    // False with errno set when the device cannot be opened.
    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;
    // At most kUsbtmcPacketBytes of `packet`: the bytes read, 0 when the host has gone, -1 on
    // an error or when not open.
    virtual ssize_t Read(std::span<uint8_t> packet) = 0;
    // The bytes written, -1 on an error or when not open.
    virtual ssize_t Write(std::span<const uint8_t> bytes) = 0;
    // 0, or -1 with errno set; the device is not open afterwards either way.
    virtual int Close() = 0;
};

// The device board's: "/dev/usbtmc0", read and write, close-on-exec.
std::unique_ptr<UsbtmcDevice> MakeDeviceUsbtmc();
