#pragma once
// The noise filter a settings block can switch on for the screen traces: a unity-gain
// 81-tap windowed-sinc low-pass applied to a frame's deviation from its mean.

#include <cstdint>
#include <span>

// Filters the first 7000 samples of `frame` in place; `scratch` holds at least 7000 bytes.
void LowPassFrame(std::span<uint8_t> frame, std::span<uint8_t> scratch);
