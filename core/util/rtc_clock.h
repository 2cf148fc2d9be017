#pragma once
// The instrument's calendar time: the board's real-time clock, with the system clock kept in
// step through the date command. Holds one date record that the Utility page edits in place
// before setting the clock.

#include <cstddef>
#include <cstdint>

#include "platform/command_runner.h"
#include "platform/rtc_device.h"

// Not stored in any file; the 18-byte shape is what CopyRecord hands out.
struct RtcDateRecord {
    uint16_t editFlag;    // 1 while the Utility page edits the date; it then skips its refresh
    uint16_t secondFlag;
    uint16_t year;        // calendar year
    uint16_t month;       // 1..12
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t spare;
};
static_assert(sizeof(RtcDateRecord) == 18);
static_assert(offsetof(RtcDateRecord, year) == 4);
static_assert(offsetof(RtcDateRecord, second) == 14);

// Year to second; all zero when the clock could not be read.
struct RtcDateTime {
    uint16_t year;
    uint16_t month;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;

    friend bool operator==(const RtcDateTime&, const RtcDateTime&) = default;
};

// Used from the main thread and from SCPI jobs; callers hold _SysMutex around it, the object
// has no lock of its own.
class RtcClock {
public:
    // Opens the device and reads the clock into the record; when that fails, sets both
    // clocks to the default time.
    RtcClock(RtcDevice& device, CommandRunner& runner);

    // Record := 2023-01-01 01:01:01; the clock is not set.
    void SetDefaultTime();
    // Reads the clock into the record when it can; always clears the second flag word.
    void Reload();
    // Reads the clock into the record: 0, or -1 when the device is not open or the read fails.
    int ReadClock();
    // The clock's time; all zero when it cannot be read. The record is not changed.
    RtcDateTime Now();
    // Sets the RTC from the record when the record holds a valid time, then the system clock
    // when the RTC took it. An invalid record or a closed device changes nothing.
    void SetClock();

    // Days of the month (1..12) of the year; -1 for another month.
    static int DaysInMonth(int year, int month);
    // Whether the fields name a time the RTC accepts.
    static bool IsValidDateTime(const RtcDateTime& time);

    void CopyRecord(RtcDateRecord& out) const { out = record_; }
    RtcDateRecord& Record() { return record_; }
    void PutDateTime(const RtcDateTime& time);
    RtcDateTime GetDateTime() const;
    static uint16_t GetEditFlag(const RtcDateRecord& record) { return record.editFlag; }

private:
    bool ReadInto(RtcDateTime& out);

    RtcDateRecord record_{};
    RtcDevice& device_;
    CommandRunner& runner_;
};
