/*
 * Reduces the vertical settings to a mirror, a scale and an offset once, at construction, so
 * converting each sample code needs only simple arithmetic.
 */
#include "acquisition/traces/trace_transform.h"

#include <algorithm>
#include <cmath>

#include "acquisition/vertical/vertical_tables.h"
#include "core/state/volts_codes.h"

namespace {

constexpr uint16_t kInvertedWhileRunning = 0x100;
constexpr uint16_t kChangedWhileStopped = 0x200;

}  // namespace

InvertMapping InvertMappingOf(uint16_t invertWord, int acqPosition)
{
    if (invertWord == 0)
        return {1, 0};
    const bool lowByteSet = (invertWord & 0xFF) != 0;
    if ((invertWord & kInvertedWhileRunning) != 0) {
        // The mask drops the bit just tested, so only 0x300 matches; 0x301 takes the plain mirror
        // 255 - b.
        if ((invertWord & 0x2FF) == kChangedWhileStopped)
            return {1, 2 * acqPosition - 255};
        return {-1, 255};
    }
    // For 0x201 the code acqPosition + 10 becomes acqPosition - 10, a mirror about the acquired
    // position.
    if ((invertWord & kChangedWhileStopped) != 0)
        return lowByteSet ? InvertMapping{-1, 2 * acqPosition} : InvertMapping{1, 0};
    return {-1, 0};
}

VerticalTransform::VerticalTransform(const VerticalView& view)
    : acqPosition_(view.acqPosition)
{
    const double current = VoltsPerDivAt(view.index);
    scale_ = VoltsPerDivAt(view.acqIndex) / current;
    if (view.vernier) {
        // A zero fine value or ratio in a loaded record would make the scale infinite.
        const double fine = static_cast<double>(view.fineScale) / view.probeRatio;
        // The current volts/div cancels out, leaving acquired over fine: 2 over 0.5 gives 4.
        if (std::isfinite(fine) && fine > 0.0)
            scale_ *= current / fine;
    }
    if (view.invertApplies)
        invert_ = InvertMappingOf(view.invertWord, view.acqPosition);
    const int shown = view.halted ? view.position : view.acqPosition;
    offset_ = shown;
    // The distance from centre counts twice here: 20 above becomes 40 above.
    if (view.acqIndex == kDoubledIndex)
        offset_ += shown - kCentrePosition;
}
