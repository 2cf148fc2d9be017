/*
 * Checks the table of ten-tap interpolation rows and the upsampling that applies it to 8-bit
 * samples. The table tests compare known rows, then test mirror symmetry, row sums and smoothness
 * over all phases. The upsampling tests use flat, ramp and edge inputs whose results can be worked
 * out by hand. Output comes in blocks of 100 points per sample step, and the first block belongs
 * to sample 9, because ten taps need earlier samples.
 */
#include "acquisition/traces/sinc_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "acquisition/traces/trace_upsample.h"

namespace {

TEST(SincTable, KeepsTheFourFixedRowsExactly)
{
    const SincTable& table = InterpolationTable();
    EXPECT_EQ(table[0], (SincRow{0, -227, 888, -2056, 3228, 12807, 3112, -2032, 897, -232}));
    EXPECT_EQ(table[25], (SincRow{24, 110, 500, -2248, 6555, 11869, 276, -1204, 842, -339}));
    EXPECT_EQ(table[50], (SincRow{-214, 528, -275, -1503, 9714, 9610, -1549, -240, 517, -204}));
    EXPECT_EQ(table[99], (SincRow{-232, 897, -2032, 3112, 12807, 3228, -2056, 888, -227, 0}));
}

TEST(SincTable, RowNinetyNineLessPIsRowPReversed)
{
    const SincTable& table = InterpolationTable();
    // Phase 0 pairs with 99 and phase 50 with 49, so an error in one half of the table shows
    // against the other.
    for (size_t p = 0; p < kSincPhases; ++p) {
        SincRow reversed = table[kSincPhases - 1 - p];
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(table[p], reversed) << "phase " << p;
    }
}

TEST(SincTable, EveryRowSumsToUnityWithinOne)
{
    // Rounded taps need the tolerance: row 0 adds up to 16385 and row 50 to 16384.
    for (const SincRow& row : InterpolationTable())
        EXPECT_NEAR(std::accumulate(row.begin(), row.end(), 0), kSincUnity, 1);
}

// The computed rows continue the fixed ones: neighbouring phases differ by a few percent of
// unity per tap, never by a jump.
TEST(SincTable, NeighbouringPhasesChangeSmoothly)
{
    const SincTable& table = InterpolationTable();
    for (size_t p = 1; p < kSincPhases; ++p)
        for (size_t k = 0; k < kSincTaps; ++k)
            EXPECT_LE(std::abs(table[p][k] - table[p - 1][k]), 400) << "phase " << p << " tap " << k;
}

TEST(UpsampleSinc, MakesHundredPointsPerStepFromSampleNine)
{
    std::vector<uint8_t> src(50, 90);
    std::vector<uint8_t> dst(6000, 7);
    // Fifty samples less ten give 40 steps, or 4000 points. The filler 7 shows that nothing is
    // written beyond them.
    EXPECT_EQ(UpsampleSinc(dst, src, src.size()), 4000u);
    EXPECT_TRUE(std::all_of(dst.begin(), dst.begin() + 4000, [](uint8_t v) { return v == 90; }));
    EXPECT_EQ(dst[4000], 7);
}

TEST(UpsampleSinc, FollowsARampBetweenSamplesFourAndThreeBack)
{
    std::vector<uint8_t> src(40);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(40 + 4 * i);
    std::vector<uint8_t> dst(3000);
    const size_t made = UpsampleSinc(dst, src, src.size());
    for (size_t at = 0; at < made; ++at) {
        // Point 0 lies on sample 5 and should read about 60. Dividing by 99 puts phase 99 exactly
        // on the next sample, where the following step begins.
        const double position = static_cast<double>(at / 100 + 9) - 4.0 + static_cast<double>(at % 100) / 99.0;
        EXPECT_NEAR(dst[at], 40 + 4 * position, 2.0) << "point " << at;
    }
}

// The ringing of a full-scale edge clamps at the ends of the code range instead of wrapping
// around to the other end.
TEST(UpsampleSinc, ClampsTheRingingOfAFullScaleEdge)
{
    std::vector<uint8_t> src(30, 0);
    std::fill(src.begin() + 15, src.end(), 255);
    std::vector<uint8_t> dst(2000);
    const size_t made = UpsampleSinc(dst, src, src.size());
    for (size_t at = 0; at < made; ++at) {
        const double position = static_cast<double>(at / 100 + 9) - 4.0 + static_cast<double>(at % 100) / 99.0;
        // The edge lies between samples 14 and 15, so positions 13 to 16 are left out. A wrapped
        // -5 would read 251 and fail the lower bound.
        if (position < 13.0) {
            EXPECT_LT(dst[at], 40) << "point " << at;
        } else if (position > 16.0) {
            EXPECT_GT(dst[at], 215) << "point " << at;
        }
    }
}

TEST(UpsampleSinc, StopsWhereTheDestinationEnds)
{
    std::vector<uint8_t> src(60, 100);
    std::vector<uint8_t> dst(250);
    // Only whole steps are made, so the last 50 bytes of room stay unused.
    EXPECT_EQ(UpsampleSinc(dst, src, src.size()), 200u);
}

}  // namespace
