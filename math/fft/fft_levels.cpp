/*
 * Converts magnitudes to vertical screen codes and limits them to the grid.
 */
#include "math/fft/fft_levels.h"

#include <cmath>

float FftLevelScale::ToScreen(float magnitude) const
{
    if (!decibels)
        return position + magnitude * gain;
    // With position 127 and gain 0.4, a product of 0.1 gives 127 - 20 / 0.4 = 77.
    return position + static_cast<float>(20.0 * std::log10(static_cast<double>(magnitude) * voltsPerCode) / gain);
}

float ClampFftLevel(float level)
{
    if (!(level >= kFftLowestLevel))
        return kFftLowestLevel;
    return level > kFftHighestLevel ? kFftHighestLevel : level;
}
