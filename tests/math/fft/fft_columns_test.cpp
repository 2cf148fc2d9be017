/*
 * Checks how a range of bins becomes screen levels, by building spectra with a few raised bins and
 * reading back known columns. With the default scale a level is 127 plus the bin's value. A trace
 * has two halves: entry x is where the segment of column x begins, and entry kFftColumns + x,
 * where it ends, holds the level of column x + 1.
 */
#include "math/fft/fft_columns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One bit for each of the four detectors. The first test passes 0 instead and still reads the
// positive peak, which the up-sampling fills without its bit.
constexpr uint16_t kAllDetectors = 0xF;

FftLevelScale Volts() { return FftLevelScale{}; }

TEST(FftColumnsTest, FewerBinsThanColumnsAreDrawnAsEightPointsAnInterval)
{
    // 100 bins on 700 columns: p = 700 / 100 + 1 = 8 points, then 800 / 700 points a column.
    std::vector<float> bins(4096, 0.0F);
    bins[1] = 80.0F;
    FftDetectorTraces out;
    BuildFftColumns({bins, 0, 100, kFftColumns}, 0, Volts(), out);
    const FftTrace& peak = out.Of(fft_detector::kPositivePeak);
    EXPECT_FLOAT_EQ(peak[0], 127.0F);
    EXPECT_FLOAT_EQ(peak[4], 127.0F + 40.0F);  // point 4 of interval 0: half way
    EXPECT_FLOAT_EQ(peak[7], 127.0F + 80.0F);  // point 8: bin 1 itself
    EXPECT_FLOAT_EQ(peak[kFftColumns + 6], peak[7]);
}

TEST(FftColumnsTest, EachDetectorReadsItsBinsOfAColumn)
{
    // 1400 bins on 700 columns: k = 2; the peak reads bins s..s+1, the others s..s+2.
    std::vector<float> bins(1400, 0.0F);
    bins[2] = 10.0F;
    bins[3] = 20.0F;
    // The positive peak leaves this bin to column 2, so column 1 peaks at 127 + 20, while the
    // average takes it in: (10 + 20 + 60) / 3 = 30.
    bins[4] = 60.0F;
    FftDetectorTraces out;
    BuildFftColumns({bins, 0, 1400, kFftColumns}, kAllDetectors, Volts(), out);
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kPositivePeak)[1], 147.0F);
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kNegativePeak)[1], 137.0F);
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kAverage)[1], 127.0F + 30.0F);
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kSample)[1], 137.0F);
}

TEST(FftColumnsTest, LevelsStayOnTheScreenAndAZeroInDecibelsIsTheBottom)
{
    std::vector<float> bins(4096, 0.0F);
    bins[100] = 1e6F;
    FftLevelScale decibels;
    decibels.decibels = true;
    decibels.gain = 0.4F;
    decibels.voltsPerCode = 0.04;
    FftDetectorTraces out;
    BuildFftColumns({bins, 0, 4096, kFftColumns}, kAllDetectors, decibels, out);
    for (int detector = 0; detector < 4; ++detector) {
        for (size_t x = 0; x < kFftColumns; ++x) {
            const float level = out.Of(detector)[x];
            // Both comparisons are false for a NaN, so a level that is not a number fails here
            // too.
            ASSERT_TRUE(level >= kFftLowestLevel && level <= kFftHighestLevel) << detector << " " << x;
        }
    }
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kPositivePeak)[0], kFftLowestLevel);
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kPositivePeak)[17], kFftHighestLevel);  // 100 / 5.85
}

TEST(FftColumnsTest, NoBinPastTheSpectrumIsRead)
{
    // Exactly N/2 bins and a span to N/2: the last columns and the up-sampling stop at the
    // last bin (AddressSanitizer sees any read past it).
    std::vector<float> bins(4096, 1.0F);
    bins.back() = 50.0F;
    FftDetectorTraces out;
    BuildFftColumns({bins, 0, 4096, kFftColumns}, kAllDetectors, Volts(), out);
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kPositivePeak)[kFftColumns - 1], 177.0F);
    // Six bins on 700 columns are interpolated, and bin 4095 has no right neighbour to blend with.
    BuildFftColumns({bins, 4090, 4096, kFftColumns}, kAllDetectors, Volts(), out);
    EXPECT_FLOAT_EQ(out.Of(fft_detector::kPositivePeak)[kFftColumns - 1], 177.0F);
}

TEST(FftColumnsTest, TheOverviewCoversTheWholeSpectrum)
{
    std::vector<float> bins(4096, 0.0F);
    bins.front() = 30.0F;
    bins.back() = 40.0F;
    FftTrace overview{};
    BuildFftOverview(bins, Volts(), overview);
    EXPECT_FLOAT_EQ(overview[0], 157.0F);
    // 350 columns share the 4096 bins, about 11.7 each, so column 349 is the last one and takes
    // the last bin.
    EXPECT_FLOAT_EQ(overview[349], 167.0F);
    EXPECT_FLOAT_EQ(overview[1], 127.0F);
    EXPECT_FLOAT_EQ(overview[kFftColumns + 348], 167.0F);
}

}  // namespace
