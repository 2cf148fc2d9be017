/*
 * Gives the range and step of a trigger type's times and pushes the upper limit up when it is not
 * more than the gap above the lower.
 */
#include "trigger/page/trigger_time_limits.h"

#include "trigger/page/trigger_items.h"

namespace {

constexpr double kNs = 1e-9;

}  // namespace

TimeLimits TypeTimeLimits(int type, bool hold)
{
    switch (type) {
    case trigger_type::kPulse:
        return {1 * kNs, 4.0, 1 * kNs};
    case trigger_type::kSlope:
        return {4 * kNs, 1.0, 4 * kNs};
    case trigger_type::kSetupHold:
        return hold ? TimeLimits{8 * kNs, 10.0, 4 * kNs} : TimeLimits{2 * kNs, 4.0, 4 * kNs};
    default:
        return {4 * kNs, 10.0, 4 * kNs};
    }
}

WhenLimits KeepLimitsApart(WhenLimits limits, bool pulse, const TimeLimits& range)
{
    const double gap = pulse ? 2 * kNs : 8 * kNs;
    if (limits.upper > limits.lower + gap)
        return limits;
    limits.upper = limits.lower + gap;
    // With a 1 s maximum and a lower limit of 1 s, the upper stops at 1 s and the lower drops one
    // step below it, so the distance here is a step and not the gap.
    if (limits.upper >= range.maximum) {
        limits.upper = range.maximum;
        limits.lower = range.maximum - range.step;
    }
    return limits;
}
