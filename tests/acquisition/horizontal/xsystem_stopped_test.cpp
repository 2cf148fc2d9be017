#include <gtest/gtest.h>

#include "xsystem_rig.h"

namespace hf = horizontal_field;

namespace {

constexpr int64_t kCentre = 35'000'000;

// A frame acquired at 200 us/div with automatic depth (2.8 M points), now stopped.
class StoppedRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        x.LoadCentred();
        x.ApplyIndex(19);
        x.xsystem.LatchAcqSettings(0);
        x.rig.state.SetRunStatus(0, run_status::kStop);
        x.rig.board.bus.SetRunBit();
    }
    RegWrites Step(int step)
    {
        const size_t first = x.rig.board.WriteCount();
        x.xsystem.StepTimebase(0, step);
        return x.rig.board.WritesSince(first);
    }
    XsystemRig x;
};

}  // namespace

TEST_F(StoppedRecord, FasterTimeBaseReScalesTheHeldRecord)
{
    const RegWrites writes = Step(-1);
    EXPECT_FALSE(LastValue(writes, 0).has_value());
    EXPECT_EQ(LastValue(writes, 128), 1);
    EXPECT_EQ(LastPair(writes, 140, 142), static_cast<uint32_t>(-700'000));
    EXPECT_EQ(LastPair(writes, 132, 134), 32'000);
    EXPECT_EQ(LastValue(writes, 164), 0);
    EXPECT_EQ(LastValue(writes, 166), 699);
    const RegWrites pulse = {{122, 1}, {122, 0}};
    EXPECT_NE(std::search(writes.begin(), writes.end(), pulse.begin(), pulse.end()), writes.end());
    EXPECT_EQ(x.Record(0, hf::kStoppedPointsPerPixel), 2000.0);
    EXPECT_EQ(x.xsystem.GetStartPx(0), 0);
    EXPECT_EQ(x.xsystem.GetEndPx(0), 699);
}

TEST_F(StoppedRecord, FewerPointsThanPixelsStretchByInterpolation)
{
    x.xsystem.SetTimebaseIndex(0, 12);
    x.xsystem.LatchAcqSettings(0);
    x.rig.state.SetRunStatus(0, run_status::kAuto);
    x.ApplyIndex(12);
    x.xsystem.LatchAcqSettings(0);
    x.rig.state.SetRunStatus(0, run_status::kStop);
    Step(-6);  // 10 ns/div over a 1 us/div record: 0.2 points per pixel
    EXPECT_EQ(x.xsystem.GetTimebaseIndex(0), 6);
    EXPECT_EQ(x.Record(0, hf::kInterpFactor), 100.0);
    EXPECT_EQ(x.Record(0, hf::kStoppedInterpFactor), 100.0);
    EXPECT_DOUBLE_EQ(x.Record(0, hf::kStoppedPointsPerPixel), 20.0);
    EXPECT_DOUBLE_EQ(x.Record(0, hf::kInsertFactor), 5.0);
    EXPECT_DOUBLE_EQ(x.Record(0, hf::kScreenSpanPoints), 140.0);
    EXPECT_EQ(x.Record(0, hf::kInterpLowerLimit), kCentre - 70);
}

TEST_F(StoppedRecord, TooFewPointsPerPixelAreRefused)
{
    x.SetRecord(0, hf::kRecordPointsPerPixel, 1.0);  // a record of one point per pixel at 200 us/div
    x.rig.prompts.Clear();
    Step(-16);  // 1 ns/div: 0.000005 points per pixel
    EXPECT_EQ(x.xsystem.GetTimebaseIndex(0), 19);
    EXPECT_EQ(x.rig.prompts.GetId(), 0);
}

TEST_F(StoppedRecord, StoppedWindowCases)
{
    struct Case {
        int index;
        double offset;
        int64_t start;
        int startPx;
        int endPx;
    };
    // 100 us/div shows 1.4 M of the 2.8 M points; 500 us/div shows 7 M.
    const Case cases[] = {
        {18, 0.0, -700'000, 0, 699},           // inside
        {18, -1e-3, -1'400'000, 150, 699},     // begins before the record
        {18, 1e-3, 300'000, 0, 549},           // ends after it
        {18, 3e-3, 0, 700, 700},               // after the record
        {18, -3e-3, 0, 700, 700},              // before the record
        {20, 0.0, -1'400'000, 210, 489},       // wider than the record
    };
    for (const Case& c : cases) {
        x.xsystem.SetTimebaseIndex(0, c.index);
        x.xsystem.SetHorizOffset(0, c.offset);
        int64_t start = 1;
        int startPx = -1;
        int endPx = -1;
        EXPECT_EQ(x.xsystem.ComputeStoppedWindow(0, &start, &startPx, &endPx), 0);
        EXPECT_EQ(start, c.start) << c.index << " " << c.offset;
        EXPECT_EQ(startPx, c.startPx) << c.index << " " << c.offset;
        EXPECT_EQ(endPx, c.endPx) << c.index << " " << c.offset;
    }
}

TEST_F(StoppedRecord, DepthMissingFromTheMapLeavesTheWindowAlone)
{
    x.SetRecord(0, hf::kLatchedDepthKilo, uint32_t{5});
    int64_t start = 11;
    int startPx = 12;
    int endPx = 13;
    x.xsystem.ComputeStoppedWindow(0, &start, &startPx, &endPx);
    EXPECT_EQ(start, 11);
    EXPECT_EQ(startPx, 12);
    EXPECT_EQ(endPx, 13);
}

// A 7K record keeps 10 points a pixel at every time base, however many ADC samples a pixel
// stands for (20 at 1 us/div, 100000 at 5 ms/div): the held record is scaled by its stored
// points, centred on the trigger.
TEST(StoppedFixedDepthRecord, ScalesByTheStoredPointsPerPixel)
{
    struct Case {
        int acquiredIndex;
        int step;
        double pointsPerPixel;
    };
    const Case cases[] = {
        {12, 0, 10.0}, {12, -1, 5.0},  // 1 us/div, then 500 ns/div
        {17, 0, 10.0}, {17, -1, 4.0},  // 50 us/div, then 20 us/div
        {20, 0, 10.0}, {20, -1, 4.0},  // 500 us/div, then 200 us/div
        {23, 0, 10.0}, {23, -1, 4.0},  // 5 ms/div, then 2 ms/div
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.acquiredIndex << " step " << c.step);
        XsystemRig x;
        x.rig.state.SetMemDepth(1);
        x.LoadCentred();
        x.ApplyIndex(c.acquiredIndex);
        x.xsystem.LatchAcqSettings(0);
        x.rig.state.SetRunStatus(0, run_status::kStop);
        x.rig.board.bus.SetRunBit();
        const size_t first = x.rig.board.WriteCount();
        x.xsystem.StepTimebase(0, c.step);
        const RegWrites writes = x.rig.board.WritesSince(first);
        EXPECT_DOUBLE_EQ(x.Record(0, hf::kStoppedPointsPerPixel), c.pointsPerPixel);
        EXPECT_EQ(LastPair(writes, 132, 134), static_cast<int64_t>(c.pointsPerPixel * 16));
        EXPECT_EQ(LastPair(writes, 140, 142), static_cast<uint32_t>(static_cast<int64_t>(-350 * c.pointsPerPixel)));
    }
}
