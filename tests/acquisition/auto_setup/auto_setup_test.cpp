// Auto set-up: its tables, the coarse scale search against scripted extreme codes, and whole
// runs on the simulated board.

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "acquisition/auto_setup/auto_setup.h"
#include "acquisition/auto_setup/auto_setup_tables.h"
#include "auto_setup_rig.h"
#include "platform/fpga_registers.h"
#include "support/periodic_signal.h"

namespace {


// The step chosen is the finest one that is not below the wanted value: 0.5 V/div stays at index
// 11 and 0.51 goes on to 12. Beyond the ladder's ends the index is held at 3 and 16.
TEST(AutoSetupTables, VoltsPerDivLadder)
{
    struct Case {
        double wanted;
        int16_t index;
    };
    const Case cases[] = {
        {0.0001, 3}, {0.001, 3},  {0.0011, 4}, {0.002, 4},  {0.005, 5}, {0.0051, 6}, {0.01, 6},
        {0.02, 7},   {0.05, 8},   {0.1, 9},    {0.2, 10},   {0.27, 11}, {0.5, 11},   {0.51, 12},
        {1.0, 12},   {2.0, 13},   {5.0, 14},   {10.0, 15},  {10.01, 16}, {1e6, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auto_setup::ScaleIndexFor(c.wanted), c.index) << c.wanted << " V/div";
}

// The limits work on whole hertz: 20.9 Hz still counts as 20 and gives 25, while 21 Hz gives 24.
// The last row shows that without a measurement the frequency is ignored: 1000 Hz gives 12, though
// it lies in the range that gives 20 when measured.
TEST(AutoSetupTables, TimePerDivFromFrequency)
{
    struct Case {
        double hz;
        bool measured;
        int16_t index;
    };
    const Case cases[] = {
        {0.0, true, 25},          {20.0, true, 25},          {20.9, true, 25},
        {21.0, true, 24},         {400.0, true, 21},         {401.0, true, 20},
        {1050.0, true, 20},       {1050.99, true, 20},       {1051.0, true, 19},
        {1100.0, true, 19},       {50'000'000.0, true, 5},   {50'000'000.9, true, 5},
        {50'000'001.0, true, 4},  {1e9, true, 4},            {1000.0, false, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(auto_setup::TimebaseIndexFor(c.hz, c.measured), c.index) << c.hz << " Hz";
}

// One search pass's extreme codes: {largest, smallest} of CH1 and of CH2.
struct Pass {
    int high1;
    int low1;
    // A row that names only CH1's codes leaves CH2 as a flat trace at 127, with no span.
    int high2 = 127;
    int low2 = 127;
};

// Even positions get the first pass, so a script of ten starts with it and ends with the second.
std::vector<Pass> Alternating(Pass first, Pass second, size_t count)
{
    std::vector<Pass> passes;
    for (size_t i = 0; i < count; ++i)
        passes.push_back(i % 2 == 0 ? first : second);
    return passes;
}

class ScaleSearch : public ::testing::Test {
protected:
    void SetUp() override { setup.Load(); }

    void Script(const std::vector<Pass>& passes)
    {
        // The flag reads as set at every poll, so no pass has to wait and the queued codes alone
        // steer the search.
        setup.status.values[fpga_reg::kFrameDone] = 1;
        for (const Pass& pass : passes) {
            // One register value carries both channels, CH1 in the low byte and CH2 in the high
            // one: 202 and 127 give 127 * 256 + 202 = 32714. Codes must stay within 0 to 255, or
            // CH1 would spill into CH2.
            setup.status.queues[fpga_reg::kLargestCodes].push_back(static_cast<uint16_t>(pass.high1 | pass.high2 << 8));
            setup.status.queues[fpga_reg::kSmallestCodes].push_back(static_cast<uint16_t>(pass.low1 | pass.low2 << 8));
        }
    }

    AutoSetupRig setup;
};

// Runs the search on one rig for all rows and checks what it leaves in the context as well as its
// result. In these rows the low byte 3 means that the search is settled for both channels, even if
// the mask asked for CH1 alone. The high byte marks the silent ones: 0x103 for CH1, 0x303 for
// both. A search that gives up returns -1.
TEST_F(ScaleSearch, DecidesEachChannelFromItsExtremeCodes)
{
    struct Case {
        std::string name;
        int mask;
        std::array<int16_t, 2> startIndex;
        std::vector<Pass> passes;
        int result;
        std::array<int16_t, 2> index;
        int16_t shownCount;
        int16_t trigCh;
        // Scripted passes the search must leave unread, which proves on which pass it stopped.
        size_t passesLeft = 0;
    };
    // The codes follow a steady signal at 25 codes a division. In "a small span steps finer", 20
    // codes at index 12 (1 V/div) are 0.8 V, which at index 10 (200 mV/div) are 100 codes, 177
    // down to 77. In "circling", a clipped pass goes from 10 to 14 and a small span goes back to
    // 10; the ninth pass is a clipped one, so the search gives up at 14 with one of the ten passes
    // unread.
    const std::vector<Case> cases = {
        // Clipped at 20 mV/div: four steps up, then a 150-code span at 500 mV/div.
        {"clipped", 1, {7, 12}, {{255, 0}, {202, 52}}, 3, {11, 12}, 2, 0},
        {"clipped near the top stops at 16", 1, {14, 12}, {{255, 0}, {255, 0}}, 3, {16, 12}, 2, 0},
        {"clipped at 16 leaves", 1, {16, 12}, {{255, 0}, {202, 52}}, 3, {16, 12}, 2, 0, 1},
        {"a small span steps finer", 1, {12, 12}, {{137, 117}, {177, 77}}, 3, {10, 12}, 2, 0},
        {"a small offset span leaves", 1, {12, 12}, {{147, 127}}, 3, {10, 12}, 2, 0},
        // Clipped at 100 mV/div, a 5-code span at 5 V/div: the search goes round in circles.
        {"circling", 1, {10, 12}, Alternating({255, 250}, {130, 125}, 10), -1, {14, 12}, 2, 0, 1},
        {"CH1 silent hands the trigger to CH2", 3, {6, 12}, {{128, 126, 177, 77}}, 0x103, {5, 12}, 1, 1},
        {"both silent", 3, {6, 6}, {{128, 126, 128, 126}}, 0x303, {5, 5}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row may leave a pass unread, and that pass would otherwise be the next row's first.
        setup.status.queues.clear();
        Script(c.passes);
        // The search changes these three fields, so each row has to set them again.
        setup.ctx.ScaleIdx = c.startIndex;
        setup.ctx.ShownCount = 2;
        setup.ctx.TrigCh = 0;
        EXPECT_EQ(AutoScaleSearch(&setup.ctx, c.mask), c.result);
        EXPECT_EQ(setup.ctx.ScaleIdx, c.index);
        EXPECT_EQ(setup.ctx.ShownCount, c.shownCount);
        EXPECT_EQ(setup.ctx.TrigCh, c.trigCh);
        EXPECT_EQ(setup.status.queues[fpga_reg::kLargestCodes].size(), c.passesLeft);
    }
}

TEST_F(ScaleSearch, SpanOfALeavingChannelIsInVolts)
{
    // The first pass is clipped and moves CH1 from index 7 to 11. The second spans 150 codes, or 6
    // divisions, and 6 * 0.5 V = 3 V. Using the starting 20 mV/div by mistake would give 0.12 V.
    Script({{255, 0}, {202, 52}});
    setup.ctx.ScaleIdx = {7, 12};
    ASSERT_EQ(AutoScaleSearch(&setup.ctx, 1), 3);
    EXPECT_NEAR(setup.ctx.SpanV[0], 3.0f, 1e-4f);  // 150 codes at 500 mV/div
    // The extremes are those of the last pass, largest in PeakA and smallest in PeakB, not the
    // clipped 255 and 0.
    EXPECT_EQ(setup.ctx.PeakA[0], 202);
    EXPECT_EQ(setup.ctx.PeakB[0], 52);
}

TEST_F(ScaleSearch, GivesUpAfterTwoSecondsWithoutAFrame)
{
    // With the flag never set, only the search's own time limit can end it.
    setup.status.values[fpga_reg::kFrameDone] = 0;
    setup.ctx.ScaleIdx = {12, 12};
    // Read from the clock the services were built with, so the test and the search measure the
    // same time.
    const int64_t start = setup.rig.board.clock.NowMs();
    EXPECT_EQ(AutoScaleSearch(&setup.ctx, 3), -1);
    const int64_t elapsed = setup.rig.board.clock.NowMs() - start;
    // The lower bound catches a search that gives up too early; the upper one leaves 500 ms for
    // the last polls.
    EXPECT_GE(elapsed, 2000);
    EXPECT_LT(elapsed, 2500);
}

TEST_F(ScaleSearch, UnderMultiScopeWaitsForBothFrameBitsOf846)
{
    setup.status.queues.clear();
    setup.status.values[fpga_reg::kFrameDone] = 0;  // only register 846 can end the wait
    setup.rig.board.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0);
    // The multi-scope state is switched on and applied to the trigger before the context is told
    // of it and the search starts.
    setup.rig.state.SetMultiScopeOn();
    setup.trigger.Apply();
    setup.ctx.MultiScope = 1;
    setup.ctx.ScaleIdx = {12, 12};
    const int64_t start = setup.rig.board.clock.NowMs();
    EXPECT_EQ(AutoScaleSearch(&setup.ctx, 1), 3);
    // Well below the two-second limit, so the wait was ended by a frame and not by giving up.
    EXPECT_LT(setup.rig.board.clock.NowMs() - start, 1000);
}

TEST(AutoSetupRun, RefusesAContextWithoutItsRecords)
{
    AutoSetupRig setup;
    setup.Load();
    setup.ctx.RunInfo = nullptr;
    EXPECT_EQ(AutoSetup(&setup.ctx), -1);
    EXPECT_EQ(AutoSetupSave(&setup.ctx), -1);
    // Put back before Res is cleared, so that each refusal is caused by one missing pointer alone.
    setup.ctx.RunInfo = setup.rig.info.get();
    setup.ctx.Res = nullptr;
    EXPECT_EQ(AutoSetup(&setup.ctx), -1);
    EXPECT_EQ(AutoScaleSearch(&setup.ctx, 3), -1);
}

TEST(AutoSetupRun, SetsScaleTimeBaseAndPositionFromTheSignals)
{
    struct Case {
        std::string name;
        SimSignal ch1;
        SimSignal ch2;
        int startScale;
        int result;
        int timebase;
        // A negative value leaves CH1's final scale unchecked, as in the row without a signal.
        int ch1Scale;
        std::array<int, 2> positions;
        uint16_t onMask;
        // The successful rows return the same number as their prompt, 59; without a signal the run
        // returns -1 and the prompt is 16.
        int prompt;
        // A source on CH2 moves to CH1 when only CH1 has a signal, but stays where it is when both
        // channels have one or neither has.
        std::array<int, 2> trigSource;  // before and after
    };
    const SimSignal off;
    // The rows at 1050 and 1051 Hz lie on either side of a time-base limit, so an error of one
    // hertz in the measurement would show as 19 instead of 20 or the reverse. With two channels
    // the traces end 50 codes, or two divisions, above and below the centre: 127 + 50 = 177 and
    // 127 - 50 = 77.
    const std::vector<Case> cases = {
        {"1 kHz sine", PeriodicSignal(SignalShape::Sine, 1000, 2.0), off, 12, 59, 20, 11, {127, 127}, 1, 59, {0, 0}},
        {"1.1 kHz sine", PeriodicSignal(SignalShape::Sine, 1100, 2.0), off, 12, 59, 19, 11, {127, 127}, 1, 59, {1, 0}},
        {"1050 Hz square", PeriodicSignal(SignalShape::Square, 1050, 2.0), off, 12, 59, 20, 11, {127, 127}, 1, 59, {0, 0}},
        {"1051 Hz square", PeriodicSignal(SignalShape::Square, 1051, 2.0), off, 12, 59, 19, 11, {127, 127}, 1, 59, {0, 0}},
        {"0-3 V square from 20 mV/div", PeriodicSignal(SignalShape::Square, 1000, 3.0, 1.5), off, 7, 59, 20, 12, {127, 127}, 1,
         59, {0, 0}},
        // 1.6 V over the 4 divisions each of two traces takes: 400 mV/div, below the 500 mV step.
        {"two channels", PeriodicSignal(SignalShape::Sine, 1000, 1.6), PeriodicSignal(SignalShape::Sine, 1000, 1.6), 12, 59, 20, 11,
         {177, 77}, 3, 59, {1, 1}},
        {"no signal", off, off, 12, -1, 12, -1, {127, 127}, 1, 16, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A run changes scales, positions and the trigger source, so each row gets a rig of its
        // own.
        AutoSetupRig setup;
        std::string error;
        setup.rig.board.signals.Set(SimInput::Ch1, c.ch1, error);
        setup.rig.board.signals.Set(SimInput::Ch2, c.ch2, error);
        setup.rig.params.PutU8(62, static_cast<uint8_t>(c.startScale));
        setup.Load();
        // Load stores index 12 for both channels, so a different starting scale has to be set
        // after it.
        setup.vertical.SetChScaleIndex(0, c.startScale);
        setup.trigger.SetSource(c.trigSource[0]);
        EXPECT_EQ(AutoSetup(&setup.ctx), c.result);
        EXPECT_EQ(setup.horizontal.GetTimebaseIndex(0), c.timebase);
        if (c.ch1Scale >= 0) {
            EXPECT_EQ(setup.vertical.GetChScaleIndex(0), c.ch1Scale);
        }
        EXPECT_EQ(setup.vertical.GetChPos(0), c.positions[0]);
        EXPECT_EQ(setup.vertical.GetChPos(1), c.positions[1]);
        // Keeps the bits of CH1 and CH2 and leaves the other sources out of the comparison.
        EXPECT_EQ(setup.rig.state.GetSourceOnMask() & 3, c.onMask);
        EXPECT_EQ(setup.rig.prompts.GetId(), c.prompt);
        EXPECT_EQ(setup.trigger.GetSource(), c.trigSource[1]);
    }
}


// Auto set-up runs with bandwidth limit and inversion switched on beforehand, and the restore call
// follows it. With option 0x8 the channels get both settings back; with no option they stay off.
TEST(AutoSetupRun, GivesTheChannelsTheirSettingsBackOnlyWhenAsked)
{
    struct Case {
        uint16_t options;
        std::array<int, 2> bwLimit;
        std::array<int, 2> invert;
    };
    const Case cases[] = {
        {0x0, {0, 0}, {0, 0}},
        {0x8, {1, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        AutoSetupRig setup;
        setup.rig.board.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0);
        setup.Load();
        // CH1 gets both settings and CH2 the inversion only, so channels mixed up in the restore
        // would show in the bandwidth limits.
        setup.vertical.SetChBwLimit(0, 1);
        setup.vertical.SetChInvert(0, 1);
        setup.vertical.SetChInvert(1, 1);
        setup.rig.state.SetAutoSetOption(c.options);
        // The restore is only worth checking after a complete run, so any other result ends the
        // test here.
        ASSERT_EQ(AutoSetup(&setup.ctx), 59);
        AutoSetupRestoreCh(&setup.ctx);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(setup.vertical.GetChBwLimit(ch), c.bwLimit[static_cast<size_t>(ch)]) << "CH" << ch + 1;
            EXPECT_EQ(setup.vertical.GetChInvert(ch) & 0xFF, c.invert[static_cast<size_t>(ch)]) << "CH" << ch + 1;
        }
    }
}

}  // namespace
