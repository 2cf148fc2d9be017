#pragma once
// The items the multipurpose knob walks, per trigger type and per decoded bus; each list ends
// with -1, an empty list is -1 alone.

#include <array>
#include <cstdint>
#include <span>

#include "trigger/page/trigger_items.h"

inline constexpr int kDecodeKnobListBase = trigger_type::kCount + 1;  // after the empty 18th entry

// The knob list of a type 0..16 (an empty one for Edge, TimeOut and Pattern), of the empty
// 18th entry, and of the decode buses 0..2 from kDecodeKnobListBase on.
std::span<const int32_t> KnobListItems(size_t index);
