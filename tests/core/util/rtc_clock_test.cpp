/*
 * Runs RtcClock over a simulated board and follows a time through the clock's editable record, the
 * RTC and the system clock. PutDateTime fills the record and SetClock passes it on, first to the
 * RTC and then as a "date -s" command; Reload goes the other way, and Now reads the RTC without
 * touching the record. The tests observe this through the board's command log, its RTC state file
 * and simctl. The board has to be started before an RtcClock is built, because construction
 * already reads the RTC.
 */
#include "core/util/rtc_clock.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/control/sim_board.h"
#include "support/calendar_seconds.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Two seconds later it is 2024-3-1 0:0:0, so a reading taken slightly late differs in day and
// month too. That is why readings are compared as seconds, not field by field.
constexpr RtcDateTime kLeapDayLate = {2024, 2, 29, 23, 59, 58};
// What the record holds after SetDefaultTime, or after construction when the RTC cannot be read.
constexpr RtcDateTime kDefaultTime = {2023, 1, 1, 1, 1, 1};

int64_t SecondsOf(const RtcDateTime& time)
{
    return CalendarSeconds(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

// A reading of a clock set to `expected` a moment ago.
void ExpectShows(int64_t shown, const RtcDateTime& expected)
{
    // The simulated clock keeps running, so a reading may be late but never early.
    EXPECT_GE(shown - SecondsOf(expected), 0);
    EXPECT_LE(shown - SecondsOf(expected), 2);
}

std::string ReadFile(const fs::path& file)
{
    // A file that cannot be opened reads as empty text, so a missing log counts as no commands.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An RtcClock on a simulated board in a fresh root; the board records "date -s", never runs it.
class RtcClockTest : public ::testing::Test {
protected:
    // A failed ASSERT here leaves only this helper, not the calling test.
    void StartBoard(const char* boardJson = nullptr)
    {
        if (boardJson) {
            // The configuration must be on disk before Start, so that a fault is in force from the
            // first RTC read.
            fs::create_directories(root_ / "sim");
            std::ofstream(root_ / "sim" / "board.json") << boardJson;
        }
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
    }

    // The "date -s" commands the board recorded, in order.
    std::vector<std::string> DateCommands() const
    {
        std::vector<std::string> commands;
        std::istringstream log(ReadFile(root_ / "sim" / "commands.log"));
        for (std::string line; std::getline(log, line);) {
            // Keeps the text after the tab, dropping whatever the log puts before the command;
            // other commands are skipped.
            const size_t command = line.find("\tdate -s ");
            if (command != std::string::npos)
                commands.push_back(line.substr(command + 1));
        }
        return commands;
    }

    std::string RtcState() const { return ReadFile(root_ / "sim" / "rtc.json"); }

    // The order of these members matters: root_ is built from dir_, and board_ from root_.
    // Destruction runs in reverse, so the board is gone before its directory.
    TempDir dir_;
    fs::path root_ = dir_.Path() / "simroot";
    SimBoard board_{root_};
};

TEST_F(RtcClockTest, SetClockSetsTheRtcAndThenTheSystemClock)
{
    StartBoard();
    RtcClock clock(board_.Rtc(), board_.Runner());
    const std::string stateBefore = RtcState();

    clock.PutDateTime(kLeapDayLate);
    clock.SetClock();

    EXPECT_NE(RtcState(), stateBefore);
    ExpectShows(SecondsOf(clock.Now()), kLeapDayLate);
    const SimctlResult shown = RunSimctl(root_, {"rtc"});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    // The time text starts 5 characters on, after "time ".
    const size_t at = shown.output.find("time ");
    ASSERT_NE(at, std::string::npos) << shown.output;
    const std::optional<int64_t> seconds = CalendarSecondsOfText(std::string_view(shown.output).substr(at + 5));
    ASSERT_TRUE(seconds) << shown.output;
    ExpectShows(*seconds, kLeapDayLate);
    // The fields carry no leading zeros: February is "2", not "02".
    EXPECT_EQ(DateCommands(), std::vector<std::string>{"date -s \"2024-2-29 23:59:58\""});
}

// Takes any time, as a lenient driver might; counts what reaches it.
class AcceptingRtc final : public RtcDevice {
public:
    bool Open() override { return true; }
    bool IsOpen() const override { return true; }
    // Succeeds so that building a clock over this device does not fall back to setting the default
    // time.
    bool Read(RtcTime& time) override
    {
        time = {0, 0, 0, 1, 0, 124};
        return true;
    }
    bool Set(const RtcTime&) override
    {
        ++sets;
        return true;
    }

    int sets = 0;
};

TEST_F(RtcClockTest, OnlyAValidTimeTheRtcTakesReachesTheSystemClock)
{
    struct Case {
        const char* what;
        RtcDateTime time;
        bool valid;
        const char* command;  // nullptr: nothing set
    };
    // 1900 is divisible by 100 but not by 400, so it has no February 29; 2000 has one. The 1969
    // case is valid by the calendar and is stopped by the RTC itself.
    const Case cases[] = {
        {"leap day", {2024, 2, 29, 12, 0, 0}, true, "date -s \"2024-2-29 12:0:0\""},
        {"leap day of a fourth century", {2000, 2, 29, 12, 0, 0}, true, "date -s \"2000-2-29 12:0:0\""},
        {"last second of a year", {2023, 12, 31, 23, 59, 59}, true, "date -s \"2023-12-31 23:59:59\""},
        {"no leap day in a common year", {2023, 2, 29, 12, 0, 0}, false, nullptr},
        {"no leap day in a century", {1900, 2, 29, 12, 0, 0}, false, nullptr},
        {"April 31", {2023, 4, 31, 12, 0, 0}, false, nullptr},
        {"month 13", {2023, 13, 1, 12, 0, 0}, false, nullptr},
        {"month 0", {2023, 0, 1, 12, 0, 0}, false, nullptr},
        {"day 0", {2023, 1, 0, 12, 0, 0}, false, nullptr},
        {"hour 24", {2023, 1, 1, 24, 0, 0}, false, nullptr},
        {"minute 60", {2023, 1, 1, 12, 60, 0}, false, nullptr},
        {"second 60", {2023, 1, 1, 12, 0, 60}, false, nullptr},
        {"a year the RTC refuses", {1969, 12, 31, 12, 0, 0}, true, nullptr},
    };
    StartBoard();
    RtcClock clock(board_.Rtc(), board_.Runner());
    // Both clocks share one runner, so commands from the lenient clock may land in the same log.
    // The log is therefore read afresh in each round.
    AcceptingRtc lenient;
    RtcClock lenientClock(lenient, board_.Runner());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RtcClock::IsValidDateTime(c.time), c.valid);

        // Puts a known time in the RTC first, so that a refused case has something to leave
        // unchanged.
        clock.PutDateTime(kLeapDayLate);
        clock.SetClock();
        const std::vector<std::string> before = DateCommands();
        const std::string stateBefore = RtcState();

        clock.PutDateTime(c.time);
        clock.SetClock();

        std::vector<std::string> expected = before;
        if (c.command)
            expected.push_back(c.command);
        EXPECT_EQ(DateCommands(), expected);
        ExpectShows(SecondsOf(clock.Now()), c.command ? c.time : kLeapDayLate);
        if (!c.command) {
            EXPECT_EQ(RtcState(), stateBefore);
        }

        // An invalid time never reaches even a driver that would take it.
        lenient.sets = 0;
        lenientClock.PutDateTime(c.time);
        lenientClock.SetClock();
        // For 1969 this expects 1: the clock passes the time on, and only the simulated RTC turned
        // it down above.
        EXPECT_EQ(lenient.sets, c.valid ? 1 : 0);
    }
}

TEST_F(RtcClockTest, DaysInMonthTakesTheYearFirst)
{
    struct Case {
        int year;
        int month;
        int days;
    };
    // A month outside 1 to 12 gives -1, so swapped arguments such as (2, 2024) show up as -1 too.
    const Case cases[] = {
        {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2023, 4, 30},
        {2023, 12, 31}, {2023, 1, 31}, {2023, 0, -1}, {2023, 13, -1}, {2, 2024, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RtcClock::DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST_F(RtcClockTest, ConstructionReadsTheRtcIntoTheRecord)
{
    StartBoard();
    {
        // This clock is destroyed before the next is built, so the time can only come from the
        // RTC.
        RtcClock setter(board_.Rtc(), board_.Runner());
        setter.PutDateTime(kLeapDayLate);
        setter.SetClock();
    }
    const std::vector<std::string> before = DateCommands();

    RtcClock clock(board_.Rtc(), board_.Runner());

    ExpectShows(SecondsOf(clock.GetDateTime()), kLeapDayLate);
    // A successful read at construction sets nothing.
    EXPECT_EQ(DateCommands(), before);
}

TEST_F(RtcClockTest, AnUnreadableRtcIsSetToTheDefaultTimeAtConstruction)
{
    StartBoard(R"({"rtc": {"fault": "unreadable"}})");
    RtcClock clock(board_.Rtc(), board_.Runner());

    EXPECT_EQ(clock.GetDateTime(), kDefaultTime);
    EXPECT_EQ(DateCommands(), std::vector<std::string>{"date -s \"2023-1-1 1:1:1\""});
    // Now reports a failed read as all zeros, although the record holds the default time.
    EXPECT_EQ(clock.Now(), RtcDateTime{});
    // The set went through although reads fail: once readable, the RTC shows it.
    ASSERT_EQ(RunSimctl(root_, {"rtc", "fault", "none"}).exitCode, 0);
    ExpectShows(SecondsOf(clock.Now()), kDefaultTime);
}

TEST_F(RtcClockTest, WithoutAnRtcNothingIsSetAndNowIsZero)
{
    StartBoard(R"({"rtc": {"fault": "missing"}})");
    RtcClock clock(board_.Rtc(), board_.Runner());

    EXPECT_EQ(clock.GetDateTime(), kDefaultTime);
    EXPECT_EQ(clock.Now(), RtcDateTime{});
    EXPECT_EQ(clock.ReadClock(), -1);
    clock.PutDateTime(kLeapDayLate);
    clock.SetClock();
    EXPECT_TRUE(DateCommands().empty());
    EXPECT_FALSE(fs::exists(root_ / "sim" / "rtc.json"));
    // A failed SetClock leaves the edited record as it was.
    EXPECT_EQ(clock.GetDateTime(), kLeapDayLate);
}

TEST_F(RtcClockTest, ReloadClearsTheSecondFlagAndKeepsTheRecordWhenTheReadFails)
{
    StartBoard();
    RtcClock clock(board_.Rtc(), board_.Runner());
    clock.PutDateTime(kLeapDayLate);
    clock.SetClock();

    struct Case {
        const char* fault;
        RtcDateTime recordAfter;
    };
    // "none" comes last to show that the RTC kept its time through both faults. That time runs on
    // from the SetClock above, so the loop has to get there within the two seconds ExpectShows
    // allows.
    const Case cases[] = {
        {"unreadable", kDefaultTime},
        {"missing", kDefaultTime},
        {"none", kLeapDayLate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(RunSimctl(root_, {"rtc", "fault", c.fault}).exitCode, 0);
        // Makes the record differ from the RTC, so the result tells a kept record from a reloaded
        // one.
        clock.SetDefaultTime();
        clock.Record().secondFlag = 1;
        clock.Reload();
        EXPECT_EQ(clock.Record().secondFlag, 0);
        ExpectShows(SecondsOf(clock.GetDateTime()), c.recordAfter);
    }
}

TEST_F(RtcClockTest, NowLeavesTheRecordBeingEdited)
{
    StartBoard();
    RtcClock clock(board_.Rtc(), board_.Runner());
    clock.PutDateTime(kLeapDayLate);
    clock.SetClock();
    // Changes the record only; the RTC still runs from the leap day, as Now shows below.
    clock.SetDefaultTime();
    clock.Record().editFlag = 1;

    ExpectShows(SecondsOf(clock.Now()), kLeapDayLate);

    RtcDateRecord copy{};
    clock.CopyRecord(copy);
    EXPECT_EQ(RtcClock::GetEditFlag(copy), 1);
    EXPECT_EQ((RtcDateTime{copy.year, copy.month, copy.day, copy.hour, copy.minute, copy.second}), kDefaultTime);
}

}  // namespace
