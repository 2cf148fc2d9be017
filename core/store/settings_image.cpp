#include "core/store/settings_image.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <span>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/unique_fd.h"

namespace {

// Reads until the buffer is full or the file ends; false on a read error.
bool ReadUpTo(int fd, std::span<uint8_t> buffer, size_t& total)
{
    total = 0;
    while (total < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + total, buffer.size() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        total += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

bool SettingsImage::Load()
{
    UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        std::printf("Load File %s Error!\n", path_.c_str());
        status_ = -1;
        return false;
    }
    size_t total = 0;
    status_ = ReadUpTo(file.Get(), bytes_, total) && total == bytes_.size() ? 0 : -2;
    return true;
}

bool SettingsImage::Save() const
{
    const std::string_view bytes(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    std::string error;
    if (WriteFileAtomically(path_, bytes, error))
        return true;
    std::printf("Create File %s Error!\n", path_.c_str());
    return false;
}

uint64_t SettingsImage::ReadSlot(size_t slot, int bytes) const
{
    const size_t start = slot * kSettingsSlotBytes;
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | bytes_[start + static_cast<size_t>(i)];
    return value;
}

void SettingsImage::WriteSlot(size_t slot, int bytes, uint64_t value)
{
    const size_t start = slot * kSettingsSlotBytes;
    for (int i = 0; i < bytes; ++i)
        bytes_[start + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
