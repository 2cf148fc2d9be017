/*
 * Reads and sets the hardware clock through the kernel's RTC ioctls, on a descriptor kept between
 * calls. Read and Set return false until Open has succeeded.
 */
#include "platform/rtc_device.h"

#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>

#include "platform/board_path.h"
#include "platform/unique_fd.h"

namespace {

class DeviceRtc final : public RtcDevice {
public:
    bool Open() override
    {
        // Opening again keeps the descriptor already held; after a failure the next call tries
        // anew.
        if (!fd_.IsOpen())
            fd_.Reset(::open(BoardPath(kRtcDevice).c_str(), O_RDWR | O_CLOEXEC));
        return fd_.IsOpen();
    }

    bool IsOpen() const override { return fd_.IsOpen(); }

    bool Read(RtcTime& time) override
    {
        rtc_time kernel{};
        if (!fd_.IsOpen() || ::ioctl(fd_.Get(), RTC_RD_TIME, &kernel) != 0)
            return false;
        // Filled by position, so the order must match RtcTime's fields. The kernel's counting
        // passes through unchanged: March 2024 is month 2, year 124.
        time = {kernel.tm_sec, kernel.tm_min, kernel.tm_hour, kernel.tm_mday, kernel.tm_mon, kernel.tm_year};
        return true;
    }

    bool Set(const RtcTime& time) override
    {
        // The weekday, day of year and daylight saving fields stay zero.
        rtc_time kernel{};
        kernel.tm_sec = time.second;
        kernel.tm_min = time.minute;
        kernel.tm_hour = time.hour;
        kernel.tm_mday = time.day;
        kernel.tm_mon = time.month;
        kernel.tm_year = time.year;
        return fd_.IsOpen() && ::ioctl(fd_.Get(), RTC_SET_TIME, &kernel) == 0;
    }

private:
    UniqueFd fd_;
};

}  // namespace

std::unique_ptr<RtcDevice> MakeDeviceRtc() { return std::make_unique<DeviceRtc>(); }
