/*
 * Checks the three ways of choosing peaks from a trace, using a flat floor with a few raised
 * columns. A search fills list and count with the peaks its mode selects, and markers with the
 * ones to be marked, so the tests look at both.
 */
#include "math/fft/fft_peaks.h"

#include <gtest/gtest.h>

namespace {

FftTrace Flat(float level = 30.0F)
{
    FftTrace trace{};
    trace.fill(level);
    return trace;
}

TEST(FftPeaksTest, AutoPeaksStandAtLeastFourColumnsApart)
{
    struct Case {
        int16_t second;
        int16_t expected;  // column of the second marker
    };
    // A second equal peak 3 columns away is passed over for the next highest column.
    for (const Case c : {Case{103, 200}, Case{104, 104}}) {
        FftTrace trace = Flat();
        // 103 is 3 columns from the first peak and loses to the lower 200; 104 is 4 columns away
        // and is kept.
        trace[100] = trace[c.second] = 150.0F;
        trace[200] = 100.0F;
        FftPeaks peaks;
        FindFftPeaks(trace, {fft_marker::kAuto, 2, 0.0F, kFftColumns, 4096}, peaks);
        ASSERT_EQ(peaks.count, 2);
        EXPECT_EQ(peaks.list[0].column, 100);
        EXPECT_EQ(peaks.list[1].column, c.expected) << c.second;
    }
}

TEST(FftPeaksTest, ThresholdWithNothingAboveFindsNothing)
{
    FftPeaks peaks;
    // A count left from an earlier search must be reset even when no column qualifies.
    peaks.count = 7;
    FindFftPeaks(Flat(), {fft_marker::kThreshold, 5, 100.0F, kFftColumns, 4096}, peaks);
    EXPECT_EQ(peaks.count, 0);
    EXPECT_TRUE(peaks.markers.empty());
}

TEST(FftPeaksTest, ThresholdMergesColumnsWithinThree)
{
    FftTrace trace = Flat();
    trace[300] = 120.0F;
    trace[302] = 140.0F;  // replaces 300
    // Eight columns from 302, so it starts a peak of its own.
    trace[310] = 110.0F;
    FftPeaks peaks;
    FindFftPeaks(trace, {fft_marker::kThreshold, 5, 100.0F, kFftColumns, 4096}, peaks);
    ASSERT_EQ(peaks.count, 2);
    EXPECT_EQ(peaks.list[0].column, 302);
    EXPECT_EQ(peaks.list[1].column, 310);
    for (const FftPeak& marker : peaks.markers)
        EXPECT_GT(marker.level, 100.0F);
}

TEST(FftPeaksTest, ManualTakesFiftyAndMarkersAreLocalPeaksHighestFirst)
{
    FftTrace trace = Flat();
    trace[50] = 60.0F;
    trace[400] = 90.0F;
    trace[kFftColumns - 1] = 200.0F;  // the last entry has no right neighbour
    FftPeaks peaks;
    FindFftPeaks(trace, {fft_marker::kManual, 1, 0.0F, kFftColumns, 4096}, peaks);
    // The requested count of 1 has no effect in this mode.
    EXPECT_EQ(peaks.count, fft_marker::kMaxPoints);
    ASSERT_EQ(peaks.markers.size(), 2u);
    EXPECT_EQ(peaks.markers[0].column, 400);
    EXPECT_EQ(peaks.markers[1].column, 50);
}

}  // namespace
