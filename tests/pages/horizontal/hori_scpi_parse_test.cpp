// The horizontal commands' number readers and the holdoff's tick count.

#include "pages/horizontal/hori_scpi_parse.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "pages/horizontal/hori_page.h"

namespace {

TEST(HoriScpiParse, SecondsTakeTheirUnitByDivision)
{
    struct Case {
        std::string text;
        std::optional<double> seconds;
    };
    // The comparison is exact, so the expected values are written as the same divisions: 20 * 1e-6
    // need not be the same double as 20 / 1e6. An unknown unit such as V is ignored, while 65
    // digits are too long to be read.
    const Case cases[] = {
        {"20u", 20 / 1e6},      {"20us", 20 / 1e6},    {"50ns", 50 / 1e9},   {"1.5ms", 1.5 / 1e3},
        {"0.0000002", 2e-7},    {"-0.0000002", -2e-7}, {"  10", 10.0},       {"3V", 3.0},
        {"abc", std::nullopt},  {"", std::nullopt},    {"inf", std::nullopt}, {"nan", std::nullopt},
        {"1e999", std::nullopt}, {std::string(65, '1'), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSeconds(c.text), c.seconds) << c.text;
}

TEST(HoriScpiParse, AScaleSelectsTheStepItLiesIn)
{
    struct Case {
        double seconds;
        std::optional<int> step;
    };
    // A value between two steps takes the lower one, so 1.5 us gives step 12 just like 1 us.
    // Outside the table there is no step.
    const Case cases[] = {
        {20 / 1e6, 16}, {1e-6, 12}, {1.5e-6, 12}, {0.1, 27}, {1e-10, 0}, {5e-11, std::nullopt},
        {1000, 39},     {2000, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimebaseStepOf(c.seconds), c.step) << c.seconds;
}

// Fractions are cut towards zero. The limits must be applied before the conversion, since
// converting a double that does not fit an integer is undefined.
TEST(HoriScpiParse, WindowStepsStayInsideASigned16BitCount)
{
    EXPECT_EQ(ClampedWindowSteps(12.9), 12);
    EXPECT_EQ(ClampedWindowSteps(-12.9), -12);
    EXPECT_EQ(ClampedWindowSteps(1e12), 32767);
    EXPECT_EQ(ClampedWindowSteps(-1e12), -32768);
    EXPECT_EQ(ClampedWindowSteps(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(HoriHoldoff, TicksAreRoundedFourNanosecondCountsUpToTenSeconds)
{
    struct Case {
        double seconds;
        uint32_t ticks;
    };
    // 80 ns / 4 ns = 20 ticks. Ten seconds give 2,500,000,000, which fits only an unsigned 32-bit
    // count.
    const Case cases[] = {
        {8e-8, 20}, {1e-7, 25}, {1.0, 250'000'000}, {10.0, 2'500'000'000u}, {20.0, 2'500'000'000u}, {-1.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoldoffTicks(c.seconds), c.ticks) << c.seconds;
}

}  // namespace
