/*
 * Converts times in seconds to whole tick counts, first in 64 bits and then, for the "When"
 * limits, clamped to 32.
 */
#include "trigger/program/trigger_ticks.h"

#include <cmath>
#include <limits>

#include "trigger/page/trigger_items.h"

namespace {

constexpr double kRoundingGuard = 0.001;

uint32_t ToU32(uint64_t ticks)
{
    // Clamps because a plain cast would wrap: 20 s at 4 ns is 5,000,000,000 ticks, which becomes
    // 4,294,967,295.
    return ticks > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(ticks);
}

}  // namespace

uint64_t SecondsToTicks(double seconds, double tickSeconds)
{
    const double ticks = std::trunc(seconds / tickSeconds + kRoundingGuard);
    // Tested before the cast, since converting NaN or a negative count to unsigned is undefined.
    // Infinity also gives 0, not the maximum.
    if (!std::isfinite(ticks) || ticks <= 0.0)
        return 0;
    // 2^64 as a double; anything from there on would not convert.
    constexpr double kPastRange = 18446744073709551616.0;
    return ticks >= kPastRange ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(ticks);
}

WhenTicks WhenLimitTicks(double lowerSeconds, double upperSeconds, int type)
{
    const double tick = type == trigger_type::kPulse ? kPulseTickSeconds : kTickSeconds;
    return {ToU32(SecondsToTicks(lowerSeconds, tick)), ToU32(SecondsToTicks(upperSeconds, tick))};
}
