// Stepping the thresholds: ranges, the ±3 limit and the pushed neighbours.

#include <gtest/gtest.h>

#include "measure/page/threshold_steps.h"

namespace {

// Steps one threshold at a time and checks the resulting three levels, then checks which stored
// sets are accepted. A step is cut to 3 in either direction, the levels stay within 5 to 95, and
// neighbours are pushed when they would meet.
TEST(ThresholdSteps, EachStepStaysInRangeAndKeepsTheOrder)
{
    struct Case {
        MeasureThresholds start;
        ThresholdLevel level;
        int delta;
        MeasureThresholds expected;
    };
    // In the first case the lower level goes from 90 to 93, which pushes the middle from 92 to 94
    // and the upper from 94 to 95.
    const Case cases[] = {
        {{90, 92, 94}, ThresholdLevel::kLower, 3, {93, 94, 95}},
        {{10, 50, 90}, ThresholdLevel::kLower, 8, {13, 50, 90}},
        {{10, 50, 90}, ThresholdLevel::kLower, -8, {7, 50, 90}},
        {{5, 50, 90}, ThresholdLevel::kLower, -1, {5, 50, 90}},
        {{10, 50, 90}, ThresholdLevel::kUpper, 8, {10, 50, 93}},
        {{5, 6, 8}, ThresholdLevel::kUpper, -3, {5, 6, 7}},
        {{10, 11, 12}, ThresholdLevel::kMiddle, -3, {7, 8, 12}},
        {{10, 50, 51}, ThresholdLevel::kMiddle, 2, {10, 52, 53}},
    };
    for (const Case& c : cases) {
        const MeasureThresholds t = StepThreshold(c.start, c.level, c.delta);
        EXPECT_EQ(t.lower, c.expected.lower);
        EXPECT_EQ(t.middle, c.expected.middle);
        EXPECT_EQ(t.upper, c.expected.upper);
        EXPECT_TRUE(ThresholdsValid(t));
    }
}

TEST(ThresholdSteps, StoredThresholdsMustBeInRangeAndInOrder)
{
    EXPECT_TRUE(ThresholdsValid({10, 50, 90}));
    EXPECT_FALSE(ThresholdsValid({4, 50, 90}));
    EXPECT_FALSE(ThresholdsValid({10, 50, 96}));
    // Equal levels are refused too, since each must be strictly above the one before.
    EXPECT_FALSE(ThresholdsValid({50, 50, 90}));
    EXPECT_FALSE(ThresholdsValid({10, 90, 60}));
}

}  // namespace
