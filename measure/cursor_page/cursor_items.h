#pragma once
// The Cursor page's menu: item indexes, option counts and the parameters it stores.

#include <cstdint>

namespace cursor_item {
// Page 0 and 1, "CURSOR-YT".
inline constexpr int32_t kEnable = 0x00;
inline constexpr int32_t kSource = 0x01;
inline constexpr int32_t kTime = 0x02;  // the three type buttons follow in type order
inline constexpr int32_t kVoltage = 0x03;
inline constexpr int32_t kScreen = 0x04;
inline constexpr int32_t kHoriUnit = 0x05;
inline constexpr int32_t kNext = 0x06;
inline constexpr int32_t kMode = 0x07;
inline constexpr int32_t kBack = 0x0D;
// Page 2, "CURSOR-XY".
inline constexpr int32_t kEnableXy = 0x0E;
inline constexpr int32_t kTypeXy = 0x0F;
inline constexpr int32_t kModeXy = 0x10;
inline constexpr int32_t kSourceXy = 0x11;
inline constexpr int32_t kHoriUnitXy = 0x12;
inline constexpr int32_t kXySpare = 0x14;
// Page 3, "CURSOR-YT-MS".
inline constexpr int32_t kMsEnable = 0x15;
inline constexpr int32_t kMsSource = 0x16;
inline constexpr int32_t kMsTime = 0x17;
inline constexpr int32_t kMsVoltage = 0x18;
inline constexpr int32_t kMsScreen = 0x19;
inline constexpr int32_t kMsMode = 0x1A;
inline constexpr int32_t kMsSpare = 0x1B;
}  // namespace cursor_item

namespace cursor_menu_page {
inline constexpr int kYt = 0;
inline constexpr int kYt2 = 1;
inline constexpr int kXy = 2;
inline constexpr int kMultiScope = 3;
inline constexpr int kLast = kMultiScope;
}  // namespace cursor_menu_page

namespace cursor_options {
inline constexpr uint32_t kOnOff = 2;
inline constexpr uint32_t kSource = 5;  // CH1, CH2, MATH, REFA, REFB
inline constexpr uint32_t kUnit = 2;    // seconds, hertz
inline constexpr uint32_t kMode = 2;    // independent, track
inline constexpr uint32_t kTypeXy = 2;  // time, amplitude
inline constexpr uint32_t kSourceXy = 2;
inline constexpr uint32_t kMsSource = 2;
inline constexpr uint32_t kAllSources = (1u << kSource) - 1;
}  // namespace cursor_options

// Keys the page's items take: the type buttons' soft keys in type order, and "Source"'s.
namespace cursor_key {
inline constexpr uint16_t kFirstType = 35;
inline constexpr uint16_t kLastType = 37;
inline constexpr uint16_t kSource = 34;
}  // namespace cursor_key

namespace cursor_prompt {
inline constexpr int32_t kFft = 100;
inline constexpr int32_t kFftSplit = 102;
inline constexpr int32_t kScopeSource = 169;
}  // namespace cursor_prompt

namespace cursor_param {
inline constexpr uint16_t kEnable = 0x140;
inline constexpr uint16_t kSourceSelection = 0x141;
inline constexpr uint16_t kYtType = 0x143;
inline constexpr uint16_t kSpare = 0x144;
inline constexpr uint16_t kEnableXy = 0x145;
inline constexpr uint16_t kTypeXy = 0x146;
inline constexpr uint16_t kModeXy = 0x147;
inline constexpr uint16_t kSourceXy = 0x148;
inline constexpr uint16_t kHoriUnitXy = 0x149;
inline constexpr uint16_t kMsType = 0x14C;
}  // namespace cursor_param

// A stored cursor type outside TIME, VOLTAGE and SCREEN loads as TIME.
inline int StoredCursorType(uint8_t stored) { return stored <= 2 ? stored : 0; }
