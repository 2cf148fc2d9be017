/*
 * Reads and writes single EEPROM bytes over the I2C bus, with the bank serving as the bus address.
 * Both directions build their messages and pass them to Transfer, which holds the retry loop;
 * before a successful Open it fails at once.
 */
#include "platform/i2c_eeprom.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>

#include <cstdio>

#include "platform/board_path.h"
#include "platform/clock.h"
#include "platform/unique_fd.h"

namespace {

// The part ignores its bus address during the internal write cycle of the previous byte
// (a few ms), so a transfer is retried until it is acknowledged, up to this long.
constexpr int64_t kAcknowledgePollMs = 10;

class DeviceI2cEeprom final : public I2cEeprom {
public:
    explicit DeviceI2cEeprom(Clock& clock) : clock_(clock) {}

    bool Open() override
    {
        // A repeated call keeps the descriptor that is already open.
        if (!fd_.IsOpen())
            fd_.Reset(::open(BoardPath(kEepromBusDevice).c_str(), O_RDWR | O_CLOEXEC));
        return fd_.IsOpen();
    }

    bool IsOpen() const override { return fd_.IsOpen(); }

    bool WriteByte(uint8_t bank, uint8_t offset, uint8_t value) override
    {
        // The offset and the value travel in one message: the first byte selects the cell, the
        // second fills it.
        uint8_t buffer[2] = {offset, value};
        i2c_msg message{bank, 0, 2, buffer};
        i2c_rdwr_ioctl_data transfer{&message, 1};
        if (Transfer(transfer))
            return true;
        std::printf("EEPROM byte 0x%02X at bank 0x%02X offset %u not acknowledged\n", value, bank, offset);
        return false;
    }

    bool ReadByte(uint8_t bank, uint8_t offset, uint8_t& value) override
    {
        uint8_t address = offset;
        uint8_t received = 0;
        // The first message sets the cell address and the second reads from it; sending both in
        // one transfer keeps other bus traffic from coming between them.
        i2c_msg messages[2] = {{bank, 0, 1, &address}, {bank, I2C_M_RD, 1, &received}};
        i2c_rdwr_ioctl_data transfer{messages, 2};
        if (!Transfer(transfer))
            return false;
        value = received;
        return true;
    }

private:
    bool Transfer(i2c_rdwr_ioctl_data& transfer)
    {
        if (!fd_.IsOpen())
            return false;
        const int64_t deadline = clock_.NowMs() + kAcknowledgePollMs;
        // The deadline is checked only after a failed attempt, so at least one is made. Starting
        // at 1000 ms, it gives up on the first failure seen at 1010 or later.
        while (::ioctl(fd_.Get(), I2C_RDWR, &transfer) < 0) {
            if (clock_.NowMs() >= deadline)
                return false;
            clock_.SleepFor(1);
        }
        return true;
    }

    Clock& clock_;
    UniqueFd fd_;
};

}  // namespace

std::unique_ptr<I2cEeprom> MakeDeviceI2cEeprom(Clock& clock) { return std::make_unique<DeviceI2cEeprom>(clock); }
