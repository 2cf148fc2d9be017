/*
 * Judges CH1 traces against a pass/fail mask and counts the results. A mask is made by setting the
 * tolerances, writing a trace into the core's own buffer and building; after that, each evaluation
 * compares whatever trace the buffer then holds. A judgement leaves a hold behind, so the hold has
 * to be cleared before the next evaluation can count. The same buffers carry both the traces and
 * the mask bounds, which lets the tests write inputs and read bounds without acquiring a frame.
 */
#include <gtest/gtest.h>

#include <array>

#include "dso_core_rig.h"

namespace {

using Trace = std::array<uint8_t, kTraceBytes>;

// A trace stores two values per column in separate halves: the high ones in the first
// kTraceColumns bytes, the low ones at the same column offset behind them.
Trace Flat(uint8_t high, uint8_t low)
{
    Trace trace{};
    std::fill(trace.begin(), trace.begin() + kTraceColumns, high);
    std::fill(trace.begin() + kTraceColumns, trace.end(), low);
    return trace;
}

// The two values of one column, first from the first half of a buffer and second from the second
// half.
struct Pair {
    uint8_t first;
    uint8_t second;
    friend bool operator==(const Pair&, const Pair&) = default;
};

class PassFailTest : public ::testing::Test {
protected:
    // The build takes no arguments, so the tolerances and the source trace must be in place before
    // it. A failing ASSERT_EQ leaves only this helper; the calling test goes on.
    void BuildMaskFrom(const Trace& trace, int hTol = 5, int vTol = 5)
    {
        ASSERT_EQ(rig.core.SetPassFailMask(0, hTol, vTol), 0);
        SetChannelTrace(0, trace);
        rig.core.BuildPassFailMask();
    }

    // The trace buffers are the core's own storage; the test writes CH1's in place of a build.
    void SetChannelTrace(int ch, const Trace& trace)
    {
        auto* bytes = const_cast<uint8_t*>(rig.core.GetTraceBuffer(ch));
        std::copy(trace.begin(), trace.end(), bytes);
    }

    Pair UpperAt(size_t column) const
    {
        // The mask bounds lie in trace slots of their own, with the same two halves as a channel
        // trace.
        const uint8_t* upper = rig.core.GetTraceBuffer(kMaskUpperSlot);
        return {upper[column], upper[kTraceColumns + column]};
    }
    Pair LowerAt(size_t column) const
    {
        const uint8_t* lower = rig.core.GetTraceBuffer(kMaskLowerSlot);
        return {lower[column], lower[kTraceColumns + column]};
    }

    DsoCoreRig rig;
};

TEST_F(PassFailTest, MaskPairsOfTheEdgeCases)
{
    struct Case {
        const char* name;
        Trace trace;
        Pair upper;
        Pair lower;
    };
    // With a vertical tolerance of 5 the upper pair comes from the high value and the lower pair
    // from the low value: 127 gives 127 + 5 = 132 with 135 three above it, and 127 - 5 = 122 with
    // 119 three below it. Sums are cut at 255, as 250 + 5 + 3 shows. A trace value of 0 gets no
    // tolerance, so its upper pair is 3 and 0.
    const Case cases[] = {
        {"all 0", Flat(0, 0), {3, 0}, {0, 0}},
        {"flat 127", Flat(127, 127), {135, 132}, {122, 119}},
        {"near the top", Flat(250, 240), {255, 255}, {235, 232}},
    };
    for (const Case& c : cases) {
        BuildMaskFrom(c.trace);
        for (size_t column : {size_t{0}, size_t{350}, size_t{699}}) {
            EXPECT_EQ(UpperAt(column), c.upper) << c.name << " column " << column;
            EXPECT_EQ(LowerAt(column), c.lower) << c.name << " column " << column;
        }
    }
}

TEST_F(PassFailTest, OnlyColumnsOneTo697AreJudged)
{
    BuildMaskFrom(Flat(127, 127));
    ASSERT_EQ(rig.core.SetPassFailEnable(1), 0);
    struct Case {
        size_t column;
        bool fails;
    };
    // The neighbours on both sides of the judged range: 0 and 698 are ignored, 1 and 697 are the
    // first and last columns that can fail.
    const Case cases[] = {{0, false}, {698, false}, {699, false}, {1, true}, {697, true}, {350, true}};
    for (const Case& c : cases) {
        Trace trace = Flat(127, 127);
        trace[c.column] = 136;  // above the upper bound 135
        SetChannelTrace(0, trace);
        // Zero counts and no hold at the start of each case make the single evaluation below add
        // exactly one to one counter.
        rig.core.ClearPassFailCounts();
        rig.core.SetPassFailHold(0);
        rig.core.EvaluatePassFail();
        uint16_t pass = 0;
        uint16_t fail = 0;
        ASSERT_EQ(rig.core.GetPassFailCounts(&pass, &fail), 0);
        EXPECT_EQ(fail, c.fails ? 1 : 0) << c.column;
        EXPECT_EQ(pass, c.fails ? 0 : 1) << c.column;
    }
}

TEST_F(PassFailTest, HoldKnobsAndReadyJudgeNothing)
{
    BuildMaskFrom(Flat(127, 127));
    rig.core.SetPassFailEnable(1);
    rig.settings.SetState(state_field::kFuncActive, uint64_t{0x1000});
    uint16_t pass = 0;
    uint16_t fail = 0;

    rig.core.EvaluatePassFail();  // judged: pass
    rig.core.EvaluatePassFail();  // held: nothing
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_EQ(pass, 1);

    rig.core.SetPassFailHold(0);
    rig.core.TrackKnobTurn(67);
    rig.core.EvaluatePassFail();
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_EQ(pass, 1) << "a knob turned: held without judging";

    rig.core.SetPassFailHold(0);
    rig.core.TrackKnobTurn(0);
    rig.SetRunStatus(run_status::kReady);
    // No turn is reported on both sides of a 101 ms wait, so that the unchanged count below comes
    // from READY and not from the earlier knob turn.
    rig.board.clock.SleepFor(101);
    rig.core.TrackKnobTurn(0);
    rig.core.EvaluatePassFail();
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_EQ(pass, 1) << "READY: held without judging";
    EXPECT_EQ(*rig.core.SetPassFailHold(0), 0);
}

TEST_F(PassFailTest, CountersStopAt30000)
{
    BuildMaskFrom(Flat(127, 127));
    rig.core.SetPassFailEnable(1);
    // Two rounds more than the limit, with the hold cleared in each; without that only the first
    // round would be judged.
    for (int judged = 0; judged < 30002; ++judged) {
        rig.core.SetPassFailHold(0);
        rig.core.EvaluatePassFail();
    }
    uint16_t pass = 0;
    uint16_t fail = 0;
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_EQ(pass, 30000);
    // 200 lies above the upper bound of 135, so each round now fails. The pass counter standing at
    // its limit must not keep the fail counter from counting.
    SetChannelTrace(0, Flat(200, 200));
    for (int judged = 0; judged < 30002; ++judged) {
        rig.core.SetPassFailHold(0);
        rig.core.EvaluatePassFail();
    }
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_EQ(fail, 30000);
    // The test is already enabled here; enabling it once more still clears both counters.
    EXPECT_EQ(rig.core.SetPassFailEnable(1), 0);
    rig.core.GetPassFailCounts(&pass, &fail);
    EXPECT_EQ(pass + fail, 0) << "enabling starts the counts again";
}

TEST_F(PassFailTest, BadChannelsAndNullPointersChangeNothing)
{
    EXPECT_EQ(rig.core.SetPassFailMask(2, 5, 5), -1);
    EXPECT_EQ(rig.core.SetPassFailSource(-1), -1);
    EXPECT_EQ(rig.core.SetPassFailEnable(2), -1);
    uint16_t pass = 0;
    EXPECT_EQ(rig.core.GetPassFailCounts(&pass, nullptr), -1);
    EXPECT_EQ(rig.core.SetPassFailSource(1), 0);
    EXPECT_EQ(rig.core.GetPassFailSource(), 1);
    rig.core.SetPassFailEnable(1);
    // The mask has one bit per channel: source 1 gives 1 << 1 = 2.
    EXPECT_EQ(rig.core.GetPendingMask(), 2) << "the test channel is always read";
}

}  // namespace
