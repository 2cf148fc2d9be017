/*
 * Refuses a missing folder through the non-throwing is_directory, then leaves the write to
 * WriteFileAtomically; the reason for a failure is not passed on.
 */
#include "remote/web_files/web_file_paths.h"

#include <string>

#include "platform/atomic_file.h"

bool WriteWebFile(const std::filesystem::path& file, std::string_view text)
{
    std::error_code error;
    if (!std::filesystem::is_directory(file.parent_path(), error))
        return false;
    std::string reason;
    return WriteFileAtomically(file, text, reason, 0600);
}
