/*
 * These tests pin how a number is split into a mantissa and a unit code, and how that pair is
 * turned back into a number, a fixed-point count or a text. The split functions write both parts
 * into a ScaledValue, and the prefix tables give the multiplier that belongs to a code. Three of
 * the splits round the mantissa to single precision while the byte and femto-to-peta splits keep
 * double precision, so each group has its own comparison helper. A round trip through split and
 * table ties the two halves together.
 */
#include "core/text/unit_scaling.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    double input;
    double value;
    uint16_t code;
};

using Split = std::function<void(ScaledValue&, double)>;

// The cast rounds to float and the return widens it again, so the expected number carries the same
// rounding error as the result and can be compared exactly.
double SinglePrecision(double v) { return static_cast<float>(v); }

// The float-rounded families must give exactly the rounded mantissa.
void ExpectSingleSplits(const Split& split, const std::vector<SplitCase>& cases)
{
    for (const auto& c : cases) {
        // The start values match no expected result, so a split that leaves either field unwritten
        // fails.
        ScaledValue out{123.0, 999};
        split(out, c.input);
        EXPECT_EQ(out.value, SinglePrecision(c.value)) << "input " << c.input;
        EXPECT_EQ(out.code, c.code) << "input " << c.input;
    }
}

// Far tighter than float precision, so a float-rounded mantissa fails.
void ExpectDoubleSplits(const Split& split, const std::vector<SplitCase>& cases)
{
    for (const auto& c : cases) {
        ScaledValue out{123.0, 999};
        split(out, c.input);
        // The tolerance is relative, so an expected zero must be met exactly. Float rounding can
        // be off by about 6e-8 of the value, far outside 1e-13.
        EXPECT_NEAR(out.value, c.value, std::fabs(c.value) * 1e-13) << "input " << c.input;
        EXPECT_EQ(out.code, c.code) << "input " << c.input;
    }
}

TEST(ScaleMicroToMega, SplitsInStepsOfThousandBetweenTheLimits)
{
    using namespace micro_mega_code;
    // Zero takes the smallest prefix, and the sign stays on the mantissa. An input a hair below
    // one still counts as one: 0.9999995 keeps no prefix, while 0.999999 becomes 999.999 milli.
    // That leniency does not repeat at the lower steps, as 0.0009999995 becomes 999.9995 micro.
    // Past either end the mantissa leaves the usual range: 5e9 is 5000 mega and 1e-9 is 0.001
    // micro.
    ExpectSingleSplits(ScaleMicroToMega, {
                                             {0.0, 0.0, kMicro},
                                             {-0.0005, -500.0, kMicro},
                                             {-0.5, -500.0, kMilli},
                                             {0.9999995, 0.9999995, kNone},
                                             {0.999999, 999.999, kMilli},
                                             {1.0, 1.0, kNone},
                                             {123.456789, 123.456789, kNone},
                                             {999.999, 999.999, kNone},
                                             {1000.0, 1.0, kKilo},
                                             {-2.5e6, -2.5, kMega},
                                             {5e9, 5000.0, kMega},
                                             {1e-9, 0.001, kMicro},
                                             {0.0009999995, 999.9995, kMicro},
                                         });
}

TEST(ScaleTimeUnit, StepsDownBelowOneSecondOnly)
{
    using namespace time_code;
    // Zero stays in seconds, and nothing goes above seconds, so 5000 is unchanged. Unlike the
    // micro-to-mega split there is no leniency just below one: 0.9999995 becomes 999.9995 milli.
    // Below a picosecond the mantissa simply shrinks.
    ExpectSingleSplits(ScaleTimeUnit, {
                                          {0.0, 0.0, kSeconds},
                                          {2.5e-9, 2.5, kNano},
                                          {5000.0, 5000.0, kSeconds},
                                          {1.0, 1.0, kSeconds},
                                          {-0.002, -2.0, kMilli},
                                          {0.9999995, 999.9995, kMilli},
                                          {3.3e-6, 3.3, kMicro},
                                          {1.234567891e-10, 123.4567891, kPico},
                                          {1e-15, 0.001, kPico},
                                      });
}

TEST(ScaleFreqUnit, ChoosesThePrefixByFixedThresholds)
{
    using namespace freq_code;
    // A negative input gives a zero mantissa with no prefix, so its sign and size are lost. A
    // threshold belongs to the larger prefix: 1000 is already 1 kilo.
    ExpectSingleSplits(ScaleFreqUnit, {
                                          {-3.0, 0.0, kNone},
                                          {0.0, 0.0, kNone},
                                          {999.0, 999.0, kNone},
                                          {1000.0, 1.0, kKilo},
                                          {123456.789, 123.456789, kKilo},
                                          {1e6, 1.0, kMega},
                                          {2.5e6, 2.5, kMega},
                                          {1e9, 1.0, kGiga},
                                          {3e12, 3000.0, kGiga},
                                      });
}

TEST(ScaleByteUnit, DividesBy1024AtMostThreeTimes)
{
    using namespace byte_code;
    // Negative counts become zero bytes. After three divisions the mantissa may pass 1024, as with
    // 2048 giga. The row with 1025.123456789 is the one whose mantissa does not fit a float, so it
    // shows that double precision is kept.
    ExpectDoubleSplits(ScaleByteUnit, {
                                          {-1.0, 0.0, kBytes},
                                          {1023.0, 1023.0, kBytes},
                                          {1024.0, 1.0, kKilo},
                                          {1025.123456789, 1025.123456789 / 1024.0, kKilo},
                                          {3.0 * 1024 * 1024, 3.0, kMega},
                                          {5.0 * 1024 * 1024 * 1024, 5.0, kGiga},
                                          {2048.0 * 1024 * 1024 * 1024, 2048.0, kGiga},
                                      });
}

TEST(ScaleFemtoToPeta, KeepsDoublePrecisionAndStopsAtTheEnds)
{
    using namespace si_code;
    // Zero takes the lowest prefix here too, and the leniency just below one is the same as in the
    // micro-to-mega split. The ends hold 0.001 femto and 2000 peta.
    ExpectDoubleSplits(ScaleFemtoToPeta, {
                                             {0.0, 0.0, kFemto},
                                             {1.0, 1.0, kNone},
                                             {0.9999995, 0.9999995, kNone},
                                             {0.999999, 999.999, kMilli},
                                             {-0.0025, -2.5, kMilli},
                                             {0.0009999995, 999.9995, kMicro},
                                             {123.456789e-12, 123.456789, kPico},
                                             {1e-18, 0.001, kFemto},
                                             {1500.0, 1.5, kKilo},
                                             {-7.25e13, -72.5, kTera},
                                             {2e18, 2000.0, kPeta},
                                         });
}

TEST(UnitPrefixScale, TablesIndexedByPrefixForEveryUnitKind)
{
    struct Case {
        int index;
        double five;
        double eleven;
    };
    // The shorter table runs from 1e-6 at index 0 to 1e6 at index 4, the longer from 1e-15 to 1e15
    // at index 10, so the same index means different prefixes: 2 is 1.0 in one and 1e-9 in the
    // other. An index outside the table gives 0.0.
    const Case cases[] = {
        {-1, 0.0, 0.0},  {0, 1e-6, 1e-15}, {1, 1e-3, 1e-12}, {2, 1.0, 1e-9},  {4, 1e6, 1e-3},
        {5, 0.0, 1.0},   {10, 0.0, 1e15},  {11, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        // The result must be the same for each kind tried.
        for (int kind = 0; kind <= 4; ++kind) {
            EXPECT_EQ(UnitPrefixScale(kind, c.index), c.five) << kind << "/" << c.index;
            EXPECT_EQ(UnitPrefixScale11(kind, c.index), c.eleven) << kind << "/" << c.index;
        }
    }
}

TEST(UnitPrefixScale, DownAndUpTables)
{
    struct Case {
        int index;
        double down;
        double up;
    };
    // The down table has one row more than the up table, so index 4 is 1e-12 down but already
    // outside, and therefore 0.0, up.
    const Case cases[] = {
        {-1, 0.0, 0.0}, {0, 1.0, 1.0}, {1, 1e-3, 1e3}, {3, 1e-9, 1e9}, {4, 1e-12, 0.0}, {5, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownPrefixScale(c.index), c.down) << c.index;
        EXPECT_EQ(UpPrefixScale(c.index), c.up) << c.index;
    }
}

// Readouts rebuild a value as mantissa x multiplier: each split and its table must agree.
TEST(UnitPrefixScale, MultiplierTimesMantissaGivesTheSplitValueBack)
{
    const double values[] = {3.7e-14, 4.2e-7, 0.0123, 12.0, 4.5e5, 8.8e13};
    for (const double v : values) {
        ScaledValue s;
        ScaleFemtoToPeta(s, v);
        // This split keeps double precision, so the product may be off by only 1e-12 of the value.
        EXPECT_NEAR(s.value * UnitPrefixScale11(0, s.code), v, v * 1e-12) << v;
        ScaleMicroToMega(s, v * 1e-3);
        // The value under test is v * 1e-3, so a tolerance of v * 1e-9 is one millionth of it,
        // which leaves room for the float-rounded mantissa.
        EXPECT_NEAR(s.value * UnitPrefixScale(0, s.code), v * 1e-3, v * 1e-9) << v;
        ScaleTimeUnit(s, v * 1e-3);
        // The low byte of a time or frequency code is the row in its table; the whole code is not
        // an index.
        EXPECT_NEAR(s.value * DownPrefixScale(s.code & 0xFF), v * 1e-3, v * 1e-9) << v;
        ScaleFreqUnit(s, v);
        EXPECT_NEAR(s.value * UpPrefixScale(s.code & 0xFF), v, v * 1e-6) << v;
    }
}

TEST(ScaledToFixed64, TimeCodesGivePicosecondsTruncatedAndSaturated)
{
    struct Case {
        ScaledValue scaled;
        int64_t expected;
    };
    constexpr auto kMax = std::numeric_limits<int64_t>::max();
    constexpr auto kMin = std::numeric_limits<int64_t>::min();
    // The mantissa is multiplied up to picoseconds and cut toward zero: 2.5 nano is 2500, and -1.9
    // pico is -1. An unknown code or NaN gives 0. 1e10 seconds would be 1e22, beyond the 64-bit
    // range, so it saturates. 2^63 is the tightest case: it is one above the maximum, yet the
    // maximum itself rounds to it when converted to double.
    const Case cases[] = {
        {{2.5, time_code::kNano}, 2'500},
        {{1.5, time_code::kSeconds}, 1'500'000'000'000},
        {{-3.0, time_code::kMilli}, -3'000'000'000},
        {{7.0, time_code::kPico}, 7},
        {{1.9, time_code::kPico}, 1},
        {{-1.9, time_code::kPico}, -1},
        {{1.0, time_code::kPico + 1}, 0},
        {{1e10, time_code::kSeconds}, kMax},
        {{0x1p63, time_code::kPico}, kMax},
        {{-1e10, time_code::kSeconds}, kMin},
        {{std::nan(""), time_code::kSeconds}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaledToFixed64(c.scaled), c.expected) << c.scaled.value << " " << c.scaled.code;
}

TEST(FormatWithSiPrefix, OneDecimalAndThePrefixOfTheRangeHoldingTheValue)
{
    struct Case {
        double input;
        const char* expected;
    };
    // Zero, negative and NaN inputs give an empty text, as does 2e15 above the top row. Values
    // below the lowest row are still printed, as 1e-16 gives "0.1f".
    const Case cases[] = {
        {0.0025, "2.5m"},
        {5.0, "5.0"},
        {-5.0, ""},
        {0.0, ""},
        {std::nan(""), ""},
        {1e-3, "1.0m"},
        {std::nextafter(1e-3, 0.0), "1.0m"},  // counts as the milli row, not "1000.0u"
        {999.0, "999.0"},
        {1500.0, "1.5k"},
        {4.7e-12, "4.7p"},
        {1e-16, "0.1f"},
        {1e15, "1.0P"},
        {2e15, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatWithSiPrefix(c.input), c.expected) << c.input;
}

}  // namespace
