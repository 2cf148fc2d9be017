#pragma once
// What follows the shutdown screen: the simulated board ends the process with status 0, as if
// the power were removed; the device keeps the picture on show until its power goes.

#include <functional>

#include "platform/board_kind.h"

std::function<void()> PowerOffHook(BoardKind kind);
