/*
 * Follows the trigger position from steps, stored values and time offsets into the two hardware
 * counters. A position inside the record becomes a pre-trigger count, and one before its start
 * becomes a delay count with the pre-trigger count at 0. Both are in ticks of 4 samples, or 4 ns
 * at 1 GS/s. The upper limit stops the position, whereas the lower one hands over to the delay
 * counter.
 */
#include <gtest/gtest.h>

#include "xsystem_rig.h"

namespace hf = horizontal_field;
namespace sf = state_field;

namespace {

constexpr int64_t kCentre = 35'000'000;
constexpr int kTimebase200us = 19;
// Half the screen, 350 pixels, at 4000 samples a pixel.
constexpr int64_t kLower200us = kCentre - 350 * 4000;
constexpr int64_t kUpper200us = kCentre + 350 * 4000;

struct Counts {
    std::optional<int64_t> pre;
    std::optional<int64_t> delay;
};

// Each count spans a low and a high register; it stays empty unless both were written.
Counts CountsOf(const RegWrites& writes) { return {LastPair(writes, 50, 52), LastPair(writes, 54, 56)}; }

class TrigDelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        x.LoadCentred();
        x.ApplyIndex(kTimebase200us);
    }
    Counts Step(int step)
    {
        const size_t first = x.rig.board.WriteCount();
        x.xsystem.ApplyTrigDelay(0, step);
        return CountsOf(x.rig.board.WritesSince(first));
    }
    XsystemRig x;
};

}  // namespace

TEST_F(TrigDelay, PositionsInsideTheRecordBecomePreTriggerCounts)
{
    struct Case {
        int step;
        int64_t position;
        int64_t pre;
        int trigPx;
    };
    // The cases build on each other: 50 pixels move the trigger 200,000 samples to 400,000 ticks,
    // and -50 brings it back to the centre.
    const Case cases[] = {{0, kCentre, 350'000, 350}, {50, kCentre + 200'000, 400'000, 400}, {-50, kCentre, 350'000, 350}};
    for (const Case& c : cases) {
        const Counts counts = Step(c.step);
        EXPECT_EQ(x.xsystem.GetTrigPos(0), c.position) << c.step;
        EXPECT_EQ(counts.pre, c.pre) << c.step;
        EXPECT_EQ(counts.delay, 0) << c.step;
        EXPECT_EQ(x.xsystem.GetTrigPx(0), c.trigPx) << c.step;
    }
    // Moving the trigger also saves its position, so the store holds the last one.
    EXPECT_EQ(x.rig.params.GetU32(46), static_cast<uint32_t>(kCentre));
}

TEST_F(TrigDelay, ExactlyTheLowerLimitWritesZeroCounts)
{
    x.xsystem.SetTrigPos(0, kLower200us);
    const Counts counts = Step(0);
    EXPECT_EQ(counts.pre, 0);
    EXPECT_EQ(counts.delay, 0);
}

TEST_F(TrigDelay, BeyondTheUpperLimitStopsThereWithPromptFour)
{
    x.rig.prompts.Clear();
    // 400 pixels would be 1,600,000 samples, past the 1,400,000 of the half record. The count then
    // covers the whole record: 2,800,000 / 4 = 700,000.
    const Counts counts = Step(400);
    EXPECT_EQ(x.xsystem.GetTrigPos(0), kUpper200us);
    EXPECT_EQ(counts.pre, 700'000);
    EXPECT_EQ(x.rig.prompts.GetId(), 4);
}

TEST_F(TrigDelay, BeforeTheRecordTheDelayCounterTakesOver)
{
    const Counts counts = Step(-400);
    EXPECT_EQ(x.xsystem.GetTrigPos(0), kCentre - 400 * 4000);
    EXPECT_EQ(counts.pre, 0);
    // (1.6 ms offset - 1.4 ms half record) in 4 ns ticks.
    EXPECT_EQ(counts.delay, 50'000);
    // A trigger left of the centre gives a positive offset: 400 pixels x 4 us.
    EXPECT_DOUBLE_EQ(x.xsystem.GetHorizOffset(0), 1.6e-3);
}

TEST_F(TrigDelay, BeforeTheRecordWhileInterpolating)
{
    x.ApplyIndex(7);
    x.xsystem.ApplyTrigDelay(0, 0);
    const Counts counts = Step(-400);
    // While interpolating, a pixel moves the position by 1, although it stands for half a sample.
    EXPECT_EQ(x.xsystem.GetTrigPos(0), kCentre - 400);
    EXPECT_EQ(counts.pre, 0);
    // (400 pixels x 0.5 ns - 350 half-record pixels x 0.5 ns) = 25 ns: six whole ticks.
    EXPECT_EQ(counts.delay, 6);
}

TEST_F(TrigDelay, ScanSweepPinsTheTriggerToTheRecordStart)
{
    x.ApplyIndex(27);  // auto sweep: scan read-out with the roll byte 0
    x.xsystem.ApplyTrigDelay(0, 30);
    // The step of 30 has no effect: the position is the lower limit of a 7,000,000-point record.
    EXPECT_EQ(x.xsystem.GetTrigPos(0), kCentre - 3'500'000);
}

TEST(XsystemTrigPos, ResetAndRestoreMoveTheTriggerAndClearTheOffset)
{
    XsystemRig x;
    x.LoadCentred();
    x.ApplyIndex(kTimebase200us);
    x.xsystem.ApplyTrigDelay(0, 50);
    x.xsystem.ResetTrigPos(0);
    EXPECT_EQ(x.xsystem.GetTrigPos(0), kCentre);
    EXPECT_EQ(x.xsystem.GetHorizOffset(0), 0.0);
    x.xsystem.RestoreSavedTrigPos(0);
    EXPECT_EQ(x.xsystem.GetTrigPos(0), kLower200us);
    EXPECT_EQ(x.xsystem.ResetTrigPos(-1), -1);
}

TEST(XsystemTrigPos, OffsetGivesThePositionInSamples)
{
    XsystemRig x;
    x.LoadCentred();
    x.ApplyIndex(kTimebase200us);
    x.xsystem.SetHorizOffset(0, -4e-6 * 10);  // ten pixels right
    EXPECT_EQ(x.xsystem.SetTrigPosFromOffset(0), 0);
    // 4 us a pixel at 1 GS/s is 4000 samples, and the negative offset moves the position up.
    EXPECT_EQ(x.xsystem.GetTrigPos(0), kCentre + 10 * 4000);
    EXPECT_EQ(x.xsystem.SetTrigPosFromOffset(3), -1);
}
