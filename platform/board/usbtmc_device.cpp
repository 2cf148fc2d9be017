/*
 * Moves raw bytes between the program and the kernel's USBTMC device node. The object owns a plain
 * descriptor, with -1 as the closed state that the other methods test, and the destructor closes
 * it.
 */
#include "platform/usbtmc_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr char kUsbtmcDevicePath[] = "/dev/usbtmc0";

class DeviceUsbtmc final : public UsbtmcDevice {
public:
    DeviceUsbtmc() = default;
    // A copy would close the same descriptor number a second time.
    DeviceUsbtmc(const DeviceUsbtmc&) = delete;
    DeviceUsbtmc& operator=(const DeviceUsbtmc&) = delete;
    ~DeviceUsbtmc() override { (void)Close(); }

    // An open device is closed first, so a failed reopening leaves it closed.
    bool Open() override
    {
        (void)Close();
        fd_ = ::open(kUsbtmcDevicePath, O_RDWR | O_CLOEXEC);
        return fd_ >= 0;
    }

    bool IsOpen() const override { return fd_ >= 0; }

    ssize_t Read(std::span<uint8_t> packet) override
    {
        if (fd_ < 0)
            return -1;
        // One read never asks for more than kUsbtmcPacketBytes, even when the span is larger.
        return ::read(fd_, packet.data(), std::min(packet.size(), kUsbtmcPacketBytes));
    }

    ssize_t Write(std::span<const uint8_t> bytes) override
    {
        if (fd_ < 0)
            return -1;
        return ::write(fd_, bytes.data(), bytes.size());
    }

    int Close() override
    {
        if (fd_ < 0)
            return 0;
        const int result = ::close(fd_);
        // Cleared even when close fails: Linux has usually released the number by then, and a
        // second close could hit another file.
        fd_ = -1;
        return result;
    }

private:
    int fd_ = -1;  // used by the USBTMC thread only
};

}  // namespace

std::unique_ptr<UsbtmcDevice> MakeDeviceUsbtmc() { return std::make_unique<DeviceUsbtmc>(); }
