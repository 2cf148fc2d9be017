#pragma once
// The Measure page's settings that the engine reads. The page implements it; the composition
// root binds it.

#include <cstdint>

#include "measure/engine/measure_vocabulary.h"

// Percentages of the amplitude.
struct MeasureThresholds {
    uint16_t lower = 0;
    uint16_t middle = 0;
    uint16_t upper = 0;
};

class MeasureSettingsSource {
public:
    virtual ~MeasureSettingsSource() = default;
    virtual MeasureThresholds GetThresholds(ChannelIndex channel) const = 0;
    // The "Window" item: measure between the cursor columns.
    virtual bool GetWindowOn() const = 0;
    // The page's copy of the time-base mode: 0 YT, else XY.
    virtual int GetXyMode() const = 0;
};
