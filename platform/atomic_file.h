#pragma once
// Whole-file writes that a crash cannot leave half done: the bytes go to "<path>.tmp", are
// synced, the temporary is renamed over the file and the directory is synced.

#include <filesystem>
#include <string>
#include <string_view>

// False, with the reason in `error`, when any step fails; the old file then stays as it was
// and no temporary is left behind.
// `mode` is the new file's permission before the umask.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error,
                         unsigned mode = 0644);
