/*
 * Calls the accessors of the system state and compares their results, and often the raw bytes of
 * the record, with expected values. A table covers the short rules for limits and refusals, each
 * on a freshly zeroed record, while separate tests handle values that are derived, formatted or
 * timed. Time comes from the fixture's manual clock, except for the time of day and the stamp
 * taken from a bound real-time clock. The last test copies the record on one thread while another
 * keeps changing the settled flag.
 */
#include "core/state/sys_run_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "core/util/rtc_clock.h"
#include "core/util/wall_clock.h"
#include "sys_run_state_fixture.h"

namespace {

// One accessor rule: setup prepares the record, act makes the call under test, and only the result
// of act is compared. The length of expectedBytes decides how much of the record is checked.
struct RuleCase {
    std::string name;
    std::function<void(SysRunState&)> setup;
    std::function<int(SysRunState&)> act;
    int expectedResult;
    size_t offset;
    ByteVector expectedBytes;  // at offset, after the call
};

// Adapts a call without a result to the act field by returning 0. For such cases the expected 0
// tells nothing about acceptance; the bytes alone show whether the value was taken.
template <typename F>
std::function<int(SysRunState&)> Void(F f)
{
    return [f](SysRunState& s) {
        f(s);
        return 0;
    };
}

const std::vector<RuleCase>& RuleCases()
{
    using S = SysRunState;
    const auto none = [](S&) {};
    // Static storage lets the lambda in the table use the string without capturing it, and keeps
    // it alive for as long as the table.
    static const std::string sixty(60, 'L');
    // The refusal cases usually store a valid value first, so that an unchanged field can be told
    // from a cleared one. The 60-character label starts at 889: 49 characters end at 937, the
    // terminator is at 938, and 0xEE at 939 must survive. Hold traces 4 and 5 give 0x30, and
    // hiding 4 leaves 0x20. The 44 bytes compared for source 11 are the windows of all 11 valid
    // sources.
    static const std::vector<RuleCase> cases{
        {"run status, MultiScope off: both entries", none,
         [](S& s) { return s.SetRunStatus(1, 3); }, 3, 0, {3, 0, 3, 0}},
        {"run status, MultiScope on: entry 1 only", [](S& s) { s.SetMultiScopeOn(); },
         [](S& s) { return s.SetRunStatus(1, 3); }, 3, 0, {0, 0, 3, 0}},
        {"run status of acquisition 2", none, [](S& s) { return s.SetRunStatus(2, 3); }, -1, 0,
         {0, 0, 0, 0}},
        {"window of source 11", none, [](S& s) { return s.SetSourceWindow(11, 10, 10); }, -1,
         2312, ByteVector(44, 0)},
        {"window with a negative height", none,
         [](S& s) { return s.SetSourceWindow(0, 10, -1); }, -1, 2312, {0, 0, 0, 0}},
        {"window with a negative top", none, [](S& s) { return s.SetSourceWindow(3, -1, 10); },
         -1, 2324, {0, 0, 0, 0}},
        {"trigger source index 3", none, Void([](S& s) { s.SetTrigSource(3); }), 0, 82, {5, 0}},
        {"trigger source index 7", [](S& s) { s.SetTrigSource(1); },
         Void([](S& s) { s.SetTrigSource(7); }), 0, 82, {0, 0}},
        {"split screen -3 keeps the sign", none, Void([](S& s) { s.SetSplitScreen(-3); }), 0,
         1000, {0xFF, 0xFF}},
        {"temperature switch 4", [](S& s) { s.SetTempFunc(1); },
         Void([](S& s) { s.SetTempFunc(4); }), 0, 2458, {0, 0}},
        {"60-character math label: 49 kept and terminated",
         [](S& s) { s.GetRunInfo()->bytes[939] = 0xEE; },
         [](S& s) { return s.SetMathLabel(sixty.c_str()); }, 0, 937, {'L', 0, 0xEE}},
        {"null math label", [](S& s) { s.SetMathLabel("old"); },
         [](S& s) { return s.SetMathLabel(nullptr); }, -1, 889, {'o', 'l', 'd', 0}},
        {"memory depth code 7", [](S& s) { s.SetMemDepth(2); },
         [](S& s) { return s.SetMemDepth(7); }, -1, 36, {2, 0}},
        {"acquisition mode 4 ignored", [](S& s) { s.SetAcqMode(2); },
         Void([](S& s) { s.SetAcqMode(4); }), 0, 34, {2, 0}},
        {"averaging code 13 ignored", [](S& s) { s.SetAvgCount(5); },
         Void([](S& s) { s.SetAvgCount(13); }), 0, 38, {5, 0}},
        {"wave type 3 ignored, argument returned", none,
         [](S& s) { return s.SetWaveType(3); }, 3, 40, {0, 0}},
        {"backlight 101", [](S& s) { s.SetBacklight(50); },
         [](S& s) { return s.SetBacklight(101); }, -1, 1016, {50, 0}},
        {"hold trace bit 3", none, [](S& s) { return s.ShowHoldTrace(3); }, -1, 4, {0, 0}},
        {"hide hold trace 4", [](S& s) { s.ShowHoldTrace(4); s.ShowHoldTrace(5); },
         [](S& s) { return s.HideHoldTrace(4); }, 0, 4, {0x20, 0}},
        {"recorded frames 0", [](S& s) { s.SetRecFrameCount(9); },
         [](S& s) { return s.SetRecFrameCount(0); }, -1, 2500, {9, 0, 0, 0}},
        {"pattern code of channel 2", none,
         [](S& s) { return s.SetTrigPatternCode(2, 1); }, -1, 132, ByteVector(12, 0)},
        {"math type 5", none, [](S& s) { return s.SetMathType(5); }, -1, 886, {0, 0}},
        {"cursor on 2", none, [](S& s) { return s.SetCursorOn(2); }, -1, 46, {0, 0}},
        {"trigger level selection 3", none, [](S& s) { return s.SetTrigLevelSel(3); }, -1, 158,
         {0, 0}},
        {"FFT source 2", none, [](S& s) { return s.SetFftSource(2); }, -1, 1354, {0, 0}},
        {"FFT unit 1", none, [](S& s) { return s.SetFftVertUnit(1); }, 0, 1358, {1, 0}},
        {"FFT display mode 5", none, [](S& s) { return s.SetFftDisplayMode(5); }, -1, 1356, {0, 0}},
        {"knob flag 2 ignored", [](S& s) { s.SetFKnobActive(1); },
         Void([](S& s) { s.SetFKnobActive(2); }), 0, 10, {1, 0}},
        {"USB disk 2 counts as absent", [](S& s) { s.SetUDiskPresent(1); },
         Void([](S& s) { s.SetUDiskPresent(2); }), 0, 1012, {0, 0}},
        {"auto-set options returned", [](S& s) { s.SetAutoSetOption(0x1); },
         [](S& s) { return s.SetAutoSetOption(0x8); }, 9, 1034, {9, 0}},
        {"menu shown toggles back", [](S& s) { s.ToggleMenuShown(); },
         [](S& s) { return s.ToggleMenuShown(); }, 0, 994, {0, 0}},
        {"register 122 pulse cleared, other bits kept",
         [](S& s) { s.GetRunInfo()->bytes[1022] = 0x83; },
         Void([](S& s) { s.ClearReg122Pulse(); }), 0, 1022, {0x82, 0}},
    };
    return cases;
}

TEST_F(SysRunStateTest, AccessorsKeepTheirRefusalRules)
{
    for (const RuleCase& c : RuleCases()) {
        SCOPED_TRACE(c.name);
        *info_ = _SysRunInfo{};
        // Setup follows the clearing of the record, so no case depends on the one before it.
        c.setup(state_);
        EXPECT_EQ(c.act(state_), c.expectedResult);
        EXPECT_EQ(BytesAt(*info_, c.offset, c.expectedBytes.size()), c.expectedBytes);
    }
}

TEST_F(SysRunStateTest, SourceWindowsReadBackAndNullOutputsAreRefused)
{
    ASSERT_EQ(state_.SetSourceWindow(7, 305, 280), 0);
    int16_t top = 0;
    int16_t height = 0;
    EXPECT_EQ(state_.GetSourceWindow(7, &top, &height), 0);
    EXPECT_EQ(top, 305);
    EXPECT_EQ(height, 280);
    // One null output is enough for a refusal, even though the other pointer is valid.
    EXPECT_EQ(state_.GetSourceWindow(7, nullptr, &height), -1);
    EXPECT_EQ(state_.GetSourceWindow(11, &top, &height), -1);
}

TEST_F(SysRunStateTest, MemoryDepthGivesPointsByCode)
{
    struct Case {
        int16_t storedCode;
        double points;
    };
    // Code 7 has no depth of its own: the points fall back to the 7000 of code 1, but the returned
    // code is still the stored 7.
    const std::vector<Case> cases{{0, 1.0}, {1, 7000.0}, {5, 28e6}, {6, 56e6}, {7, 7000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedCode);
        // Stored directly in the record, because SetMemDepth refuses code 7.
        Store(info_->bytes, state_field::kMemDepthCode, c.storedCode);
        double points = -1;
        EXPECT_EQ(state_.GetMemDepth(&points), c.storedCode);
        EXPECT_EQ(points, c.points);
    }
}

// The text depends on the shown value, the unit and, for slots 0 and 1, the source mask, while the
// numeric value is kept apart from it.
TEST_F(SysRunStateTest, CounterTextFollowsTheShownValueAndSlot)
{
    struct Case {
        int slot;
        uint16_t onMask;
        double shown;
        uint8_t unit;
        std::string text;
    };
    // A shown 1000 or a negative value gives an empty text, and 0 gives dashes. Other values get
    // six significant digits and a unit from Hz to GHz, so 12.5 with unit 1 reads 12.5000kHz. Slot
    // 0 needs mask bit 0x1 and slot 1 bit 0x2, or dashes appear; slot 4 shows its value with an
    // empty mask.
    const std::vector<Case> cases{
        {0, 0x1, 1000.0, 0, ""},
        {0, 0x1, 0.0, 0, "----"},
        {0, 0x1, 12.5, 1, "12.5000kHz"},
        {0, 0x0, 12.5, 1, "----"},
        {1, 0x2, 123.456, 0, "123.456Hz"},
        {1, 0x2, 9.5, 3, "9.50000GHz"},
        {4, 0x0, 5.0, 2, "5.00000MHz"},
        {5, 0x0, -3.0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " slot " + std::to_string(c.slot));
        // All of these mask bits are set for the first call, so a text really is there before the
        // second call has to replace it.
        Store(info_->bytes, state_field::kSourceOnMask, uint16_t{0xFF});
        state_.SetCymometerValue(c.slot, 1.0, 7.0, 0);  // a previous text to replace
        Store(info_->bytes, state_field::kSourceOnMask, c.onMask);
        EXPECT_EQ(state_.SetCymometerValue(c.slot, 4321.0, c.shown, c.unit), 0);
        EXPECT_EQ(state_.GetCymometerText(c.slot), c.text);
        EXPECT_EQ(state_.GetCymometerValue(c.slot), 4321.0);
    }
}

TEST_F(SysRunStateTest, CounterSlotSixIsRefusedAndHasNoText)
{
    const _SysRunInfo before = *info_;
    EXPECT_EQ(state_.SetCymometerValue(6, 1.0, 1.0, 0), -1);
    EXPECT_EQ(info_->bytes, before.bytes);
    // A null data pointer tells a slot that does not exist from a valid slot whose text is empty.
    EXPECT_EQ(state_.GetCymometerText(6).data(), nullptr);
}

TEST_F(SysRunStateTest, MenuHidesAfterItsWholeSecondsOnTheMonotonicClock)
{
    struct Case {
        int16_t code;
        int64_t afterMs;
        int elapsed;
    };
    // Codes 0, 1 and 2 mean 5, 10 and 20 seconds, each tested one millisecond early and exactly on
    // time. Codes 3 and -1 do not hide the menu even after 100 seconds.
    const std::vector<Case> cases{
        {0, 4999, 0}, {0, 5000, 1},  {1, 9999, 0},   {1, 10000, 1},
        {2, 19999, 0}, {2, 20000, 1}, {3, 100000, 0}, {-1, 100000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " after " + std::to_string(c.afterMs));
        state_.SetMenuTimeout(c.code);
        // Puts the key stamp off a whole second. In the first case the stamp is 123456 and the
        // check comes at 128455; cutting both to seconds first would give 128 - 123 = 5 and hide
        // the menu after only 4999 ms.
        clock_.Advance(123'456);
        state_.StampKeyTime();
        clock_.Advance(c.afterMs);
        EXPECT_EQ(state_.IsMenuTimeoutElapsed(), c.elapsed);
    }
}

TEST_F(SysRunStateTest, AKnobHintKeepsMonotonicStampAndTimeOfDay)
{
    clock_.Advance(5'250);
    // The time of day is read from the real clock, so it is bracketed by a reading before and
    // after the call; the test then holds even if a second passes in between.
    const int64_t before = NowMilliseconds() / 1000;
    state_.NoteKnobTurn(1);
    const int64_t after = NowMilliseconds() / 1000;
    uint16_t kind = 0;
    EXPECT_EQ(state_.GetKnobTurn(&kind), 5'250u);
    EXPECT_EQ(kind, 1);
    const TimeValue timeOfDay = Load(info_->bytes, state_field::kKnobHintTimeOfDay);
    EXPECT_GE(timeOfDay.seconds, before);
    EXPECT_LE(timeOfDay.seconds, after);
    EXPECT_LT(timeOfDay.microseconds, 1'000'000);
}

TEST_F(SysRunStateTest, TheLanguageIndexIsZeroWithoutAParameterStore)
{
    // Nothing is bound that could keep the index, so the 3 must not come back from the getter.
    state_.SetLanguageIndex(3);
    EXPECT_EQ(state_.GetLanguageIndex(), 0);
}

TEST_F(SysRunStateTest, TheTriggerSourceComesFromTheTriggerControlOnceWired)
{
    // Index 3 is stored as source code 5, which the getter returns until the hook is bound. From
    // then on the answer of the hook wins over the stored code.
    state_.SetTrigSource(3);
    EXPECT_EQ(state_.GetTrigSource(), 5);
    SysRunStateHooks hooks;
    hooks.getTrigSource = [] { return int16_t{1}; };
    state_.BindHooks(std::move(hooks));
    EXPECT_EQ(state_.GetTrigSource(), 1);
}

TEST_F(SysRunStateTest, ASingleSweepIsActiveUntilStopped)
{
    struct Case {
        int16_t sweep;
        int16_t status;
        int active;
    };
    // Sweep code 2 counts as active with any of the tested run statuses except 4. Sweep code 1 is
    // not active even with status 0.
    const std::vector<Case> cases{{2, 0, 1}, {2, 4, 0}, {1, 0, 0}, {2, 3, 1}};
    for (const Case& c : cases) {
        Store(info_->bytes, state_field::kTrigSweep, c.sweep);
        state_.SetRunStatus(0, c.status);
        EXPECT_EQ(state_.IsSingleSweepActive(), c.active) << c.sweep << " " << c.status;
    }
}

// Fills in the time even when it reports a failed read, so a caller that ignores the result would
// store a plausible date.
class FixedRtc final : public RtcDevice {
public:
    bool Open() override { return true; }
    bool IsOpen() const override { return true; }
    bool Read(RtcTime& time) override
    {
        // Seconds, minutes, hours, day, month counted from 0 and years since 1900: 23:59:58 on 29
        // February 2024.
        time = {58, 59, 23, 29, 1, 124};
        return readable;
    }
    bool Set(const RtcTime&) override { return true; }

    bool readable = true;
};

// Every command fails, so the clock stamp cannot get its time from a command and has to take it
// from the device.
class NoCommands final : public CommandRunner {
public:
    int RunShell(std::string_view) override { return -1; }
    int RunArgv(std::span<const std::string>) override { return -1; }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view) override {}
};

TEST_F(SysRunStateTest, TheClockStampTakesTheRealTimeClock)
{
    FixedRtc device;
    NoCommands commands;
    RtcClock rtc(device, commands);
    state_.BindRtcClock(&rtc);
    EXPECT_EQ(state_.StampClock(), 0);
    // Six little-endian 32-bit numbers from year to second. The year 2024 is 0x07E8, and the month
    // is stored counted from 1.
    EXPECT_EQ(BytesAt(*info_, 1328, 24),
              (ByteVector{0xE8, 7, 0, 0, 2, 0, 0, 0, 29, 0, 0, 0, 23, 0, 0, 0, 59, 0, 0, 0, 58, 0, 0, 0}));

    // A failed read must clear the stamp left by the first call, not keep it as if it were
    // current.
    device.readable = false;
    state_.StampClock();
    EXPECT_EQ(BytesAt(*info_, 1328, 24), ByteVector(24, 0));
}

// The frame interrupt sets the flag while the main loop copies the record for a settings file.
TEST_F(SysRunStateTest, SettledFlagSetWhileTheRecordIsCopied)
{
    constexpr uint32_t kSets = 20'000;
    std::atomic<bool> done{false};
    std::thread interrupt([&] {
        for (uint32_t i = 0; i < kSets; ++i) {
            state_.SetSettledFlag();
            // Clearing on every third pass makes the flag change in both directions during the
            // copies. The count must go on rising regardless.
            if (i % 3 == 0)
                state_.ClearSettledFlag();
        }
        done = true;
    });
    auto copy = std::make_unique<std::array<uint8_t, kRunInfoSize>>();
    uint32_t lastCount = 0;
    bool monotonic = true;
    // The body runs at least once, so a copy is checked even if the thread has finished before the
    // loop starts.
    do {
        SnapshotRunInfo(*info_, *copy);
        const uint32_t count = LoadLe<uint32_t>(*copy, state_field::kSettledCount.offset);
        const int16_t flag = LoadLe<int16_t>(*copy, state_field::kSettledFlag.offset);
        // The count may stay or rise from one copy to the next but never fall, and the flag must
        // be 0 or 1. A half-written value could break either rule. The outcome is collected here
        // and checked after the join.
        monotonic = monotonic && count >= lastCount && (flag == 0 || flag == 1);
        lastCount = count;
    } while (!done);
    interrupt.join();
    EXPECT_TRUE(monotonic);
    // Equal to the number of sets, so no increment was lost and clearing the flag did not touch
    // the count.
    EXPECT_EQ(state_.GetSettledCount(), kSets);
    SnapshotRunInfo(*info_, *copy);
    EXPECT_EQ(LoadLe<uint32_t>(*copy, state_field::kSettledCount.offset), kSets);
}

}  // namespace
