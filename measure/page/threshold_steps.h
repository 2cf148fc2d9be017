#pragma once
// Stepping one of the three measurement thresholds within its range, the neighbours pushed
// so that lower < middle < upper stays true.

#include "measure/engine/measure_settings_source.h"

enum class ThresholdLevel { kLower, kMiddle, kUpper };

inline constexpr int kMostThresholdStep = 3;

// Moves `level` by `delta` (clamped to ±3) within its range and pushes the others.
MeasureThresholds StepThreshold(MeasureThresholds thresholds, ThresholdLevel level, int delta);
// Puts `level` at `value` within its range and pushes the others.
MeasureThresholds PlaceThreshold(MeasureThresholds thresholds, ThresholdLevel level, int value);
// Whether stored thresholds lie in their ranges and in order.
bool ThresholdsValid(const MeasureThresholds& thresholds);
