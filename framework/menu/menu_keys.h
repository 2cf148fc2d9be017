#pragma once
// The key codes the menu model routes.

#include <cstdint>

namespace menu_key {
inline constexpr uint16_t kMenu = 32;
inline constexpr uint16_t kSoftKey1 = 33;  // soft key of slot n is 33 + n
inline constexpr uint16_t kSoftKey5 = 37;
inline constexpr uint16_t kSoftKey6 = 38;
inline constexpr uint16_t kPageDown = 39;  // the soft key of slot 6
inline constexpr uint16_t kPause = 43;
inline constexpr uint16_t kSelectLeft = 83;
inline constexpr uint16_t kSelectRight = 84;
inline constexpr uint16_t kSelect = 85;
inline constexpr uint16_t kLeft = 92;
inline constexpr uint16_t kRight = 93;
inline constexpr uint16_t kApply = 255;  // apply the current value without a key
}  // namespace menu_key
