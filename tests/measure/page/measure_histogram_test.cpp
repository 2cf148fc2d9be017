// The histogram's accumulations over a test raster: counts, fading and the time limit.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "measure/page/measure_histogram.h"

namespace {

// Sums a small hit raster into per-row amplitude counts or per-column time counts and checks the
// totals, the fading and the scaled fractions. Each test writes weights through Hit, sets the
// window in the state and runs an accumulator, which reads the raster by pointer and updates the
// state in place. Both accumulators share the running array, so an index means a row in the
// amplitude tests and a column in the time tests. Counts carry over from one pass to the next
// until their decay removes them.
struct RasterFixture {
    std::vector<uint8_t> raster = std::vector<uint8_t>(kRasterBytes, 0);
    std::unique_ptr<HistogramState> state = std::make_unique<HistogramState>();

    HitRaster Raster() const { return HitRaster(raster.data(), kRasterBytes); }
    void Hit(int row, int column, uint8_t weight) { raster[static_cast<size_t>(row * kRasterColumns + column)] = weight; }
};

TEST(MeasureHistogram, AmplitudeCountsRowsInsideTheWindowOnly)
{
    RasterFixture f;
    // These numbers read as first row 120, first column 10, 680 columns and 30 rows, so rows 125
    // and 140 count while column 5 stays outside.
    f.state->window = {120, 10, 680, 30};
    f.Hit(125, 20, 3);
    f.Hit(125, 30, 2);
    f.Hit(130, 5, 9);   // left of the window
    f.Hit(140, 50, 10);
    AccumulateAmplitudeHistogram(*f.state, f.Raster());
    EXPECT_EQ(f.state->running[125], 5);  // 5 - 5 / 200
    EXPECT_EQ(f.state->running[130], 0);
    EXPECT_EQ(f.state->running[140], 10);
    EXPECT_EQ(f.state->maximum, 10);
    // Row 130 stays at 0 yet the minimum is 5, so rows without hits do not pull it down.
    EXPECT_EQ(f.state->minimum, 5);
    EXPECT_FLOAT_EQ(f.state->fractions[140], 1.0f);
    EXPECT_FLOAT_EQ(f.state->fractions[125], 0.5f);
}

TEST(MeasureHistogram, ARowNoLongerHitFadesUntilItIsGone)
{
    RasterFixture f;
    f.state->window = {0, 0, 700, 200};
    f.Hit(50, 0, 255);
    for (int pass = 0; pass < 4; ++pass)
        AccumulateAmplitudeHistogram(*f.state, f.Raster());
    const int32_t peak = f.state->running[50];
    const int32_t lastHit = f.state->lastHit[50];
    EXPECT_GT(peak, 3 * 255);
    f.Hit(50, 0, 0);
    AccumulateAmplitudeHistogram(*f.state, f.Raster());
    EXPECT_EQ(f.state->running[50], peak - lastHit / 200);
    int passes = 1;
    // The pass limit ends the loop if the fading stalls. The last step may overshoot zero, yet the
    // fraction must still be exactly 0.
    while (f.state->running[50] > 0 && passes < 1000) {
        AccumulateAmplitudeHistogram(*f.state, f.Raster());
        ++passes;
    }
    EXPECT_LE(f.state->running[50], 0);
    EXPECT_EQ(f.state->fractions[50], 0.0f);
}

TEST(MeasureHistogram, TimeCountsStopAtTheirLimit)
{
    RasterFixture f;
    f.state->window = {0, 0, 700, 200};
    f.Hit(10, 300, 200);
    // The count starts 5 short of the limit and the hit adds 200, so the sum is capped at the
    // limit before the decay is subtracted.
    f.state->running[300] = kTimeHistogramLimit - 5;
    AccumulateTimeHistogram(*f.state, f.Raster());
    EXPECT_EQ(f.state->lastHit[300], kTimeHistogramLimit);
    EXPECT_EQ(f.state->decay[300], 10736543);
    EXPECT_EQ(f.state->running[300], kTimeHistogramLimit - 10736543);
}

TEST(MeasureHistogram, SmallTimeCountsDoNotFade)
{
    RasterFixture f;
    f.state->window = {0, 0, 700, 200};
    f.Hit(10, 300, 200);
    AccumulateTimeHistogram(*f.state, f.Raster());
    EXPECT_EQ(f.state->running[300], 200);
    EXPECT_EQ(f.state->decay[300], 0);
}

TEST(MeasureHistogram, AnEmptyWindowOnlyResetsTheExtremes)
{
    RasterFixture f;
    f.Hit(10, 10, 5);
    f.state->window = {10, 0, 700, 0};
    f.state->maximum = 7;
    AccumulateAmplitudeHistogram(*f.state, f.Raster());
    EXPECT_EQ(f.state->maximum, 0);
    EXPECT_EQ(f.state->running[10], 0);
    // The same hit at row 10, column 10 now counts under its column.
    f.state->window = {-50, -20, 2000, 900};  // clamped to the raster
    AccumulateTimeHistogram(*f.state, f.Raster());
    EXPECT_EQ(f.state->running[10], 5);
}

}  // namespace
