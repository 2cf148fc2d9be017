#pragma once
// Whole-file writes that a crash cannot leave half done: the bytes go to "<path>.tmp", are
// synced, and the temporary is renamed over the file.

#include <filesystem>
#include <string>
#include <string_view>

// False, with the reason in `error`, when any step fails; the old file then stays as it was
// and no temporary is left behind.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error);
