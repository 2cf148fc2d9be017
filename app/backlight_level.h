#pragma once

class Board;

// The level the start-up shows the first screen at.
inline constexpr int kBacklightStartLevel = 50;

// Level 0..100 as one byte to the board's backlight; nothing when the device does not open.
void SetBacklightLevel(Board& board, int level);
