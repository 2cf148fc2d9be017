/*
 * These tests pin small numeric helpers: decimal rounding, powers of ten and of a thousand, step
 * sizes, a signed remainder and the mapping of an 8-bit code to a row. Each test walks a table of
 * inputs, chosen mostly at the limits where a result changes. The helpers are checked
 * independently and share no state.
 */
#include "core/util/decade_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(RoundToDecimals, RoundsThroughTheDecimalText)
{
    struct Case {
        int decimals;
        double input;
        double expected;
    };
    // Negative decimals act like zero decimals. 1e300 has a very long decimal text and must still
    // come back unchanged.
    const Case cases[] = {
        {3, 2.0004, 2.0},
        {3, 1.23456, 1.235},
        {2, -1.005, -1.0},  // the double below 1.005 rounds down, as printed text does
        {0, 3.7, 4.0},
        {-1, 3.7, 4.0},
        {2, 1e300, 1e300},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToDecimals(c.decimals, c.input), c.expected) << c.decimals << " " << c.input;
    EXPECT_TRUE(std::isinf(RoundToDecimals(3, std::numeric_limits<double>::infinity())));
    // NaN never compares equal to itself, so it cannot go through the table above.
    EXPECT_TRUE(std::isnan(RoundToDecimals(3, std::nan(""))));
}

TEST(DecadeFloor, PowerOfTenAtOrBelow)
{
    struct Case {
        double input;
        double expected;
    };
    // 1e-9 is the lowest result, and it also answers negative and NaN inputs. A value within a
    // tiny distance below one counts as one: 0.9999999995 gives 1.0, but 0.999 gives 0.1.
    const Case cases[] = {
        {1000.0, 1000.0}, {1500.0, 1000.0},    {0.05, 0.01},      {123456.0, 100000.0},
        {0.999, 0.1},     {0.9999999995, 1.0}, {1e-10, 1e-9},     {-5.0, 1e-9},
        {7e-9, 1e-9},     {std::nan(""), 1e-9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecadeFloor(c.input), c.expected) << c.input;
}

// log10 of a value at or just below a decade may land on the wrong side of an integer.
TEST(DecadeFloor, ExactAtEveryDecadeAndJustBelowIt)
{
    const double decades[] = {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1,
                              1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12};
    for (size_t i = 0; i < std::size(decades); ++i) {
        const double decade = decades[i];
        EXPECT_EQ(DecadeFloor(decade), decade) << decade;
        EXPECT_EQ(DecadeFloor(decade * 9.99), decade) << decade;
        // The lowest decade has no smaller one to fall to, and just below one the result is still
        // one, so both are left out.
        if (i > 0 && decade != 1.0) {
            EXPECT_EQ(DecadeFloor(std::nextafter(decade, 0.0)), decades[i - 1]) << decade;
        }
    }
}

TEST(PowerOfTenBelow, TenToTheDivisionsThatStayAboveOne)
{
    struct Case {
        double input;
        int64_t expected;
    };
    // Counts the divisions by ten that leave more than one. 1000 goes to 100 and then 10, but the
    // next would reach exactly 1, so two divisions count and the result is 100. 1e30 stops at
    // 10^18, the largest power of ten that fits int64_t.
    const Case cases[] = {
        {1500.0, 1000}, {1000.0, 100}, {10.5, 10},   {10.0, 1},
        {5.0, 1},       {0.0, 1},      {-5.0, 1},    {1e30, 1'000'000'000'000'000'000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PowerOfTenBelow(c.input), c.expected) << c.input;
}

TEST(StepForValue, BaseStepRoundedUpToAMultipleOfTheStep)
{
    struct Case {
        int64_t value;
        int64_t step;
        int64_t expected;
    };
    // The base step is 10 from 1000, 10,000 from a million and 10,000,000 from a billion. It is
    // then rounded up to a multiple of the given step: for 1500 and 3, 10 becomes 12. Below 1000
    // the given step comes back as it is. A step of zero or less gives 0.
    const Case cases[] = {
        {1500, 3, 12},
        {5, 3, 3},
        {999, 7, 7},
        {1000, 1, 10},
        {1500, 20, 20},
        {999'999, 4, 12},
        {1'000'000, 3, 10'002},
        {999'999'999, 1, 10'000},
        {1'000'000'000, 1, 10'000'000},
        {5, 0, 0},
        {5, -2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StepForValue(c.value, c.step), c.expected) << c.value << " " << c.step;
}

TEST(ThousandDecadeOffset, OffsetFromTheLargestPowerOfThousand)
{
    struct Case {
        int64_t input;
        int64_t expected;
    };
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The result is the input minus the largest power of a thousand not above it, plus one: 5000 -
    // 1000 + 1 = 4001. Zero and negative inputs give 0. For the maximum that power is 10^18, and a
    // search trying the next one would overflow.
    const Case cases[] = {
        {-5, 0},
        {0, 0},
        {1, 1},
        {999, 999},
        {1000, 1},
        {5000, 4001},
        {999'999, 999'000},
        {1'000'000, 1},
        {2'500'000, 1'500'001},
        {kMax, kMax - 1'000'000'000'000'000'000 + 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThousandDecadeOffset(c.input), c.expected) << c.input;
}

TEST(SignedMod64, RemainderTakesTheSignOfTheDividend)
{
    struct Case {
        int64_t a;
        uint64_t b;
        int64_t expected;
    };
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    // A zero divisor returns the dividend. The minimum has the magnitude 2^63, which only the
    // unsigned type can hold: modulo 10 it leaves 8, so the result is -8, and a divisor one larger
    // leaves it whole.
    const Case cases[] = {
        {-7, 3, -1},
        {7, 3, 1},
        {-6, 3, 0},
        {5, 0, 5},
        {-5, 0, -5},
        {kMin, 10, -8},
        {kMin, uint64_t{1} << 63, 0},
        {kMin, (uint64_t{1} << 63) + 1, kMin},
        {-7, static_cast<uint64_t>(-3), -7},  // a negative divisor reads as a huge one
    };
    for (const auto& c : cases)
        EXPECT_EQ(SignedMod64(c.a, c.b), c.expected) << c.a << " % " << c.b;
}

TEST(Span200, CodesInsideTheSpanAndTheirRows)
{
    struct Case {
        uint8_t code;
        bool inSpan;
        uint16_t rowIn0To200;
        uint16_t rowIn50To250;
    };
    // The span covers codes 27 to 227 inclusive, and rows run against the codes: 27 maps to the
    // second limit and 227 to the first. Codes outside are held at the nearer end. Code 28 in 0 to
    // 200 gives 200 - 1 = 199.
    const Case cases[] = {
        {0, false, 200, 250},  {26, false, 200, 250}, {27, true, 200, 250}, {28, true, 199, 249},
        {127, true, 100, 150}, {227, true, 0, 50},    {228, false, 0, 50},  {255, false, 0, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsInSpan200(c.code), c.inSpan) << int{c.code};
        EXPECT_EQ(MapSpan200(c.code, 0, 200), c.rowIn0To200) << int{c.code};
        EXPECT_EQ(MapSpan200(c.code, 50, 250), c.rowIn50To250) << int{c.code};
    }
    EXPECT_EQ(MapSpan200(28, 0, 3), 2);  // 2.985 truncated
    EXPECT_EQ(MapSpan200(227, 510, 1000), 510);  // dividing by 200 first lands on 509.99...
    // With the limits swapped the row rises with the code.
    EXPECT_EQ(MapSpan200(127, 200, 0), 100);
    EXPECT_EQ(MapSpan200(27, 200, 0), 0);
}

}  // namespace
