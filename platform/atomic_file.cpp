/*
 * Replaces a file by writing a temporary beside it, syncing that, and renaming it into place. The
 * order matters: renaming before the fsync could leave the new name on unwritten data after a
 * crash.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/unique_fd.h"

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    // One write may take only part of the bytes: if 4 of 10 are accepted, the view shrinks to the
    // last 6 and the loop goes on.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::string& error, unsigned mode)
{
    // The temporary sits in the target's own directory because rename cannot cross file systems.
    const std::string temporary = file.string() + ".tmp";
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (!fd.IsOpen()) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // fsync reports what the delayed writes met, so close has nothing left to tell.
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0) {
        // The message is built before the close and unlink, since either may change errno.
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        fd.Reset();
        ::unlink(temporary.c_str());
        return false;
    }
    fd.Reset();
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + file.string() + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself is on storage only once the directory is.
    const std::filesystem::path directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const UniqueFd dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen())
        ::fsync(dir.Get());
    return true;
}
