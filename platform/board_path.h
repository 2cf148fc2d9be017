#pragma once
// Board paths as the firmware names them ("/dev/ttymxc1", "/home/user/...") are turned into
// paths to open here, once, at the place where they are opened.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/board_kind.h"

// The simulated board's root: SCOPE_ROOT, else "simroot" in the working directory; absolute.
const std::filesystem::path& SimulatedRoot();

// On the device the path as it stands; on the simulated board absolute paths move under
// the root and "/dev/null" becomes the console the board keeps (see SimConsole). Relative
// paths never change.
std::string BoardPath(std::string_view path);
std::string BoardPathFor(BoardKind kind, const std::filesystem::path& root, std::string_view path);
