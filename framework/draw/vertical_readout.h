#pragma once
// What the screen readouts read of the vertical system. The vertical system implements it;
// the composition root hands it to the drawer. Sources are indices 0..10, taken first.

#include <cstdint>

#include "core/text/unit_scaling.h"

class VerticalReadout {
public:
    virtual ~VerticalReadout() = default;
    // Position code, 127 at the screen centre; 0 for a refused source.
    virtual int GetChPos(int source) const = 0;
    // Offset in volts and as a scaled value; either output may be null. 0, -1 when refused.
    virtual int GetChOffset(int source, float* volts, ScaledValue* scaled) const = 0;
    // Real volts/div as a scaled value; 0, -1 when refused.
    virtual int GetChScaleValue(int source, ScaledValue* out) const = 0;
    // 0 DC, 1 AC, 2 GND.
    virtual int GetChCoupling(int source) const = 0;
    virtual int GetChBwLimit(int source) const = 0;
    virtual int GetChVernier(int source) const = 0;
    // Low byte 1: inverted.
    virtual int GetChInvert(int source) const = 0;
    // Probe code 0..8, 8 the custom ratio.
    virtual int GetChProbe(int source) const = 0;
    virtual float GetChCustomProbe(int source) const = 0;
    // 0 V, 1 A, 2 W, 3 U, 4 dB.
    virtual int GetChUnit(int source) const = 0;
    // The 8 label bytes, not necessarily terminated; null for a refused source.
    virtual const char* GetChLabel(int source) const = 0;
    virtual bool HasChLabel(int source) const = 0;
    // Monotonic millisecond stamp of the last position change.
    virtual int64_t GetPosChangeTime() const = 0;
};
