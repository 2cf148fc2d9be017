#pragma once

#include <string_view>

enum class BoardKind { Simulated, Device };

// SCOPE_BOARD=sim|device, read once; the default follows the machine (device on ARM).
// An unknown value stops the program with a message.
BoardKind ActiveBoardKind();

// Parses a SCOPE_BOARD value; false for an unknown one.
bool ParseBoardKind(std::string_view text, BoardKind& kind);
