/*
 * Moves a fixed-size block of settings between a file and memory and packs integers into its
 * 8-byte slots. Load reads into a buffer of its own and copies it over only after a full read,
 * while Save hands the whole block to an atomic replace. ReadSlot and WriteSlot touch memory
 * alone, so a change reaches the disk with the next Save.
 */
#include "core/store/settings_image.h"

#include <fcntl.h>

#include <cstdio>
#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/read_up_to.h"
#include "platform/unique_fd.h"

bool SettingsImage::Load()
{
    UniqueFd file(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) {
        std::printf("Load File %s Error!\n", path_.c_str());
        status_ = -1;
        return false;
    }
    // A short file is taken whole or not at all: its head over the old image's tail would be
    // an image nobody wrote.
    std::vector<uint8_t> read(kSettingsImageBytes);
    if (ReadUpTo(file.Get(), read) != read.size()) {
        status_ = -2;
        // True only says that the file opened; Status() tells a short read from a full one.
        return true;
    }
    std::ranges::copy(read, bytes_.begin());
    status_ = 0;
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
    // Highest byte first, so stored bytes 34 12 read as 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | bytes_[start + static_cast<size_t>(i)];
    return value;
}

void SettingsImage::WriteSlot(size_t slot, int bytes, uint64_t value)
{
    const size_t start = slot * kSettingsSlotBytes;
    // Bytes of the slot beyond the count keep their old values.
    for (int i = 0; i < bytes; ++i)
        bytes_[start + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
