#pragma once
// The firmware's own file commands are done as filesystem calls on every board: no shell
// is started for them, and on the simulated board their absolute paths stay under the root.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/board_kind.h"

// Performs a recognised file command and returns the status the shell would have given
// (see ExitStatus); nothing when the text is not one of them. Relative paths are taken
// from the working directory, absolute ones through BoardPathFor.
std::optional<int> RunFileCommand(std::string_view command, BoardKind kind, const std::filesystem::path& root);
