#pragma once
// The check of a raw ADC capture: a clean capture draws thin traces, a capture with a bad ADC
// clock phase scatters codes over many rows of the same columns.

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kRawFrameRows = 200;
inline constexpr size_t kRawFrameRowBytes = 700;
inline constexpr size_t kRawFrameBytes = kRawFrameRows * kRawFrameRowBytes;

// True when no 32-bit column word 1..173 of a row has trace bits (0x7F7F7F7F) in more than 15
// rows.
bool RawFrameIsClean(std::span<const uint8_t, kRawFrameBytes> frame);
