#pragma once
// The process's screen drawer, with the glyph store and the picture cache it draws with. They
// live until the process ends: the main loop and the threads that read the screen use them to
// the last pass.

#include <functional>

#include "framework/keo_draw.h"
#include "platform/board.h"

class FontStore;

FontStore& ProcessFonts();
keo_draw& ProcessScreenDrawer();
// Binds the fonts and the pictures; the drawer composes in memory from here on.
keo_draw& InitScreenDrawer();
// Maps the board's display for the flips; composition stays in memory when it cannot.
void OpenScreen(Board& board);
// What follows the shutdown screen: the simulated board ends the process with status 0, as if
// the power were removed; the device keeps the picture on show until its power goes.
std::function<void()> PowerOffHook(BoardKind kind);
