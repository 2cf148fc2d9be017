#pragma once
// The colours of the instrument's artwork: a dark UI with the channel colours of the traces.

#include <cstdint>

namespace style {

inline constexpr uint32_t kBar = 0x0B0E13;        // status bars, fields
inline constexpr uint32_t kPanel = 0x141922;      // panels and boxes
inline constexpr uint32_t kPanelRaised = 0x1E2532;
inline constexpr uint32_t kButton = 0x262E3A;
inline constexpr uint32_t kButtonDim = 0x181C23;
inline constexpr uint32_t kEdge = 0x2C3442;
inline constexpr uint32_t kEdgeLight = 0x465166;
inline constexpr uint32_t kInk = 0xE6E6E6;
inline constexpr uint32_t kInkDim = 0x8A93A3;
inline constexpr uint32_t kInkDark = 0x101318;
inline constexpr uint32_t kAccent = 0x3399FF;
inline constexpr uint32_t kAccentDark = 0x1C4F86;

inline constexpr uint32_t kCh1 = 0xFFCC00;
inline constexpr uint32_t kCh2 = 0x00CCCC;
inline constexpr uint32_t kMath = 0xFF0000;
inline constexpr uint32_t kRefA = 0xB0B000;
inline constexpr uint32_t kRefB = 0x00A4A4;
inline constexpr uint32_t kTriggerMark = 0xFF8A14;

inline constexpr uint32_t kGood = 0x2EBD59;
inline constexpr uint32_t kWarn = 0xF0A030;
inline constexpr uint32_t kBad = 0xE5484D;

}  // namespace style
