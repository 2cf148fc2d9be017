/*
 * Appends bytes to a file and, when the next write would pass maxBytes_, renames the file to .1
 * over the previous one and starts afresh, so the oldest output is dropped.
 */
#include "platform/sim/devices/capped_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool CappedLog::Open(std::string& error)
{
    fd_.Reset(::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    struct stat status {};
    if (!fd_.IsOpen() || ::fstat(fd_.Get(), &status) != 0) {
        error = "cannot open " + file_.string() + ": " + std::strerror(errno);
        return false;
    }
    // What an earlier run left in the file counts toward the cap.
    size_ = static_cast<uint64_t>(status.st_size);
    return true;
}

void CappedLog::Append(std::span<const char> bytes)
{
    // With a cap of 100, 250 bytes on an empty log go out as 100, 100 and 50, and the second
    // rotation drops the first 100.
    while (!bytes.empty()) {
        if (size_ > 0 && size_ + bytes.size() > maxBytes_)
            Rotate();
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(bytes.size(), maxBytes_));
        const ssize_t written = ::write(fd_.Get(), bytes.data(), piece);
        if (written <= 0)
            return;
        size_ += static_cast<uint64_t>(written);
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
}

void CappedLog::Rotate()
{
    std::filesystem::path older = file_;
    older += ".1";
    std::error_code ignored;
    std::filesystem::rename(file_, older, ignored);
    std::string error;
    if (!Open(error))
        fd_.Reset();
}
