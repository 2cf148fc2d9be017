/*
 * Gathers bytes from a descriptor across short reads; the whole-file reader builds on that loop
 * and judges the file's size by the count.
 */
#include "platform/read_up_to.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/unique_fd.h"

size_t ReadUpTo(int fd, void* buffer, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = ::read(fd, bytes + filled, size - filled);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a failed read both stop here, keeping the bytes already gathered.
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    return filled;
}

std::optional<std::string> ReadFileUpTo(const std::filesystem::path& file, size_t limit)
{
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return std::nullopt;
    // One byte more than the limit tells a file of exactly `limit` bytes from a longer one.
    std::string bytes(limit + 1, '\0');
    // With limit 10, a 3-byte file shrinks the 11-byte buffer to 3.
    bytes.resize(ReadUpTo(fd.Get(), bytes.data(), bytes.size()));
    if (bytes.size() > limit)
        return std::nullopt;
    return bytes;
}
