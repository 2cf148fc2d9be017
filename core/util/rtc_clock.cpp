/*
 * Moves calendar time between the RTC device, the date record and the system clock. Reading goes
 * from the device through ReadInto into a local value, and the record changes only once the read
 * has succeeded. Setting goes the other way: SetClock validates the record, writes the RTC and
 * then runs the date command.
 */
#include "core/util/rtc_clock.h"

#include <array>

#include "core/text/system_printf.h"

namespace {

constexpr std::array<int, 12> kDaysPerMonth = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr RtcDateTime kDefaultTime = {2023, 1, 1, 1, 1, 1};

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The device counts years from 1900 and months from 0, so year 123, month 0 becomes 2023, month 1.
// ToRtcTime is the inverse.
RtcDateTime FromRtcTime(const RtcTime& time)
{
    return {static_cast<uint16_t>(time.year + 1900), static_cast<uint16_t>(time.month + 1),
            static_cast<uint16_t>(time.day),         static_cast<uint16_t>(time.hour),
            static_cast<uint16_t>(time.minute),      static_cast<uint16_t>(time.second)};
}

RtcTime ToRtcTime(const RtcDateTime& time)
{
    return {time.second, time.minute, time.hour, time.day, time.month - 1, time.year - 1900};
}

}  // namespace

RtcClock::RtcClock(RtcDevice& device, CommandRunner& runner) : device_(device), runner_(runner)
{
    // A failed open shows up as a failed ReadClock. SetClock then does nothing on the closed
    // device, but the record still holds the default time.
    device_.Open();
    if (ReadClock() != 0) {
        SetDefaultTime();
        SetClock();
    }
}

void RtcClock::SetDefaultTime() { PutDateTime(kDefaultTime); }

void RtcClock::Reload()
{
    // On failure the record keeps its previous date.
    ReadClock();
    record_.secondFlag = 0;
}

int RtcClock::ReadClock()
{
    RtcDateTime time{};
    if (!ReadInto(time))
        return -1;
    PutDateTime(time);
    return 0;
}

RtcDateTime RtcClock::Now()
{
    RtcDateTime time{};
    ReadInto(time);
    return time;
}

void RtcClock::SetClock()
{
    const RtcDateTime time = GetDateTime();
    if (!IsValidDateTime(time) || !device_.IsOpen())
        return;
    // The system clock follows only a time the RTC took, so the two never disagree.
    if (!device_.Set(ToRtcTime(time)))
        return;
    // The default time, for example, gives date -s "2023-1-1 1:1:1".
    SystemPrintfOn(runner_, "date -s \"%d-%d-%d %d:%d:%d\"", time.year, time.month, time.day, time.hour,
                   time.minute, time.second);
}

int RtcClock::DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return -1;
    // By the century rule 2000 has 29 days in February and 1900 has 28.
    if (month == 2 && IsLeapYear(year))
        return 29;
    return kDaysPerMonth[static_cast<size_t>(month - 1)];
}

bool RtcClock::IsValidDateTime(const RtcDateTime& time)
{
    // A bad month gives -1 and fails days > 0, so no separate month test is needed; 29 February
    // 2023 fails because days is 28.
    const int days = DaysInMonth(time.year, time.month);
    return days > 0 && time.day >= 1 && time.day <= days && time.hour <= 23 && time.minute <= 59 &&
           time.second <= 59;
}

// Leaves editFlag, secondFlag and spare alone, so a clock read does not end an edit in progress.
void RtcClock::PutDateTime(const RtcDateTime& time)
{
    record_.year = time.year;
    record_.month = time.month;
    record_.day = time.day;
    record_.hour = time.hour;
    record_.minute = time.minute;
    record_.second = time.second;
}

RtcDateTime RtcClock::GetDateTime() const
{
    return {record_.year, record_.month, record_.day, record_.hour, record_.minute, record_.second};
}

// On failure out is untouched, which is why Now returns the zeros it started with.
bool RtcClock::ReadInto(RtcDateTime& out)
{
    RtcTime time{};
    if (!device_.IsOpen() || !device_.Read(time))
        return false;
    out = FromRtcTime(time);
    return true;
}
