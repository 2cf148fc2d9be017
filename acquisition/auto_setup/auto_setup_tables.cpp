/*
 * Turns a measured signal into set-up choices by walking ascending limit tables to the first entry
 * that still covers the value, with a separate index for values past the last limit.
 */
#include "acquisition/auto_setup/auto_setup_tables.h"

#include <cmath>

namespace auto_setup {

int16_t ScaleIndexFor(double voltsPerDiv)
{
    // Narrowed because 0.01f lies just below the double 0.01, which would otherwise skip index 6
    // and get 7.
    const auto wanted = static_cast<float>(voltsPerDiv);
    for (const ScaleStep& step : kScaleLadder)
        if (wanted <= step.upTo)
            return step.index;
    return kScaleAboveLadder;
}

int16_t TimebaseIndexFor(double hz, bool measured)
{
    if (!measured)
        return kTimebaseWithoutFrequency;
    // Dropping the fraction keeps 20.9 Hz within the 20 Hz limit, index 25; 21 Hz gets 24.
    const double whole = std::trunc(hz);
    for (const TimebaseStep& step : kTimebaseByFrequency)
        if (whole <= static_cast<double>(step.upToHz))
            return step.index;
    return kTimebaseAboveTable;
}

TraceLayout TraceLayoutFor(int shownCount, bool multiScope, bool split)
{
    if (multiScope)
        return split ? kOneTrace : kFourTraces;
    return shownCount <= 1 ? kOneTrace : kTwoTraces;
}

uint32_t SettleUsFor(double hz) { return hz >= kFastSettleFromHz ? kFastSettleUs : kSlowSettleUs; }

}  // namespace auto_setup
