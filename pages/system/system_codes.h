#pragma once
// The key codes, page events and active-function bits the SYSTEM page's key handler, event
// ring and event slot act on.

#include <cstdint>

namespace system_key {
inline constexpr uint16_t kMenu = 32;
inline constexpr uint16_t kTrigger = 48;
inline constexpr uint16_t kSingle = 51;
inline constexpr uint16_t kPrintScreen = 63;
inline constexpr uint16_t kAuto = 66;
inline constexpr uint16_t kVoltsLeft = 67;
inline constexpr uint16_t kVoltsRight = 68;
inline constexpr uint16_t kVoltsPush = 69;
inline constexpr uint16_t kPositionLeft = 70;
inline constexpr uint16_t kPositionRight = 71;
inline constexpr uint16_t kPositionPush = 72;
inline constexpr uint16_t kPreTrigLeft = 73;
inline constexpr uint16_t kPreTrigRight = 74;
inline constexpr uint16_t kPreTrigPush = 75;
inline constexpr uint16_t kTimebaseLeft = 76;
inline constexpr uint16_t kTimebaseRight = 77;
inline constexpr uint16_t kTimebasePush = 78;
inline constexpr uint16_t kTrigLevelLeft = 80;
inline constexpr uint16_t kTrigLevelRight = 81;
inline constexpr uint16_t kTrigLevelPush = 82;
inline constexpr uint16_t kRunStop = 91;
inline constexpr uint16_t kReadData = 169;
inline constexpr uint16_t kOffsetDac = 177;  // re-applies a channel's offset DAC (temperature)
inline constexpr uint16_t kFreeSlot = 255;
inline constexpr uint16_t kTimebaseScpi = 277;
}  // namespace system_key

// Bits of the active-function mask the key handler looks at.
namespace system_function {
inline constexpr uint64_t kHelpShown = 0x40;
inline constexpr uint64_t kRecording = 0x100;
inline constexpr uint64_t kPassFail = 0x1000;
}  // namespace system_function

// Kinds of the events the page sends and takes.
namespace system_event {
inline constexpr int32_t kKey = 1;
inline constexpr int32_t kItem = 2;
inline constexpr int32_t kRequest = 3;
inline constexpr int32_t kRefresh = 4;
inline constexpr uint16_t kChannelOffsetText = 7;  // kind 2 to a channel page
}  // namespace system_event
