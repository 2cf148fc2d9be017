#pragma once
// The Display page's stored items: their parameter ids, ranges and factory values, shared by
// the menu block, the page's defaults and its checks of loaded values.

#include <array>
#include <cstdint>

#include "pages/display/display_page.h"

namespace display_param {
inline constexpr uint16_t kType = 212;
inline constexpr uint16_t kGraticule = 213;
inline constexpr uint16_t kGridBright = 215;
inline constexpr uint16_t kWaveBright = 216;
inline constexpr uint16_t kPersist = 217;
inline constexpr uint16_t kColor = 218;
inline constexpr uint16_t kColorInvert = 219;
inline constexpr uint16_t kMenuTims = 269;
inline constexpr uint16_t kBackLight = 273;
inline constexpr uint16_t kTransparent = 335;
}  // namespace display_param

// Menu timeout codes: 5 s, 10 s, 20 s, never.
inline constexpr int32_t kMenuTimsNever = 3;

struct DisplayItemRange {
    int32_t itemId;
    bool isList;  // a list refuses a loaded value past its options; a number is clamped
    int32_t min;
    int32_t max;  // for a list, its option count - 1
    int32_t byDefault;
};

inline constexpr std::array<DisplayItemRange, 10> kDisplayRanges{{
    {display_item::kType, true, 0, 1, 0},
    {display_item::kGraticule, true, 0, 3, 0},
    {display_item::kGridBright, false, kBrightnessMin, kBrightnessMax, 50},
    {display_item::kWaveBright, false, kBrightnessMin, kBrightnessMax, 50},
    {display_item::kBackLight, false, kBacklightMin, kBacklightMax, 50},
    {display_item::kPersist, true, 0, 11, 0},
    {display_item::kColor, true, 0, 1, 0},
    {display_item::kColorInvert, true, 0, 1, 0},
    {display_item::kMenuTims, true, 0, kMenuTimsNever, kMenuTimsNever},
    {display_item::kTransparent, true, 0, 1, 1},
}};
