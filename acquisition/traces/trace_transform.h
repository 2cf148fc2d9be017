#pragma once
// How a stored sample code becomes a screen code under the vertical settings of now: the
// frame in memory was taken at the acquired scale and position, the screen shows the current
// ones, and an invert changed while stopped mirrors the frame in software.

#include <algorithm>
#include <cstdint>

#include "core/state/volts_codes.h"

// y = sign x b + base, before the scale and position change.
struct InvertMapping {
    int sign = 1;
    int base = 0;
};

// The mapping that the invert word's high byte asks for, around the acquired position.
InvertMapping InvertMappingOf(uint16_t invertWord, int acqPosition);

// What the vertical record says about a frame and the screen.
struct VerticalView {
    int acqIndex = 12;
    int index = 12;
    int acqPosition = kCentrePosition;
    int position = kCentrePosition;
    uint16_t invertWord = 0;
    // Only CH1, CH2 and the references carry an invert word.
    bool invertApplies = true;
    // CH1/CH2 with the vernier on: the fine volts/div over the probe ratio sets the scale.
    bool vernier = false;
    float fineScale = 1.0f;
    float probeRatio = 1.0f;
    // READY or STOP: the screen follows the current position instead of the acquired one.
    bool halted = false;
};

class VerticalTransform {
public:
    VerticalTransform() = default;
    explicit VerticalTransform(const VerticalView& view);

    // The screen code of a stored code, not yet clamped. The conversion truncates toward zero;
    // the clamp keeps it defined for any scale a record may hold.
    int operator()(int code) const
    {
        const double moved = (invert_.base + invert_.sign * code - acqPosition_) * scale_;
        return static_cast<int>(std::clamp(moved, -kCodeLimit, kCodeLimit)) + offset_;
    }

private:
    // Far outside every screen code, yet safe to convert to int.
    static constexpr double kCodeLimit = 1e6;

    double scale_ = 1.0;
    InvertMapping invert_{};
    int acqPosition_ = kCentrePosition;
    int offset_ = kCentrePosition;
};
