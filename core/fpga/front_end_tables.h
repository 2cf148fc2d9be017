/*
 * Constant lookup tables, one per channel, with a shared row type so that one index picks the same
 * volts/div step in either. Position is the key, so both tables must keep the same row order.
 * Channel 1's bits lie within 0xE6 and channel 2's within 0xD500, so the two can share one word.
 */
#pragma once
// The analog front end's range bits for each volts/div index. Both words of a row are ORed
// into the front-end word; the channels use indexes 2..16.

#include <array>
#include <cstddef>
#include <cstdint>

struct FrontEndRange {
    char name[12];
    uint32_t bitsA;
    uint32_t bitsB;
};

// An extra row fails to compile, but a missing one leaves a zeroed row at the end.
inline constexpr size_t kFrontEndRangeCount = 19;
using FrontEndRangeTable = std::array<FrontEndRange, kFrontEndRangeCount>;

inline constexpr FrontEndRangeTable kCh1FrontEndRanges = {{
    {"LEV100UV", 0x20, 0},
    {"LEV200UV", 0x20, 0},
    {"LEV500UV", 0x20, 0},
    {"LEV1MV", 0x20, 0},
    {"LEV2MV", 0x20, 0x80},
    {"LEV5MV", 0, 0},
    {"LEV10MV", 0, 0x80},
    {"LEV20MV", 0, 0x40},
    {"LEV50MV", 0, 0xC0},
    {"LEV100MV", 0x4, 0x80},
    {"LEV200MV", 0x4, 0x40},
    {"LEV500MV", 0x4, 0xC0},
    {"LEV1V", 0x2, 0x80},
    {"LEV2V", 0x2, 0x40},
    {"LEV5V", 0x2, 0xC0},
    {"LEV10V", 0x6, 0x80},
    {"LEV20V", 0x6, 0x40},
    {"LEV50V", 0, 0},
    {"LEV100V", 0, 0},
}};

// Index 9 gives 0x1000 | 0x8000 = 0x9000 here and 0x84 for channel 1.
inline constexpr FrontEndRangeTable kCh2FrontEndRanges = {{
    {"LEV100UV", 0, 0},
    {"LEV200UV", 0, 0},
    {"LEV500UV", 0x100, 0},
    {"LEV1MV", 0x100, 0},
    {"LEV2MV", 0x100, 0x8000},
    {"LEV5MV", 0, 0},
    {"LEV10MV", 0, 0x8000},
    {"LEV20MV", 0, 0x4000},
    {"LEV50MV", 0, 0xC000},
    {"LEV100MV", 0x1000, 0x8000},
    {"LEV200MV", 0x1000, 0x4000},
    {"LEV500MV", 0x1000, 0xC000},
    {"LEV1V", 0x400, 0x8000},
    {"LEV2V", 0x400, 0x4000},
    {"LEV5V", 0x400, 0xC000},
    {"LEV10V", 0x1400, 0x8000},
    {"LEV20V", 0x1400, 0x4000},
    {"LEV50V", 0, 0},
    {"LEV100V", 0, 0},
}};
