#pragma once
// Moving over a list item's options while skipping the disabled ones, shared by the pop-up
// and the knob list.

#include <algorithm>
#include <cstdint>

#include "framework/tasks/key_arg.h"

// Options 32 and above have no mask bit, so they are never disabled.
inline bool IsOptionDisabled(uint32_t mask, int64_t option)
{
    return option >= 0 && option < 32 && ((mask >> option) & 1u) != 0;
}

// A knob turn moves by its count, a key by one.
inline int32_t StepsOf(KeyArg key)
{
    return (key.flags & 0xFFu) == kKeyFromKnob ? key.count : 1;
}

// Moves `steps` options forward (wrapping modulo the count) or back (below 0 landing on the
// last option), then on in the same direction past disabled options, trying at most `count`.
inline int32_t StepOptionCursor(int32_t cursor, int32_t steps, int32_t count, uint32_t mask)
{
    const int64_t n = std::max(count, 1);
    const bool forward = steps >= 0;
    int64_t c = int64_t{cursor} + steps;
    c = forward ? ((c % n) + n) % n : (c < 0 ? n - 1 : c);
    for (int64_t tries = 0; tries < n && IsOptionDisabled(mask, c); ++tries)
        c = forward ? (c + 1) % n : (c < 1 ? n - 1 : c - 1);
    return static_cast<int32_t>(c);
}
