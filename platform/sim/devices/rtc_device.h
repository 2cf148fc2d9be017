#pragma once
// The simulated board's real-time clock: an offset over the host's UTC clock, kept in
// root/sim/rtc.json so that the set time survives a restart. The host clock is never set.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtc_device.h"

// missing: the device does not open; unreadable: reads fail, sets work.
enum class SimRtcFault { None, Missing, Unreadable };

std::optional<SimRtcFault> ParseSimRtcFault(std::string_view name);
std::string_view SimRtcFaultName(SimRtcFault fault);

class SimRtc final : public RtcDevice {
public:
    SimRtc(std::filesystem::path stateFile, SimRtcFault fault);

    // Reads the kept offset; without a file the clock shows the host's time. A malformed
    // file fails with the reason and leaves it for the user to look at.
    bool Load(std::string& error);

    bool Open() override;
    bool IsOpen() const override;
    bool Read(RtcTime& time) override;
    // Refuses what the kernel's RTC drivers refuse: a year before 1970 and any field out of
    // its calendar range, such as hour 24 or February 30.
    bool Set(const RtcTime& time) override;

    void SetFault(SimRtcFault fault);
    SimRtcFault Fault() const;
    // The simulated time now, whatever the fault.
    RtcTime Now() const;

private:
    RtcTime NowLocked() const;

    const std::filesystem::path stateFile_;
    mutable std::mutex mutex_;  // guards fault_, opened_ and offsetSeconds_
    SimRtcFault fault_;
    bool opened_ = false;
    int64_t offsetSeconds_ = 0;
};

// "YYYY-MM-DD hh:mm:ss" of a broken-down RTC time.
std::string FormatRtcTime(const RtcTime& time);

class ControlSocket;

// "rtc" prints the simulated time and the fault; "rtc fault <name>" changes the fault.
void RegisterRtcControl(ControlSocket& control, SimRtc& rtc);
