#pragma once
// The codes the channel pages act on: active-function bits, prompts, page events, the label
// presets and the label keyboard's cells.

#include <array>
#include <cstdint>
#include <string_view>

#include "pages/system/system_codes.h"

// Time-base mode 1 shows the channels against each other.
inline constexpr int16_t kTimeBaseModeXy = 1;

namespace channel_prompt {
inline constexpr int kXyDisabled = 18;
inline constexpr int kDuringRecording = 23;
inline constexpr int kChannelOff = 75;
inline constexpr int kOverMaxLimit = 76;
inline constexpr int kNoLabelText = 126;
}  // namespace channel_prompt

// Events the pages take (kind, code) and send.
namespace channel_event {
inline constexpr int32_t kItem = system_event::kItem;
inline constexpr int32_t kRequest = system_event::kRequest;
inline constexpr uint16_t kBwLimit = 1;
inline constexpr uint16_t kInvert = 3;
inline constexpr uint16_t kProbeType = 14;
inline constexpr uint16_t kVernierToggle = 2;
inline constexpr uint16_t kOffsetText = system_event::kChannelOffsetText;
// To the Utility page, kind 4 code 4: the channel's coupling changed (pass/fail follows).
inline constexpr int32_t kUtilityRefresh = system_event::kRefresh;
inline constexpr uint16_t kUtilityCoupling = 4;
// To the Math page, kind 2 code 0: a probe changed under a math trace.
inline constexpr uint16_t kMathRescale = 0;
}  // namespace channel_event

// Message 165 reaches the CH2 menu only.
inline constexpr uint16_t kChannelMessage165 = 165;

// The math trace's bit of the source on-mask.
inline constexpr uint16_t kMathOnBit = 0x8;

// The knob code the SYSTEM page applies in READY after a channel change.
inline constexpr int16_t kReadyRefreshKey = 80;

inline constexpr std::string_view kNoLabel = "None";

// Lib presets; preset 0 names the channel itself and 12 is the edited label.
inline constexpr std::array<std::string_view, 12> kLabelPresets{
    "", "ACK", "ADDR", "BIT", "CLK", "CS", "DATA", "IN", "MISO", "MOSI", "RX", "TX"};

// The label keyboard: 36 letter and digit cells, then "_", delete, case and Ok.
inline constexpr std::string_view kKeyboardChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
inline constexpr int kUnderscoreCell = 36;
inline constexpr int kDeleteCell = 37;
inline constexpr int kCaseCell = 38;
inline constexpr int kOkCell = 39;

// Results of the number keyboard.
inline constexpr int32_t kNumMaxKey = 22;
inline constexpr int32_t kNumMinKey = 23;
inline constexpr int32_t kNumDefaultKey = 24;
