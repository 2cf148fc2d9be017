/*
 * Pins down the lookups and small calculations behind the time base: splitting a decimation into
 * prescaler and rest, samples and pixel rates per index, and the depth and mode codes. The
 * functions are called directly, without a rig, so no case depends on another. Inputs outside a
 * table give 0 here, not an error.
 */
#include "acquisition/horizontal/horizontal_tables.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace horizontal;

TEST(HorizontalTables, PrescalerTakesFiveThenFourThenTwo)
{
    struct Case {
        int64_t count;
        uint16_t code;
        int prescaler;
        int64_t remaining;
    };
    // 200 divides by 5, 4 and 2, and 5 wins: 5 x 40. One factor is taken at a time, so 25 still
    // leaves 5.
    const Case cases[] = {{25, 8, 5, 5}, {12, 4, 4, 3}, {6, 2, 2, 3}, {7, 1, 1, 7}, {1, 1, 1, 1}, {200, 8, 5, 40}};
    for (const Case& c : cases) {
        const PrescaleSplit split = SplitDecimation(c.count);
        EXPECT_EQ(split.code, c.code) << c.count;
        EXPECT_EQ(split.prescaler, c.prescaler) << c.count;
        EXPECT_EQ(split.remaining, c.remaining) << c.count;
    }
}

TEST(HorizontalTables, EveryDecimatingTimebaseHasWholeAdcSamplesPerPixel)
{
    EXPECT_EQ(AdcSamplesPerPixel(10), 4.0);  // 200 ns/div
    EXPECT_EQ(PixelRate(10), 2.5e8);
    // Index 7 has half a sample per pixel, so whole numbers start at 8.
    for (int index = 8; index <= kLastUsableIndex; ++index) {
        const double samples = AdcSamplesPerPixel(index);
        EXPECT_EQ(samples, std::trunc(samples)) << index;
        EXPECT_EQ(PixelRate(index) * samples, kAdcRate) << index;
    }
    EXPECT_DOUBLE_EQ(AdcSamplesPerPixel(3), 0.02);
    EXPECT_EQ(AdcSamplesPerPixel(7), 0.5);
}

TEST(HorizontalTables, TimebaseSecondsOnlyForUsableIndices)
{
    EXPECT_EQ(TimebaseSeconds(2), 0.0);
    EXPECT_EQ(TimebaseSeconds(3), 1e-9);
    EXPECT_EQ(TimebaseSeconds(7), 2.5e-8);
    EXPECT_EQ(TimebaseSeconds(39), 1000.0);
    EXPECT_EQ(TimebaseSeconds(40), 0.0);
    EXPECT_EQ(TimebaseSeconds(-1), 0.0);
}

TEST(HorizontalTables, DepthMapKnowsOnlyItsKeys)
{
    // Key 1 stands for 700 points, not 1000.
    EXPECT_EQ(DepthKiloToPoints(1), 700);
    EXPECT_EQ(DepthKiloToPoints(2800), 2'800'000);
    EXPECT_EQ(DepthKiloToPoints(56000), 56'000'000);
    EXPECT_EQ(DepthKiloToPoints(70000), 0);
    EXPECT_EQ(DepthKiloToPoints(5), 0);
}

TEST(HorizontalTables, AcquisitionModeCodes)
{
    EXPECT_EQ(AcqModeCode(0), 0);
    EXPECT_EQ(AcqModeCode(1), 1);
    EXPECT_EQ(AcqModeCode(2), 2);
    EXPECT_EQ(AcqModeCode(3), 4);
    EXPECT_EQ(AcqModeCode(4), 0);
}

TEST(HorizontalTables, WholeDecimationRaisesUntilTheSamplesDivide)
{
    EXPECT_EQ(WholeDecimation(1e6, 25.0), 25);
    EXPECT_EQ(WholeDecimation(30.0, 4.2), 5);  // 4 leaves a remainder, 5 divides
    EXPECT_EQ(WholeDecimation(7.0, 2.3), 7);   // a prime ends the search at itself
    // 2.857 is cut to 2, not rounded to 3, before the search starts.
    EXPECT_EQ(WholeDecimation(2e7, 2.857), 2);
}
