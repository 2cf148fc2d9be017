#pragma once
// The most sensitive volts/div setting is acquired at twice its scale and magnified in
// software: each code moves twice as far from the acquired position. Codes pushed off the
// screen stay at the edge of the code range instead of wrapping into spurious ones.

#include <algorithm>
#include <cstdint>
#include <span>

inline uint8_t DoubledCode(uint8_t code, int position)
{
    return static_cast<uint8_t>(std::clamp(position + 2 * (static_cast<int>(code) - position), 0, 255));
}

inline void DoubleAroundPosition(std::span<uint8_t> codes, int position)
{
    for (uint8_t& code : codes)
        code = DoubledCode(code, position);
}
