#pragma once
// The one place that picks the board implementation: the program asks for a board of a kind
// and never names the device or the simulated one.

#include <memory>
#include <string>
#include <vector>

#include "platform/board.h"
#include "platform/board_kind.h"
#include "platform/panel_key_name.h"

// The board of `kind`, started. The simulated board lives under SimulatedRoot() and learns
// `keyNames` before its control socket opens; when it cannot start (another instance runs on
// its root) the result is null and `error` says why.
std::unique_ptr<Board> MakeBoard(BoardKind kind, std::vector<PanelKeyName> keyNames, std::string& error);
