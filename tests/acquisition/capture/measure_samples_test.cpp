/*
 * Checks how a held frame is turned into samples for measurements, and how the running average
 * weighs frames. The fixture fills a raw and an upsampled buffer with repeating ramps, so an
 * output value tells where it was read. Each case describes the frame in a view, and the delivered
 * count and single samples are then compared.
 */
#include "acquisition/capture/measure_samples.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

class MeasureSamplesTest : public ::testing::Test {
protected:
    // The ramps repeat after 251 and 253 values, so beyond the first 251 samples the two buffers
    // differ at the same index. The output has room for 8000, more than a frame.
    MeasureSamplesTest() : frame(kSampleBufBytes, 0), upsample(kUpsampleBufBytes, 0), out(8000, 0)
    {
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint8_t>(i % 251);
        for (size_t i = 0; i < upsample.size(); ++i)
            upsample[i] = static_cast<uint8_t>(i % 253);
    }

    // `len` is the caller's room and may not exceed 8000. By default the transform changes
    // nothing.
    int Measure(const MeasureView& view, size_t len, int32_t upsampleCount = 7000, const VerticalTransform& y = {})
    {
        return MeasureSamples({frame, upsample, upsampleCount}, view, y, std::span(out).first(len));
    }

    static MeasureView Held()
    {
        MeasureView view;
        view.holdsFrame = true;
        return view;
    }
    static MeasureView Interpolated(double insertFactor)
    {
        MeasureView view = Held();
        view.interpolated = true;
        view.insertFactor = insertFactor;
        return view;
    }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> upsample;
    std::vector<uint16_t> out;
};

TEST_F(MeasureSamplesTest, DeliversNothingWithoutAFrame)
{
    EXPECT_EQ(Measure(MeasureView{}, 7000), 0);
}

TEST_F(MeasureSamplesTest, HandsOutTheFrameInOrderAsCodesOfNow)
{
    // The halted view moves codes by 120 - 100 = 20.
    const VerticalTransform y(VerticalView{.acqPosition = 100, .position = 120, .halted = true});
    ASSERT_EQ(Measure(Held(), 7000, 0, y), 7000);
    EXPECT_EQ(out[0], 20);
    EXPECT_EQ(out[100], 120);
    EXPECT_EQ(out[240], 255);  // 240 + 20, clamped
    EXPECT_EQ(out[6999], 6999 % 251 + 20);
}

TEST_F(MeasureSamplesTest, NeverHandsOutMoreThanTheFrame)
{
    EXPECT_EQ(Measure(Held(), 8000), 7000);
    EXPECT_EQ(Measure(Held(), 300), 300);
}

TEST_F(MeasureSamplesTest, TheRollDisplayReadsCyclicallyFromTheRollIndex)
{
    MeasureView view = Held();
    // Reading starts at 6990, so ten samples reach the end of the frame and the eleventh, out[10],
    // is frame[0].
    view.sweep = {.runStatus = run_status::kScan, .rollIndex = 6990};
    ASSERT_EQ(Measure(view, 7000), 7000);
    EXPECT_EQ(out[0], 6990 % 251);
    EXPECT_EQ(out[9], 6999 % 251);
    EXPECT_EQ(out[10], 0);
}

TEST_F(MeasureSamplesTest, AScanSweepHandsOutItsPoints)
{
    MeasureView view = Held();
    // A sweep still under way has only 1234 points. The smaller of that and the caller's room is
    // delivered.
    view.sweep = {.rollMode = 1, .independent = true, .scanCount = 1234};
    EXPECT_EQ(Measure(view, 7000), 1234);
    EXPECT_EQ(Measure(view, 1000), 1000);
}

// The step through the upsampled points is the smallest one that divides the points per
// column and lets the count fit the caller's room.
TEST_F(MeasureSamplesTest, InterpolatedFramesAreTakenAtAStepThatDividesTheColumn)
{
    struct Case {
        double insertFactor;
        size_t len;
        int delivered;
        size_t step;
    };
    // Points per column are 100 / insertFactor, times 700 columns. At factor 4 that is 17500
    // points. Room for 5000 needs a step of at least 3.5, and the smallest divisor of 25 from
    // there on is 5, which gives 3500.
    const Case cases[] = {
        {10.0, 7000, 7000, 1},  // 10 points a column, all fit
        {10.0, 1000, 700, 10},  // 875 would need a step of 8, which does not divide 10
        {4.0, 5000, 3500, 5},   // 25 points a column
        {10.0, 3500, 3500, 2},
    };
    for (const Case& c : cases) {
        // The upsampled count is set to the whole buffer, so only the step and the room limit the
        // result.
        ASSERT_EQ(Measure(Interpolated(c.insertFactor), c.len, static_cast<int32_t>(kUpsampleBufBytes)), c.delivered)
            << c.insertFactor << " " << c.len;
        EXPECT_EQ(out[1], upsample[c.step] ) << c.insertFactor << " " << c.len;
        EXPECT_EQ(out[static_cast<size_t>(c.delivered) - 1], upsample[(static_cast<size_t>(c.delivered) - 1) * c.step]);
    }
}

TEST_F(MeasureSamplesTest, StopsAtTheUpsampledCount)
{
    EXPECT_EQ(Measure(Interpolated(10.0), 7000, 2500), 2500);
    // Room for 1000 forces a step of 10. Points 0, 10 and so on up to 2500 lie below 2505, which
    // makes 251.
    EXPECT_EQ(Measure(Interpolated(10.0), 1000, 2505), 251);
}

TEST_F(MeasureSamplesTest, RefusesARecordWithoutAUsableStep)
{
    testing::internal::CaptureStdout();
    // A factor of 200 leaves half a point a column, which comes to 0 whole points, so no step
    // exists.
    EXPECT_EQ(Measure(Interpolated(200.0), 7000), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : SoftGap = 0\n");
    // 700 x 3 points have no divisor near 1: 2100 / t must divide 3.
    testing::internal::CaptureStdout();
    // Room for 500 needs a step above 4, but 3 has no divisor larger than itself.
    EXPECT_EQ(Measure(Interpolated(100.0 / 3.0), 500), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error : templen = 1\n");
}

TEST(RunningAverage, StartsFromTheFirstFrameAndWeighsLaterOnes)
{
    std::array<float, kAverageValues> history{};
    std::array<float, kAverageValues> in{};
    std::array<float, kAverageValues> out{};
    in.fill(8.0f);
    out.fill(-1.0f);
    // The first frame fills the history over its full length and leaves the output untouched, as
    // the -1 shows.
    RunningAverage(history, in, out, 1, 4);
    EXPECT_EQ(history[1399], 8.0f);
    EXPECT_EQ(out[0], -1.0f);

    in.fill(16.0f);
    RunningAverage(history, in, out, 2, 4);  // m = 2
    // (8 + 16) / 2 = 12. The output's second half repeats the first.
    EXPECT_EQ(history[0], 12.0f);
    EXPECT_EQ(out[0], 12.0f);
    EXPECT_EQ(out[700], 12.0f);
    EXPECT_EQ(history[700], 8.0f);  // the second half of the history is not averaged

    in.fill(0.0f);
    // Count 9 is capped at 4, so the old 12 weighs three quarters: (12 x 3 + 0) / 4 = 9.
    RunningAverage(history, in, out, 9, 4);  // m = 4
    EXPECT_EQ(out[699], 9.0f);
    EXPECT_EQ(out[1399], 9.0f);
}

TEST(RunningAverage, AZeroCountTakesTheNewFrameInsteadOfDividingByZero)
{
    std::array<float, kAverageValues> history{};
    std::array<float, kAverageValues> in{};
    std::array<float, kAverageValues> out{};
    history.fill(50.0f);
    in.fill(10.0f);
    // With a count of 0 the old 50 has no influence on the output.
    RunningAverage(history, in, out, 0, 4);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_FALSE(std::isnan(history[0]));
}

}  // namespace
