/*
 * Checks how trace segments build up brightness in a grid of level rows and columns. A pass adds
 * its brightness to the cells between a column's two trace entries, caps the sum at 255, then
 * takes 70 off, stopping at 0. A brightness of 100 therefore leaves 30 after one pass.
 */
#include "math/fft/fft_raster.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Row 0 is level 226 and row 199 is level 27; level 227 would be row -1.
size_t Cell(int level, int column) { return static_cast<size_t>((226 - level) * kFftColumns + column); }

TEST(FftRasterTest, ASegmentBrightensItsRowsAndEverythingFades)
{
    FftTrace trace{};
    trace.fill(127.0F);
    trace[10] = 140.0F;
    trace[kFftColumns + 10] = 135.0F;
    FftRaster raster{};
    raster[Cell(200, 300)] = 50;
    PaintFftRaster(trace, {}, raster);
    for (int level = 135; level <= 140; ++level)
        EXPECT_EQ(raster[Cell(level, 10)], 30) << level;
    EXPECT_EQ(raster[Cell(134, 10)], 0);
    EXPECT_EQ(raster[Cell(200, 300)], 0);
    for (int pass = 0; pass < 5; ++pass)
        PaintFftRaster(trace, {127.0F, kFftColumns, 180, false}, raster);
    // The first of these passes gives 30 + 180 - 70 = 140; the second reaches 320, is cut to 255
    // and fades to 185, where it stays.
    EXPECT_EQ(raster[Cell(140, 10)], 185);  // saturated at 255 before the fade
}

TEST(FftRasterTest, ValuesBeyondTheScreenAreClampedAndTheTopLevelHasNoRow)
{
    FftTrace trace{};
    trace.fill(127.0F);
    trace[20] = std::numeric_limits<float>::infinity();
    trace[kFftColumns + 20] = 220.0F;
    trace[30] = std::numeric_limits<float>::quiet_NaN();
    trace[kFftColumns + 30] = -std::numeric_limits<float>::infinity();
    FftRaster raster{};
    PaintFftRaster(trace, {}, raster);
    EXPECT_EQ(raster[Cell(226, 20)], 30);
    EXPECT_EQ(raster[Cell(220, 20)], 30);
    EXPECT_EQ(raster[Cell(219, 20)], 0);
    EXPECT_EQ(raster[Cell(27, 30)], 0);  // both below the bottom: skipped
}

TEST(FftRasterTest, TheZoomWindowScalesUnderALowerTop)
{
    FftTrace trace{};
    trace.fill(127.0F);
    trace[5] = trace[kFftColumns + 5] = 227.0F;  // 97 + 100 x 0.7 = 167: above the top 165
    trace[6] = trace[kFftColumns + 6] = 137.0F;  // 97 + 7
    FftRaster raster{};
    PaintFftRaster(trace, {127.0F, kFftColumns, 100, true}, raster);
    EXPECT_EQ(raster[Cell(104, 6)], 30);
    // A segment above the top is dropped whole, not clamped on to the highest row.
    for (int level = 27; level <= 226; ++level)
        ASSERT_EQ(raster[Cell(level, 5)], 0) << level;
}

}  // namespace
