#pragma once

class Board;

// Level 0..100 as one byte to the board's backlight; nothing when the device does not open.
void SetBacklightLevel(Board& board, int level);
