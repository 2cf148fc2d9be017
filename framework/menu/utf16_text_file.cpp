/*
 * Turns a file of little-endian 16-bit text into a NUL-terminated buffer, taking its size from
 * stat, seeking past the mark and joining the remaining bytes in pairs. Each failing step returns
 * through Failure, which leaves the units empty, so a caller gets either the complete text or
 * none.
 */
#include "framework/menu/utf16_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/unique_fd.h"

namespace {

constexpr off_t kByteOrderMarkSize = 2;

// Reads exactly `size` bytes; false on an error or an early end of file.
bool ReadWhole(int fd, uint8_t* out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // read may deliver less than asked, so the loop continues behind what has arrived. 0 means
        // the file ended before the size stat reported.
        const ssize_t got = ::read(fd, out + done, size - done);
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

Utf16TextFile Failure(Utf16ReadStatus status, int fd = -1)
{
    Utf16TextFile result;
    result.status = status;
    result.failedFd = fd;
    return result;
}

}  // namespace

Utf16TextFile ReadUtf16TextFile(const char* path)
{
    struct stat info {};
    if (path == nullptr || ::stat(path, &info) != 0)
        return Failure(Utf16ReadStatus::kMissing);
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return Failure(Utf16ReadStatus::kOpenFailed);
    if (info.st_size < kByteOrderMarkSize || ::lseek(fd.Get(), kByteOrderMarkSize, SEEK_SET) != kByteOrderMarkSize)
        return Failure(Utf16ReadStatus::kShortRead, fd.Get());

    // Cannot go negative, since sizes below the mark were rejected above.
    const auto textBytes = static_cast<size_t>(info.st_size - kByteOrderMarkSize);
    std::vector<uint8_t> bytes(textBytes);
    if (!ReadWhole(fd.Get(), bytes.data(), textBytes))
        return Failure(Utf16ReadStatus::kShortRead, fd.Get());

    Utf16TextFile result;
    result.status = Utf16ReadStatus::kOk;
    // The extra unit is the terminating NUL. Five text bytes give two units and the NUL, and the
    // loop stops before the fifth byte.
    result.units.resize(textBytes / 2 + 1, u'\0');
    for (size_t i = 0; i + 1 < textBytes; i += 2)
        result.units[i / 2] = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return result;
}
