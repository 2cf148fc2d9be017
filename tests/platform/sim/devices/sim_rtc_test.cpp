/*
 * Exercises the simulated real-time clock at two levels: directly, as a device that keeps its
 * state in a temporary directory, and through a simulated board that is started from files or
 * steered by simctl commands while it runs. Expected and shown times are both turned into seconds
 * and compared with a small tolerance, because the clock runs on between a set and a read. A
 * second clock on the same state file stands for a restart. A clock is opened before it is read or
 * set, and its state is loaded before that where a stored offset matters.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/sim/control/board_config.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/devices/rtc_device.h"
#include "support/calendar_seconds.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// 2024-02-29 23:59:58: the next seconds cross into March.
constexpr RtcTime kLeapDayLate = {58, 59, 23, 29, 1, 124};

// RtcTime counts months from 0 and years from 1900, so {58, 59, 23, 29, 1, 124} is passed on as
// 2024, 2, 29, 23, 59, 58.
int64_t SecondsOf(const RtcTime& time)
{
    return CalendarSeconds(time.year + 1900, time.month + 1, time.day, time.hour, time.minute, time.second);
}

// The clock shows `expected`, or a second or two later.
void ExpectShows(int64_t shown, const RtcTime& expected)
{
    // Comparing seconds instead of fields allows for the rollover: two seconds after 23:59:58 on
    // 29 February the clock shows 00:00:00 on 1 March, and the difference is still 2.
    EXPECT_GE(shown - SecondsOf(expected), 0) << FormatRtcTime(expected);
    EXPECT_LE(shown - SecondsOf(expected), 2) << FormatRtcTime(expected);
}

std::string ReadFile(const fs::path& file)
{
    // A file that cannot be opened gives an empty string, so a missing state file shows up as a
    // failed search or comparison in the caller.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SimRtcTest : public ::testing::Test {
protected:
    fs::path StateFile() const { return dir_.Path() / "rtc.json"; }

    TempDir dir_;
};

TEST_F(SimRtcTest, SetTimeRunsOnAndSurvivesARestart)
{
    {
        // The inner scope destroys the first clock before the second one loads, so the set time
        // can reach the second through the file alone.
        SimRtc rtc(StateFile(), SimRtcFault::None);
        std::string error;
        ASSERT_TRUE(rtc.Load(error)) << error;
        ASSERT_TRUE(rtc.Open());
        ASSERT_TRUE(rtc.Set(kLeapDayLate));
        RtcTime read{};
        ASSERT_TRUE(rtc.Read(read));
        ExpectShows(SecondsOf(read), kLeapDayLate);
    }
    EXPECT_NE(ReadFile(StateFile()).find("offset_seconds"), std::string::npos);
    EXPECT_FALSE(fs::exists(StateFile().string() + ".tmp"));

    SimRtc restarted(StateFile(), SimRtcFault::None);
    std::string error;
    ASSERT_TRUE(restarted.Load(error)) << error;
    ASSERT_TRUE(restarted.Open());
    RtcTime read{};
    ASSERT_TRUE(restarted.Read(read));
    // The same two seconds must cover the set, the restart and this read, because the clock is
    // expected to run on while no instance exists.
    ExpectShows(SecondsOf(read), kLeapDayLate);
}

TEST_F(SimRtcTest, WithoutAStateFileTheClockShowsTheHostTime)
{
    SimRtc rtc(StateFile(), SimRtcFault::None);
    std::string error;
    ASSERT_TRUE(rtc.Load(error)) << error;
    ASSERT_TRUE(rtc.Open());
    // The host time is taken before the read, so the clock may show this second or a slightly
    // later one, but not an earlier one.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    RtcTime read{};
    ASSERT_TRUE(rtc.Read(read));
    EXPECT_GE(SecondsOf(read), before);
    EXPECT_LE(SecondsOf(read), before + 2);
    EXPECT_FALSE(fs::exists(StateFile()));
}

TEST_F(SimRtcTest, RefusesWhatADriverRefusesAndKeepsTheOffset)
{
    struct Case {
        const char* what;
        RtcTime time;
        bool accepted;
    };
    // 2000 is a leap year because 400 divides it, 2100 is not. Month 12 is the thirteenth, since
    // months count from 0, and 31 in month 3 is a day April lacks.
    const Case cases[] = {
        {"2024-02-29", {0, 0, 12, 29, 1, 124}, true},
        {"2000-02-29", {0, 0, 12, 29, 1, 100}, true},
        {"1970-01-01 00:00:00", {0, 0, 0, 1, 0, 70}, true},
        {"2023-12-31 23:59:59", {59, 59, 23, 31, 11, 123}, true},
        {"2023-02-29", {0, 0, 12, 29, 1, 123}, false},
        {"2100-02-29", {0, 0, 12, 29, 1, 200}, false},
        {"2023-04-31", {0, 0, 12, 31, 3, 123}, false},
        {"day 0", {0, 0, 12, 0, 0, 123}, false},
        {"month 13", {0, 0, 12, 1, 12, 123}, false},
        {"hour 24", {0, 0, 24, 1, 0, 123}, false},
        {"minute 60", {0, 60, 12, 1, 0, 123}, false},
        {"second 60", {60, 0, 12, 1, 0, 123}, false},
        {"negative hour", {0, 0, -1, 1, 0, 123}, false},
        {"1969-12-31", {0, 0, 12, 31, 11, 69}, false},
    };
    SimRtc rtc(StateFile(), SimRtcFault::None);
    ASSERT_TRUE(rtc.Open());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from a known time, so after a refusal the clock must still show
        // this one and not a value left by an earlier case.
        ASSERT_TRUE(rtc.Set(kLeapDayLate));
        const std::string kept = ReadFile(StateFile());
        EXPECT_EQ(rtc.Set(c.time), c.accepted);
        RtcTime read{};
        ASSERT_TRUE(rtc.Read(read));
        ExpectShows(SecondsOf(read), c.accepted ? c.time : kLeapDayLate);
        if (!c.accepted) {
            // A refused set must not even rewrite the file: its bytes are the same as before the
            // call.
            EXPECT_EQ(ReadFile(StateFile()), kept);
        }
    }
}

TEST_F(SimRtcTest, FaultsDecideWhatOpensReadsAndSets)
{
    struct Case {
        SimRtcFault fault;
        bool opens;
        bool reads;
        bool sets;
    };
    // Unreadable separates the two directions: the device opens and takes a new time, yet reading
    // fails. Missing fails at opening, and the later calls must then fail as well.
    const Case cases[] = {
        {SimRtcFault::None, true, true, true},
        {SimRtcFault::Missing, false, false, false},
        {SimRtcFault::Unreadable, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SimRtcFaultName(c.fault));
        SimRtc rtc(StateFile(), c.fault);
        EXPECT_EQ(rtc.Open(), c.opens);
        EXPECT_EQ(rtc.IsOpen(), c.opens);
        RtcTime read{};
        EXPECT_EQ(rtc.Read(read), c.reads);
        EXPECT_EQ(rtc.Set(kLeapDayLate), c.sets);
    }
}

TEST_F(SimRtcTest, AMalformedStateFileStopsTheBoardAndIsKept)
{
    const fs::path root = dir_.Path() / "simroot";
    fs::create_directories(root / "sim");
    // One text for each way to be malformed: cut off in the middle, a fraction where whole seconds
    // belong, a wrong key, and an array in place of an object.
    const char* kBroken[] = {"{\"offset_seconds\": ", "{\"offset_seconds\": 1.5}", "{\"offset\": 3}", "[3]"};
    for (const char* text : kBroken) {
        SCOPED_TRACE(text);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the board reads the file.
        std::ofstream(root / "sim" / "rtc.json", std::ios::trunc) << text;
        SimBoard board(root);
        std::string error;
        EXPECT_FALSE(board.Start(error));
        EXPECT_NE(error.find("rtc.json"), std::string::npos) << error;
        // The failed start must not replace the text with a default state, or the user would lose
        // what there was to repair.
        EXPECT_EQ(ReadFile(root / "sim" / "rtc.json"), text);
    }
}

TEST_F(SimRtcTest, BoardJsonChoosesTheFault)
{
    struct Case {
        const char* text;
        bool loads;
        SimRtcFault fault;
        const char* error;
    };
    const Case cases[] = {
        {R"({})", true, SimRtcFault::None, ""},
        {R"({"rtc": {}})", true, SimRtcFault::None, ""},
        {R"({"rtc": {"fault": "missing"}})", true, SimRtcFault::Missing, ""},
        {R"({"rtc": {"fault": "unreadable"}})", true, SimRtcFault::Unreadable, ""},
        {R"({"rtc": {"fault": "broken"}})", false, SimRtcFault::None, "at /rtc: fault must be one of none|missing|unreadable"},
        {R"({"rtc": {"fault": 1}})", false, SimRtcFault::None, "at /rtc: fault must be one of"},
        {R"({"rtc": {"fault": "none", "drift": 3}})", false, SimRtcFault::None, "at /rtc: unknown key \"drift\""},
        {R"({"rtc": "missing"})", false, SimRtcFault::None, "at /rtc: must be an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const fs::path file = dir_.Path() / "board.json";
        std::ofstream(file, std::ios::trunc) << c.text;
        BoardConfig config;
        std::string error;
        ASSERT_EQ(LoadBoardConfig(file, config, error), c.loads) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (!c.loads)
            continue;
        EXPECT_EQ(config.rtcFault, c.fault);
        // What the board shows as effective reads back as the same choice.
        std::ofstream(file, std::ios::trunc) << BoardConfigJson(config).dump();
        // A fresh configuration is loaded, so the fault compared below comes from the written file
        // and not from the first load.
        BoardConfig again;
        ASSERT_TRUE(LoadBoardConfig(file, again, error)) << error;
        EXPECT_EQ(again.rtcFault, c.fault);
    }
}

class SimRtcControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
        ASSERT_TRUE(board_.Rtc().Open());
    }

    TempDir dir_;
    // Declared after dir_, because the board's root is built from it; destruction runs in reverse,
    // so the board ends before its directory goes.
    SimBoard board_{dir_.Path() / "simroot"};
};

TEST_F(SimRtcControlTest, SimctlPrintsTheSimulatedTime)
{
    ASSERT_TRUE(board_.Rtc().Set(kLeapDayLate));
    const SimctlResult result = RunSimctl(board_.Root(), {"rtc"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The label with its blank is five characters long, hence the time text starts at at + 5.
    const size_t at = result.output.find("time ");
    ASSERT_NE(at, std::string::npos) << result.output;
    const std::optional<int64_t> shown = CalendarSecondsOfText(std::string_view(result.output).substr(at + 5));
    ASSERT_TRUE(shown) << result.output;
    ExpectShows(*shown, kLeapDayLate);
    EXPECT_NE(result.output.find("fault none\n"), std::string::npos) << result.output;
}

TEST_F(SimRtcControlTest, SimctlChangesTheFaultWhileRunning)
{
    struct Case {
        const char* fault;
        bool open;
        bool reads;
    };
    // The order matters for the last row: after "missing" has closed the clock, "none" must bring
    // it back open without another call of Open.
    const Case cases[] = {
        {"unreadable", true, false},
        {"missing", false, false},
        {"none", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const SimctlResult result = RunSimctl(board_.Root(), {"rtc", "fault", c.fault});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output, std::string("fault ") + c.fault + "\n");
        EXPECT_EQ(board_.Rtc().IsOpen(), c.open);
        RtcTime read{};
        EXPECT_EQ(board_.Rtc().Read(read), c.reads);
        EXPECT_NE(RunSimctl(board_.Root(), {"rtc"}).output.find(std::string("fault ") + c.fault), std::string::npos);
    }

    // An unknown fault, a missing argument and an unknown subcommand must each end with exit code
    // 1 and the usage text.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"rtc", "fault", "broken"},
                                                  std::vector<std::string>{"rtc", "fault"},
                                                  std::vector<std::string>{"rtc", "time"}}) {
        const SimctlResult refused = RunSimctl(board_.Root(), words);
        EXPECT_EQ(refused.exitCode, 1) << refused.output;
        EXPECT_NE(refused.output.find("usage: rtc"), std::string::npos) << refused.output;
    }
    // The loop above ended with "none", so a successful read shows that the refused commands left
    // that choice in place.
    RtcTime read{};
    EXPECT_TRUE(board_.Rtc().Read(read));
}

}  // namespace
