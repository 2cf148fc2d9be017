// The numbers of the trigger commands: times with units, the two "When" limits, edge counts
// and the limits the menus keep.

#include <gtest/gtest.h>

#include "trigger/page/trigger_items.h"
#include "trigger/page/trigger_scpi_limits.h"
#include "trigger/page/trigger_time_limits.h"

namespace {

// Checks the plain functions that turn command text and stored limits into usable trigger values;
// no instrument is needed. Text is read into seconds, the seconds are cut to whole steps and
// limited, and a limit edit then decides which of the two limits changes and how far the other
// must give way. The step depends on the trigger type, 1 ns for pulse and 4 ns for the other types
// edited here, so the same rule gives different numbers per type.
constexpr double kNs = 1e-9;
// A millionth of a nanosecond: it absorbs floating-point rounding of short times, yet an error of
// one 1 ns step still fails.
constexpr double kTolerance = 1e-15;

TEST(TriggerSecondsTest, ReadsDecimalNumbersWithExactUnits)
{
    struct Case {
        const char* text;
        double seconds;
    };
    // Units are case-sensitive, and an unknown one is dropped, so "10NS" reads as 10 seconds. An
    // unfinished exponent is ignored as well, while text that does not begin as a decimal number
    // gives 0.
    const Case cases[] = {
        {"20ns", 20 * kNs}, {"20 ns", 20 * kNs}, {"1e-6", 1e-6}, {"1.5us", 1.5e-6}, {"3ms", 3e-3},
        {"10NS", 10.0},     {"10 s", 10.0},      {"abc", 0.0},   {"nan", 0.0},      {"inf", 0.0},
        {"0x10", 0.0},      {"-5ns", -5 * kNs},  {".5", 0.5},    {"", 0.0},         {"1e", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ReadTriggerSeconds(c.text), c.seconds, kTolerance) << c.text;
}

TEST(TriggerSecondsTest, QuantisesTowardZeroAndLimitsTheCount)
{
    // 10 / 4 is 2.5 steps, cut to 2, which gives 8 ns.
    EXPECT_NEAR(QuantiseTime(10 * kNs, 4 * kNs, false), 8 * kNs, kTolerance);
    EXPECT_NEAR(QuantiseTime(ReadTriggerSeconds("-5ns"), 4 * kNs, true), 0.0, kTolerance);
    // The count stops at 4294967295, the largest 32-bit value, so with 4 ns steps the time ends
    // near 17.18 s.
    EXPECT_DOUBLE_EQ(QuantiseTime(ReadTriggerSeconds("1e30"), 4 * kNs, false), 4294967295.0 * 4 * kNs);
    // 1e400 is larger than a double can hold and must still end at the highest count.
    EXPECT_DOUBLE_EQ(QuantiseTime(ReadTriggerSeconds("1e400"), 1 * kNs, true), 4294967295.0 * kNs);
    // A thousandth of a step up keeps 20 ns from falling to 19 by rounding.
    EXPECT_NEAR(QuantiseTime(20 * kNs, 1 * kNs, true), 20 * kNs, kTolerance);
}

TEST(TriggerLimitEditTest, FollowsTheQualifierAndTheSelectedLimit)
{
    // accepted tells whether the command is valid in this state, stored whether it changed the
    // limits. The two differ when a range qualifier is active but no limit is selected: the
    // command is accepted and nothing is written.
    struct Case {
        const char* name;
        int type;
        int whenSel;
        uint8_t select;
        WhenLimits stored;
        double t;
        bool accepted;
        bool written;
        WhenLimits expected;
    };
    const Case cases[] = {
        {"pulse lower below the upper", trigger_type::kPulse, 0, kLimitNone, {8 * kNs, 1e-6}, 20 * kNs, true, true,
         {20 * kNs, 1e-6}},
        {"pulse lower meets the upper", trigger_type::kPulse, 0, kLimitNone, {8 * kNs, 20 * kNs}, 20 * kNs, true,
         true, {20 * kNs, 21 * kNs}},
        {"slope upper while greater than", trigger_type::kSlope, 0, kLimitUpper, {8 * kNs, 1e-6}, 5e-6, false,
         false, {8 * kNs, 1e-6}},
        {"in range without a selected limit", trigger_type::kRunt, 2, kLimitNone, {8 * kNs, 1e-6}, 1e-6, true,
         false, {8 * kNs, 1e-6}},
        {"lower at the maximum", trigger_type::kSlope, 0, kLimitLower, {8 * kNs, 20 * kNs}, 1.0, true, true,
         {1.0 - 4 * kNs, 1.0}},
        {"upper at the minimum", trigger_type::kRunt, 1, kLimitUpper, {8 * kNs, 1e-6}, 4 * kNs, true, true,
         {8 * kNs, 12 * kNs}},
        {"upper above the lower", trigger_type::kPulse, 2, kLimitUpper, {8 * kNs, 8 * kNs}, 1e-6, true, true,
         {8 * kNs, 1e-6}},
        {"upper close to the lower", trigger_type::kDelay, 3, kLimitUpper, {100 * kNs, 1e-6}, 102 * kNs, true, true,
         {96 * kNs, 100 * kNs}},
    };
    for (const Case& c : cases) {
        // Qualifier 0 edits the lower limit, 1 the upper, and 2 and 3 the selected one. When they
        // meet, the other limit moves by one step: an upper of 102 ns is cut to 100 ns on the 4 ns
        // grid and pushes a lower of 100 ns down to 96 ns.
        const LimitEdit edit = TrigScpiSetLimitTime(c.stored, c.whenSel, c.select, c.t, ScpiLimitRange(c.type));
        EXPECT_EQ(edit.accepted, c.accepted) << c.name;
        EXPECT_EQ(edit.stored, c.written) << c.name;
        EXPECT_NEAR(edit.limits.lower, c.expected.lower, kTolerance) << c.name;
        EXPECT_NEAR(edit.limits.upper, c.expected.upper, kTolerance) << c.name;
    }
}

TEST(TriggerLimitEditTest, QueriesAnswerTheLimitTheQualifierUses)
{
    // Qualifiers 0 and 1 each use a single limit, so the selection has no say there. It decides
    // only for 2 and 3, where no selection answers with the lower limit.
    EXPECT_FALSE(QueryAnswersUpper(0, kLimitUpper));
    EXPECT_TRUE(QueryAnswersUpper(1, kLimitLower));
    EXPECT_TRUE(QueryAnswersUpper(2, kLimitUpper));
    EXPECT_FALSE(QueryAnswersUpper(3, kLimitNone));
}

TEST(TriggerEdgeCountTest, TakesNineLeadingDigitsIntoItsRange)
{
    EXPECT_EQ(ReadEdgeCount("70000"), 65535);
    EXPECT_EQ(ReadEdgeCount("x"), 1);
    EXPECT_EQ(ReadEdgeCount("12ab"), 12);
    // Leading zeros use up the nine digits: "000000007" is read and the rest is dropped, which
    // gives 7.
    EXPECT_EQ(ReadEdgeCount("000000007000"), 7);
    EXPECT_EQ(ReadEdgeCount("99999999999999999999"), 65535);
}

TEST(WhenLimitsTest, TheUpperLimitStaysAGapAboveTheLower)
{
    const TimeLimits slope = TypeTimeLimits(trigger_type::kSlope, false);
    // The lower limit wins and the upper moves two 4 ns steps above it, from 10 to 28 ns.
    const WhenLimits pushed = KeepLimitsApart({20 * kNs, 10 * kNs}, false, slope);
    EXPECT_NEAR(pushed.lower, 20 * kNs, kTolerance);
    EXPECT_NEAR(pushed.upper, 28 * kNs, kTolerance);
    // At the 1 s maximum there is no room above, so the upper takes the maximum and the lower goes
    // one step below it.
    const WhenLimits atMaximum = KeepLimitsApart({1.0, 20 * kNs}, false, slope);
    EXPECT_NEAR(atMaximum.lower, 1.0 - 4 * kNs, kTolerance);
    EXPECT_NEAR(atMaximum.upper, 1.0, kTolerance);
    const WhenLimits apart = KeepLimitsApart({20 * kNs, 1e-6}, true, TypeTimeLimits(trigger_type::kPulse, false));
    EXPECT_NEAR(apart.upper, 1e-6, kTolerance);
    // Two 1 ns steps for pulse: 20 ns becomes 22 ns, where a command edit leaves a gap of only one
    // step.
    const WhenLimits pulse = KeepLimitsApart({20 * kNs, 20 * kNs}, true, TypeTimeLimits(trigger_type::kPulse, false));
    EXPECT_NEAR(pulse.upper, 22 * kNs, kTolerance);
}

}  // namespace
