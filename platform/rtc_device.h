#pragma once
// The board's real-time clock. The device board drives the kernel's RTC; the simulated board
// keeps an offset over the host clock and never sets the host clock.

#include <memory>

inline constexpr char kRtcDevice[] = "/dev/rtc0";

// A broken-down time as the kernel's RTC driver counts it.
struct RtcTime {
    int second;
    int minute;
    int hour;
    int day;    // 1..31
    int month;  // months since January, 0..11
    int year;   // years since 1900
};

class RtcDevice {
public:
    virtual ~RtcDevice() = default;

    // Opens the clock; true when it is open now (already, or just opened).
    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;

    // False when the device is not open or the driver refused.
    virtual bool Read(RtcTime& time) = 0;
    virtual bool Set(const RtcTime& time) = 0;
};

// The clock of the device board, opened through BoardPath.
std::unique_ptr<RtcDevice> MakeDeviceRtc();
