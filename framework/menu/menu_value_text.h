#pragma once
// How the soft-key column reads an item's flags: its kind, its marks and the format of its
// value.

#include <cstdint>

namespace menu_value_flag {

inline constexpr uint64_t kButton = 0x1;
inline constexpr uint64_t kValue = 0x2;
inline constexpr uint64_t kNumericBit = 0x10;
inline constexpr uint64_t kBoundTextBits = 0x1000 | uint64_t{1} << 37;
inline constexpr uint64_t kTextBits = 0x3000;
inline constexpr uint64_t kListMarkBit = uint64_t{1} << 22;
inline constexpr uint64_t kBackSlot = 0x2000000;
inline constexpr uint64_t kNoMark = uint64_t{1} << 28;
inline constexpr uint64_t kListBit = uint64_t{1} << 29;

// Value formats in the order they are tried.
inline constexpr uint64_t kPercent = 0x10000;
inline constexpr uint64_t kDecimal = 0x4000;
inline constexpr uint64_t kHex = 0x8000;
inline constexpr uint64_t kTime = 0x20000;
inline constexpr uint64_t kStepRecord = uint64_t{1} << 36;
inline constexpr uint64_t kRatio = 0x100000;
inline constexpr uint64_t kVolts = 0x40000;
inline constexpr uint64_t kTimes = 0x80000;
inline constexpr uint64_t kDecibel = 0x200000;

constexpr bool IsList(uint64_t flags) { return (flags & kListBit) != 0 && (flags & kNumericBit) == 0; }
constexpr bool IsNumeric(uint64_t flags)
{
    return (flags & kListBit) != 0 && (flags & kNumericBit) != 0 && (flags & kTextBits) == 0;
}
constexpr bool ShowsBoundText(uint64_t flags) { return (flags & kBoundTextBits) != 0; }
constexpr uint32_t ListMarkPicture(uint64_t flags)
{
    return (flags & kTextBits) != 0 && (flags & kListMarkBit) != 0 ? 132 : 100;
}
// The step record decides the text when no earlier format applies.
constexpr bool IsStepValue(uint64_t flags)
{
    return (flags & kStepRecord) != 0 && (flags & (kPercent | kDecimal | kHex | kTime)) == 0;
}

}  // namespace menu_value_flag
