/*
 * Computes the simulated time on demand by adding a stored number of seconds to the host's clock,
 * so no timer has to run. Load restores that number from the state file, Set replaces it in the
 * file and then in memory, and Read and Now turn the sum into calendar fields. Read and Set need
 * an earlier Open and obey the current fault, while Now ignores both. The mutex keeps the fault,
 * the open flag and the offset consistent between device users and the control command.
 */
#include "platform/sim/devices/rtc_device.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/sim/control/control_socket.h"

namespace {

using json = nlohmann::json;

constexpr const char* kOffsetKey = "offset_seconds";
// The kernel's RTC core refuses years before the epoch.
constexpr int kFirstRtcYear = 70;

struct FaultName {
    SimRtcFault fault;
    std::string_view name;
};

constexpr FaultName kFaultNames[] = {
    {SimRtcFault::None, "none"},
    {SimRtcFault::Missing, "missing"},
    {SimRtcFault::Unreadable, "unreadable"},
};

int64_t HostSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Both types count months from 0 and years from 1900, so the fields are copied unchanged.
std::tm ToTm(const RtcTime& time)
{
    std::tm tm{};
    tm.tm_sec = time.second;
    tm.tm_min = time.minute;
    tm.tm_hour = time.hour;
    tm.tm_mday = time.day;
    tm.tm_mon = time.month;
    tm.tm_year = time.year;
    return tm;
}

// The values are given by position and must follow the order of the fields in RtcTime.
RtcTime FromTm(const std::tm& tm) { return {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year}; }

bool SameFields(const RtcTime& a, const RtcTime& b)
{
    return a.second == b.second && a.minute == b.minute && a.hour == b.hour && a.day == b.day &&
           a.month == b.month && a.year == b.year;
}

// Seconds since the epoch of a time the calendar knows; nothing when timegm had to carry a
// field over (hour 24, February 30, ...), which a driver refuses.
std::optional<int64_t> EpochSecondsOf(const RtcTime& time)
{
    if (time.year < kFirstRtcYear)
        return std::nullopt;
    std::tm tm = ToTm(time);
    // timegm normalises its argument in place, which is why it gets a copy: February 30, 2023
    // comes back as March 2 and no longer equals the input.
    const time_t seconds = ::timegm(&tm);
    // As a real time, -1 would be the last second of 1969, which the year check has already turned
    // away.
    if (seconds == static_cast<time_t>(-1) || !SameFields(FromTm(tm), time))
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}

}  // namespace

std::optional<SimRtcFault> ParseSimRtcFault(std::string_view name)
{
    for (const auto& row : kFaultNames)
        if (row.name == name)
            return row.fault;
    return std::nullopt;
}

std::string_view SimRtcFaultName(SimRtcFault fault)
{
    for (const auto& row : kFaultNames)
        if (row.fault == fault)
            return row.name;
    return "none";
}

std::string FormatRtcTime(const RtcTime& time)
{
    char text[64];
    // Year 124 and month 0 print as 2024-01.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", time.year + 1900, time.month + 1, time.day,
                  time.hour, time.minute, time.second);
    return text;
}

SimRtc::SimRtc(std::filesystem::path stateFile, SimRtcFault fault) : stateFile_(std::move(stateFile)), fault_(fault) {}

bool SimRtc::Load(std::string& error)
{
    std::ifstream in(stateFile_, std::ios::binary);
    // A file that cannot be opened counts as absent, and the offset stays as it was.
    if (!in)
        return true;
    std::stringstream text;
    text << in.rdbuf();
    try {
        const json document = json::parse(text.str());
        // The key is tested before it is looked up, because operator[] on a const object requires
        // it to exist.
        if (!document.is_object() || document.size() != 1 || !document.contains(kOffsetKey) ||
            !document[kOffsetKey].is_number_integer()) {
            error = stateFile_.string() + ": must be {\"" + kOffsetKey + "\": <whole seconds>}";
            return false;
        }
        const std::lock_guard lock(mutex_);
        offsetSeconds_ = document[kOffsetKey].get<int64_t>();
    } catch (const json::exception& failure) {
        // Parse errors and numbers that cannot be converted end here as a reason, with the offset
        // unchanged.
        error = stateFile_.string() + ": " + failure.what();
        return false;
    }
    return true;
}

bool SimRtc::Open()
{
    const std::lock_guard lock(mutex_);
    if (fault_ != SimRtcFault::Missing)
        opened_ = true;
    return opened_;
}

bool SimRtc::IsOpen() const
{
    const std::lock_guard lock(mutex_);
    // The fault is looked at on each call, so an open device can vanish and return without another
    // Open.
    return opened_ && fault_ != SimRtcFault::Missing;
}

bool SimRtc::Read(RtcTime& time)
{
    const std::lock_guard lock(mutex_);
    // Missing and Unreadable both stop a read; only Missing stops Set.
    if (!opened_ || fault_ != SimRtcFault::None)
        return false;
    time = NowLocked();
    return true;
}

bool SimRtc::Set(const RtcTime& time)
{
    const std::lock_guard lock(mutex_);
    if (!opened_ || fault_ == SimRtcFault::Missing)
        return false;
    const std::optional<int64_t> seconds = EpochSecondsOf(time);
    if (!seconds)
        return false;
    // If the host is at 1000 and the clock is set to 1600, the offset is 600; when the host
    // reaches 1010 the clock shows 1610.
    const int64_t offset = *seconds - HostSeconds();
    std::string error;
    // The file goes first, so a failed write leaves the running clock unchanged. The lock is held
    // throughout, so that two sets cannot leave different offsets in the file and in memory.
    if (!WriteFileAtomically(stateFile_, json{{kOffsetKey, offset}}.dump() + "\n", error)) {
        std::fprintf(stderr, "simulated rtc: %s\n", error.c_str());
        return false;
    }
    offsetSeconds_ = offset;
    return true;
}

void SimRtc::SetFault(SimRtcFault fault)
{
    const std::lock_guard lock(mutex_);
    fault_ = fault;
}

SimRtcFault SimRtc::Fault() const
{
    const std::lock_guard lock(mutex_);
    return fault_;
}

RtcTime SimRtc::Now() const
{
    const std::lock_guard lock(mutex_);
    return NowLocked();
}

// The caller holds mutex_. It is not recursive, so code that already has the lock must call this
// and not Now.
RtcTime SimRtc::NowLocked() const
{
    const time_t seconds = static_cast<time_t>(HostSeconds() + offsetSeconds_);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    return FromTm(tm);
}

void RegisterRtcControl(ControlSocket& control, SimRtc& rtc)
{
    // The handler keeps a reference, so the clock must outlive its registration.
    control.Register("rtc", "the simulated clock; rtc fault none|missing|unreadable",
                     [&rtc](std::span<const std::string> words) {
                         if (words.empty())
                             return ControlReply{{"time " + FormatRtcTime(rtc.Now()),
                                                  "fault " + std::string(SimRtcFaultName(rtc.Fault()))},
                                                 {}};
                         const std::optional<SimRtcFault> fault =
                             words.size() == 2 && words[0] == "fault" ? ParseSimRtcFault(words[1]) : std::nullopt;
                         // Missing is accepted at run time because IsOpen, Read and Set each check
                         // the fault.
                         if (!fault)
                             return ControlReply::Error("usage: rtc [fault none|missing|unreadable]");
                         rtc.SetFault(*fault);
                         return ControlReply{{"fault " + std::string(SimRtcFaultName(*fault))}, {}};
                     });
}
