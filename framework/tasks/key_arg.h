#pragma once
// A key as pages and menu handlers receive it.

#include <cstdint>

// Low byte of `flags` is 1 when the key came from a knob (its fine step).
inline constexpr uint32_t kKeyFromKnob = 1;

struct KeyArg {
    uint16_t code = 0;
    uint16_t count = 0;  // knob acceleration; 1 for a plain press
    uint32_t flags = 0;
};
