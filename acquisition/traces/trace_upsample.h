#pragma once
// Upsampling of a frame (through the polyphase table, or linearly) and the search for the
// trigger crossing in an upsampled run.

#include <cstddef>
#include <cstdint>
#include <span>

// The table applied from input sample 9 up to the second-to-last of the first `count` samples:
// 100 points per input step, written in order from the start of `dst`. Stops early where
// `dst` or `src` ends; returns the points written.
size_t UpsampleSinc(std::span<uint8_t> dst, std::span<const uint8_t> src, size_t count);

// `factor` straight-line points per input step for the first `steps` steps, bounded the same
// way; returns the points written.
size_t UpsampleLinear(std::span<uint8_t> dst, std::span<const uint8_t> src, size_t steps, size_t factor);

// No crossing found: where trace placement falls back to.
inline constexpr int kDefaultCrossing = 50;

// From `from` on, a rising (or falling) pass through `level` before `limit`. 0 with the index
// of the last point before the crossing in `out`; -1 and kDefaultCrossing otherwise.
int ScanForCrossing(std::span<const uint8_t> buf, int from, int limit, uint8_t level, bool rising, int& out);
