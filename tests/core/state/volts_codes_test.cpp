// Whole codes of a voltage: exact codes back from their volts, and no overflow from a voltage
// that is no real level.

#include <gtest/gtest.h>

#include <limits>

#include "core/state/volts_codes.h"

namespace {

TEST(VoltsCodesTest, WholeCodesComeBackAndNoNumberStaysWithinInt)
{
    struct Case {
        float volts;
        float voltsPerDiv;
        int codes;
    };
    const Case cases[] = {
        {VoltsOfCodes(37.0F, 0.5F), 0.5F, 37},
        {-1.0F, 1.0F, -25},
        {0.03F, 1.0F, 0},  // toward zero
        {std::numeric_limits<float>::quiet_NaN(), 1.0F, 0},
        {std::numeric_limits<float>::infinity(), 1.0F, kMostWholeCodes},
        {-1e30F, 0.001F, -kMostWholeCodes},
        {1.0F, 0.0F, kMostWholeCodes},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WholeCodesOfVolts(c.volts, c.voltsPerDiv), c.codes) << c.volts << " V at " << c.voltsPerDiv;
}

}  // namespace
