#pragma once
// The 100-phase, 10-tap polyphase table that upsamples a frame 100 times in Q14 fixed point.
// Output phase p between samples n and n+1 is sum(row[k] x x[n + 1 - k]) / 16384.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

inline constexpr size_t kSincPhases = 100;
inline constexpr size_t kSincTaps = 10;
inline constexpr int32_t kSincUnity = 16384;
inline constexpr int kSincShift = 14;

using SincRow = std::array<int32_t, kSincTaps>;
using SincTable = std::array<SincRow, kSincPhases>;

// Built once on first use; every row sums to 16384 within 1 and row 99 - p is row p reversed.
const SincTable& InterpolationTable();

// The four phases whose coefficients are fixed; the others are computed to blend with them.
inline constexpr std::array<std::pair<size_t, SincRow>, 4> kFixedSincRows{{
    {0, {0, -227, 888, -2056, 3228, 12807, 3112, -2032, 897, -232}},
    {25, {24, 110, 500, -2248, 6555, 11869, 276, -1204, 842, -339}},
    {50, {-214, 528, -275, -1503, 9714, 9610, -1549, -240, 517, -204}},
    {99, {-232, 897, -2032, 3112, 12807, 3228, -2056, 888, -227, 0}},
}};
