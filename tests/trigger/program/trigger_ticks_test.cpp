// Trigger times in FPGA ticks.

#include <gtest/gtest.h>

#include <limits>

#include "trigger/page/trigger_items.h"
#include "trigger/program/trigger_ticks.h"

namespace {

// Converts trigger times from seconds to whole FPGA ticks and checks the edges of that conversion.
// SecondsToTicks does the division for a given tick length, and WhenLimitTicks picks the tick by
// trigger type and limits the pair to 32 bits.
TEST(TriggerTicks, SecondsBecomeWholeTicksEvenWhenTheQuotientFallsJustShort)
{
    struct Case {
        double seconds;
        double tick;
        uint64_t ticks;
    };
    // Time that does not fill a tick is dropped: 7 ns / 4 ns is 1.75 and gives 1. Negative times,
    // NaN and infinity give 0, whereas a finite time too long for the count gives the largest
    // 64-bit value.
    const Case cases[] = {
        {1e-6, kPulseTickSeconds, 1000},  // 999.9999999999999 before the guard
        {20e-9, kPulseTickSeconds, 20},
        {1e-6, kTickSeconds, 250},
        {20e-9, kTickSeconds, 5},
        {1e-3, kTickSeconds, 250'000},
        {10.0, kTickSeconds, 2'500'000'000},
        {7e-9, kTickSeconds, 1},  // truncated, not rounded
        {0.0, kTickSeconds, 0},
        {-1e-6, kTickSeconds, 0},
        {std::numeric_limits<double>::quiet_NaN(), kTickSeconds, 0},
        {std::numeric_limits<double>::infinity(), kTickSeconds, 0},
        {1e20, kTickSeconds, std::numeric_limits<uint64_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecondsToTicks(c.seconds, c.tick), c.ticks) << c.seconds << " / " << c.tick;
}

TEST(TriggerTicks, WhenLimitsCountNanosecondsForPulseOnly)
{
    const WhenTicks pulse = WhenLimitTicks(20e-9, 1e-6, trigger_type::kPulse);
    EXPECT_EQ(pulse.lower, 20u);
    EXPECT_EQ(pulse.upper, 1000u);
    // The same times as for pulse, now in 4 ns ticks, so the counts are a quarter: 5 and 250.
    const WhenTicks slope = WhenLimitTicks(20e-9, 1e-6, trigger_type::kSlope);
    EXPECT_EQ(slope.lower, 5u);
    EXPECT_EQ(slope.upper, 250u);
    // Past a 32-bit count the limit stays at its largest count instead of wrapping.
    EXPECT_EQ(WhenLimitTicks(0.0, 10.0, trigger_type::kPulse).upper, std::numeric_limits<uint32_t>::max());
}

}  // namespace
