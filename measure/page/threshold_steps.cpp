/*
 * Changes one threshold and pushes its neighbours to keep the strict order. StepThreshold turns a
 * knob step into a target value for PlaceThreshold, and ThresholdsValid tests stored values
 * against the same ranges.
 */
#include "measure/page/threshold_steps.h"

#include <algorithm>

#include "measure/page/measure_items.h"

namespace {

using namespace threshold_range;

}  // namespace

MeasureThresholds StepThreshold(MeasureThresholds t, ThresholdLevel level, int delta)
{
    // A delta of 10 moves the level by 3.
    delta = std::clamp(delta, -kMostThresholdStep, kMostThresholdStep);
    const int current = level == ThresholdLevel::kLower ? t.lower : level == ThresholdLevel::kMiddle ? t.middle : t.upper;
    return PlaceThreshold(t, level, current + delta);
}

MeasureThresholds PlaceThreshold(MeasureThresholds t, ThresholdLevel level, int value)
{
    int lower = t.lower;
    int middle = t.middle;
    int upper = t.upper;
    switch (level) {
    case ThresholdLevel::kLower:
        lower = std::clamp(value, kLowerMin, kLowerMax);
        // The middle is raised before the upper, which builds on it: a lower of 50 turns 50 and 51
        // into 51 and 52. Pushed neighbours are not clamped again, so the ranges must leave room
        // for them.
        middle = std::max(middle, lower + 1);
        upper = std::max(upper, middle + 1);
        break;
    case ThresholdLevel::kMiddle:
        middle = std::clamp(value, kMiddleMin, kMiddleMax);
        upper = std::max(upper, middle + 1);
        lower = std::min(lower, middle - 1);
        break;
    case ThresholdLevel::kUpper:
        upper = std::clamp(value, kUpperMin, kUpperMax);
        // The push runs downwards here, so the middle must be settled before the lower.
        middle = std::min(middle, upper - 1);
        lower = std::min(lower, middle - 1);
        break;
    }
    return {static_cast<uint16_t>(lower), static_cast<uint16_t>(middle), static_cast<uint16_t>(upper)};
}

bool ThresholdsValid(const MeasureThresholds& t)
{
    return t.lower >= kLowerMin && t.lower <= kLowerMax && t.middle >= kMiddleMin && t.middle <= kMiddleMax &&
           t.upper >= kUpperMin && t.upper <= kUpperMax && t.lower < t.middle && t.middle < t.upper;
}
