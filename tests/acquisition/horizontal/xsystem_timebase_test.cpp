/*
 * Drives the time base through its index, its value in seconds and stored parameters, and checks
 * the register writes and state that follow. ApplyIndex sets the index and then takes a step of 0,
 * which programs the board without moving. Writes are compared from a mark in the log taken just
 * before the call, so those made while loading don't count. The other tests cover roll mode at
 * slow sweeps, the limits of the index and the bus trigger timing that depends on the sample rate.
 */
#include <gtest/gtest.h>

#include <vector>

#include "acquisition/horizontal/fixed_point_timing.h"
#include "acquisition/trigger/bus_trigger_timing.h"
#include "platform/fpga_registers.h"
#include "xsystem_rig.h"

namespace hf = horizontal_field;
namespace sf = state_field;

namespace {

struct RegValue {
    int reg;
    int value;
};

// One row of the register table: the expected list names just the registers of interest, and other
// writes are ignored.
struct TimebaseCase {
    int index;
    int16_t depthCode;
    int16_t sweep;
    std::vector<RegValue> expected;
};

}  // namespace

TEST(XsystemTimebase, StepTimebaseProgramsTheSampleRateAndDepth)
{
    // Registers 42 and 44 hold the prescaler code and the remaining decimation: at index 27, code
    // 8 is a prescaler of 5, and 5 x 40 divides the ADC rate by 200. Register 124 is the low half
    // of the depth in thousands of points, 280 the high half. Below one sample per pixel, 236 is
    // the number of pixels per sample: 0.02 samples give 50, 0.5 give 2. The pair 50/52 at index
    // 19 is half the record, 350 pixels x 4000 samples, in ticks of 4 samples: 350,000.
    const TimebaseCase cases[] = {
        {3, 0, 0, {{232, 1}, {236, 50}, {240, 16}, {42, 1}, {44, 1}, {124, 1}}},
        {7, 0, 0, {{232, 1}, {236, 2}, {240, 400}, {124, 1}}},
        {12, 0, 0, {{232, 0}, {42, 1}, {44, 1}, {124, 14}}},
        {19, 0, 0, {{42, 1}, {44, 1}, {124, 2800}, {280, 0}, {50, 350000 & 0xFFFF}, {52, 350000 >> 16}, {54, 0}, {56, 0}}},
        {26, 5, 1, {{42, 8}, {44, 5}, {124, 28000}, {248, 0}}},
        {27, 0, 0, {{42, 8}, {44, 40}, {248, 1}, {250, 4}, {252, 200}}},
    };
    for (const TimebaseCase& c : cases) {
        XsystemRig x;
        x.LoadCentred();
        x.rig.state.SetMemDepth(c.depthCode);
        x.SetState(sf::kTrigSweep, c.sweep);
        const RegWrites writes = x.ApplyIndex(c.index);
        // A register that was not written reads back as an empty optional and fails the
        // comparison, so a missing write is caught too.
        for (const RegValue& r : c.expected)
            EXPECT_EQ(LastValue(writes, r.reg), r.value) << "index " << c.index << " register " << r.reg;
        EXPECT_EQ(LastValue(writes, 516), 2000) << c.index;
        EXPECT_EQ(LastValue(writes, 518), 0) << c.index;
    }
}

TEST(XsystemTimebase, OneMicrosecondGivesTwentyPointsAtOneGigasample)
{
    XsystemRig x;
    x.Load();
    x.ApplyIndex(12);
    EXPECT_EQ(x.xsystem.GetSampleRate(0), 1e9);
    // 1 us/div is 50 pixels of 20 ns, so 20 samples at 1 GS/s; 700 pixels make the 14,000 points
    // below.
    EXPECT_EQ(x.Record(0, hf::kRecordPointsPerPixel), 20.0);
    EXPECT_EQ(x.Record(0, hf::kAutoDepthPoints), 14000.0);
}

TEST(XsystemTimebase, SlowAutoSweepRollsAndTheRollCounterGrows)
{
    XsystemRig x;
    x.Load();
    x.ApplyIndex(27);
    EXPECT_EQ(x.rig.state.GetRunStatus(0), run_status::kScan);
    EXPECT_EQ(x.rig.state.GetWaveType(), 3);
    EXPECT_NE(x.rig.state.GetFuncActive() & 0x2, 0u);
    EXPECT_EQ(x.rig.state.GetIndependentMode(), 1);
    const int before = x.rig.board.bus.ReadReg(fpga_reg::kRollPoints);
    x.rig.board.clock.Advance(1000);
    const int after = x.rig.board.bus.ReadReg(fpga_reg::kRollPoints);
    // The counter runs on the simulated clock, so the tolerance of 100 covers the granularity of
    // the count, not real time.
    EXPECT_NEAR(after - before, 5000, 100);

    // Going back to a faster time base must undo the roll state, or the wave type and the active
    // bit would outlast it.
    x.ApplyIndex(20);
    EXPECT_EQ(x.rig.state.GetWaveType(), 1);
    EXPECT_EQ(x.rig.state.GetFuncActive() & 0x2, 0u);
}

TEST(XsystemTimebase, AutomaticDepthNeverPassesSevenMillion)
{
    XsystemRig x;
    x.Load();
    for (int index = 3; index <= 39; ++index) {
        const RegWrites writes = x.ApplyIndex(index);
        // The depth is split over two registers in thousands of points, so the limit of 7,000,000
        // reads as 7000.
        const int depthLow = LastValue(writes, 124).value_or(-1);
        const int depthHigh = LastValue(writes, 280).value_or(-1);
        EXPECT_LE(depthLow | depthHigh << 16, 7000) << index;
        EXPECT_LE(x.Record(0, hf::kAutoDepthPoints), 7e6) << index;
        // With less than one sample per pixel the depth stays at key 1, the smallest in the depth
        // map.
        if (index <= 7) {
            EXPECT_EQ(depthLow, 1) << index;
        }
    }
}

TEST(XsystemTimebase, SetTimebaseValueFindsTheStepBelow)
{
    struct Case {
        double seconds;
        int result;
        int index;  // the index afterwards
    };
    // 20 ns lies between 10 ns (index 6) and 25 ns (index 7) and takes the lower one; 1500 s falls
    // to 1000 s. 0.5 ns finds index 2, which is not usable: it is returned, but the index stays at
    // 6. The cases share one rig, so the 6 in the three rows after the first is left over from it
    // and their order matters.
    const Case cases[] = {{2e-8, 6, 6}, {5e-10, 2, 6}, {5e-11, -1, 6}, {2000.0, -1, 6}, {1e-6, 12, 12}, {1500.0, 39, 39}};
    XsystemRig x;
    x.Load();
    for (const Case& c : cases) {
        const size_t first = x.rig.board.WriteCount();
        EXPECT_EQ(x.xsystem.SetTimebaseValue(0, c.seconds), c.result) << c.seconds;
        EXPECT_EQ(x.xsystem.GetTimebaseIndex(0), c.index) << c.seconds;
        // Register 516 is written each time the time base is applied, so its presence shows a
        // re-apply even when the index did not change.
        const bool reapplied = LastValue(x.rig.board.WritesSince(first), 516).has_value();
        EXPECT_EQ(reapplied, c.result >= 0) << c.seconds;
    }
}

TEST(XsystemTimebase, StepsAroundTwentyFiveNanoseconds)
{
    XsystemRig x;
    x.Load();
    x.ApplyIndex(6);
    // 25 ns takes the place of 20 ns in the 1-2-5 sequence.
    const double expected[] = {2.5e-8, 5e-8};
    for (double seconds : expected) {
        x.xsystem.StepTimebase(0, 1);
        EXPECT_EQ(Xsystem::GetTimebaseSeconds(x.xsystem.GetTimebaseIndex(0)), seconds);
    }
}

TEST(XsystemTimebase, ClampsWithPromptZero)
{
    XsystemRig x;
    x.Load();
    x.ApplyIndex(39);
    // Prompt 0 is a real prompt, so an earlier one has to be cleared before the step for the check
    // to mean anything.
    x.rig.prompts.Clear();
    x.xsystem.StepTimebase(0, 1);
    EXPECT_EQ(x.xsystem.GetTimebaseIndex(0), 39);
    EXPECT_EQ(x.rig.prompts.GetId(), 0);
    x.ApplyIndex(3);
    x.rig.prompts.Clear();
    x.xsystem.StepTimebase(0, -1);
    EXPECT_EQ(x.xsystem.GetTimebaseIndex(0), 3);
    EXPECT_EQ(x.rig.prompts.GetId(), 0);
}

TEST(XsystemTimebase, MultiScopeStopsAtTheRestrictedMaximum)
{
    XsystemRig x;
    x.Load();
    x.rig.state.SetMultiScopeOn();
    x.SetState(sf::kSplitScreen, int16_t{1});
    // In this mode the upper end is 25, not the 39 of a single screen.
    x.xsystem.SetTimebaseIndex(1, 25);
    x.rig.prompts.Clear();
    const size_t first = x.rig.board.WriteCount();
    x.xsystem.StepTimebase(1, 1);
    const RegWrites writes = x.rig.board.WritesSince(first);
    EXPECT_EQ(x.xsystem.GetTimebaseIndex(1), 25);
    EXPECT_EQ(x.rig.prompts.GetId(), 0);
    ASSERT_GE(writes.size(), 2u);
    // The refused step still writes to the board, and these two writes must come first.
    EXPECT_EQ(writes[0], RegWrite(2, 1));
    EXPECT_EQ(writes[1], RegWrite(4, 1));
}

TEST(XsystemTimebase, ReferenceSourcesAreNeverReprogrammed)
{
    XsystemRig x;
    x.Load();
    for (int source : {6, 7}) {
        x.SetRecord(source, hf::kTimebaseIndex, int16_t{12});
        const size_t first = x.rig.board.WriteCount();
        // A reference source answers 0 although it neither steps nor writes, while a source out of
        // range gives -1.
        EXPECT_EQ(x.xsystem.StepTimebase(source, 1), 0);
        EXPECT_TRUE(x.rig.board.WritesSince(first).empty());
        EXPECT_EQ(x.xsystem.GetTimebaseIndex(source), 12);
    }
    EXPECT_EQ(x.xsystem.StepTimebase(11, 0), -1);
    EXPECT_EQ(x.xsystem.GetTrigPos(11), -1);
    EXPECT_EQ(x.xsystem.GetWindowPos(11), -1);
}

TEST(XsystemTimebase, BlankStoreLoadsOneMicrosecond)
{
    XsystemRig x;
    x.Load();
    EXPECT_EQ(x.xsystem.GetTimebaseIndex(0), 12);
    EXPECT_EQ(x.xsystem.GetAcqTimebaseIndex(0), 12);
    // The zoom window starts one step faster than the main time base.
    EXPECT_EQ(x.xsystem.GetWindowTimebaseIndex(0), 11);
    EXPECT_EQ(x.xsystem.GetSampleRate(0), 1e9);
}

TEST(XsystemTimebase, StoredIndexAndPositionAreApplied)
{
    XsystemRig x;
    // These numbers are addresses in the parameter store, not FPGA registers, and must be filled
    // before Load reads them.
    x.rig.params.PutU8(42, 19);
    x.rig.params.PutU32(46, 35'000'000 + 200'000);
    x.Load();
    EXPECT_EQ(x.xsystem.GetTimebaseIndex(0), 19);
    EXPECT_EQ(x.xsystem.GetTrigPos(0), 35'200'000);
    // 200,000 samples at 4000 a pixel are 50 pixels right of the centre pixel 350.
    EXPECT_EQ(x.xsystem.GetTrigPx(0), 400);
}

namespace {

class FixedBusTiming final : public BusTriggerTiming {
public:
    uint32_t BusRate(int trigType) const override { return trigType == 12 ? 9600 : 0; }
    uint32_t TimeoutCount() const override { return 100; }
};

}  // namespace

TEST(XsystemTimebase, SerialTriggerTimingFollowsTheSampleRate)
{
    struct Case {
        int16_t trigType;
        std::optional<int64_t> value;
    };
    // 1 us/div samples at 1e9: 1e9 / 9600 samples a bit; SPI's 100 ticks are 400 samples.
    const Case cases[] = {{12, int64_t{FixedPointTiming(static_cast<float>(1e9 / 9600))}},
                          {14, 400},
                          {15, std::nullopt},
                          {0, std::nullopt}};
    for (const Case& c : cases) {
        XsystemRig x;
        FixedBusTiming timing;
        x.resources.busTiming = &timing;
        x.LoadCentred();
        x.SetState(sf::kTrigType, c.trigType);
        const RegWrites writes = x.ApplyIndex(12);
        // The rate becomes samples per bit in fixed point; types 15 and 0 must leave the register
        // pair unwritten, hence the empty optional.
        EXPECT_EQ(LastPair(writes, 300, 302), c.value) << c.trigType;
    }
}
