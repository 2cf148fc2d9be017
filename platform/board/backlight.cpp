/*
 * Sends a brightness level as one byte, opening the device for that write alone; UniqueFd closes
 * it on return, and a failed write is dropped without notice.
 */
#include "platform/backlight.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace {

class DeviceBacklight final : public Backlight {
public:
    void WriteLevel(uint8_t level) override
    {
        UniqueFd device(::open("/dev/bl", O_WRONLY | O_CLOEXEC));
        if (device.IsOpen())
            (void)!::write(device.Get(), &level, 1);
    }
};

}  // namespace

std::unique_ptr<Backlight> MakeDeviceBacklight() { return std::make_unique<DeviceBacklight>(); }
