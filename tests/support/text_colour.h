#pragma once
// Text is blended onto its layer, so even its fully covered pixels come only within a step of
// the text colour.

#include <cstdint>

inline bool TextColoured(uint32_t pixel, uint32_t colour)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int difference = static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(colour >> shift & 0xFF);
        if (difference < -2 || difference > 2)
            return false;
    }
    return true;
}
