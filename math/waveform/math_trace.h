#pragma once
// A screen trace as the math routines read and write it: 700 columns of two points, byte x and
// byte 700 + x, each a vertical code (25 a division, 0 = no point).

#include <cstddef>
#include <cstdint>
#include <span>

#include "acquisition/capture/dso_buffers.h"

inline constexpr uint8_t kNoPoint = 0;
// The codes the screen shows.
inline constexpr int kLowestVisibleCode = 27;
inline constexpr int kHighestVisibleCode = 227;

using TraceView = std::span<const uint8_t, kTraceBytes>;
using TraceOut = std::span<uint8_t, kTraceBytes>;
