/*
 * Checks which ring slot an FFT's point count and index lead to, which views of the ring are
 * granted, and which point counts are accepted.
 */
#include "math/fft/magnitude_ring.h"

#include <gtest/gtest.h>

namespace {

TEST(MagnitudeRingTest, SlotsOfTheWaterfallOnlyForCountsThatFitOneSlot)
{
    struct Case {
        int32_t points;
        int32_t index;
        int32_t slot;
    };
    // Index 150 is in range, yet 131072 points give slot 0 because that count no longer fits one
    // slot. Indexes 200 and -1 fall back to 0 as well.
    const Case cases[] = {{8192, 17, 17}, {65536, 199, 199}, {131072, 150, 0}, {1'048'576, 1, 0}, {8192, 200, 0},
                          {8192, -1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MagnitudeSlotFor(c.points, c.index), c.slot) << c.points << " at " << c.index;
}

TEST(MagnitudeRingTest, ViewsNeverLeaveTheRing)
{
    MagnitudeRing ring;
    EXPECT_EQ(ring.Values(199, kMagnitudeSlotValues).size(), kMagnitudeSlotValues);
    // One value past the end of the last slot yields an empty view, not a shortened one.
    EXPECT_TRUE(ring.Values(199, kMagnitudeSlotValues + 1).empty());
    EXPECT_EQ(ring.Values(0, kMaxFftPoints / 2).size(), static_cast<size_t>(kMaxFftPoints / 2));
    EXPECT_TRUE(ring.Values(200, 1).empty());
    EXPECT_TRUE(ring.Values(-1, 1).empty());
}

TEST(MagnitudeRingTest, PointCounts)
{
    for (int32_t points : {8192, 16384, 65536, 1'048'576})
        EXPECT_TRUE(IsFftPointCount(points)) << points;
    for (int32_t points : {0, 4096, 12000, 2'097'152, -8192})
        EXPECT_FALSE(IsFftPointCount(points)) << points;
}

}  // namespace
