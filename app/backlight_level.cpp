/*
 * Clamps the level before narrowing it: 300 is written as 100, -5 as 0.
 */
#include "app/backlight_level.h"

#include <algorithm>

#include "platform/board.h"

namespace {
constexpr int kMaxLevel = 100;
}  // namespace

void SetBacklightLevel(Board& board, int level)
{
    board.BacklightDevice().WriteLevel(static_cast<uint8_t>(std::clamp(level, 0, kMaxLevel)));
}
