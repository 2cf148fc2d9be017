#pragma once
// The settings image: a 64 KiB file of 8-byte slots, held in memory and rewritten whole.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kSettingsImageBytes = 65536;
inline constexpr size_t kSettingsSlotBytes = 8;
inline constexpr size_t kSettingsSlotCount = kSettingsImageBytes / kSettingsSlotBytes;
// Slots 0..101, which ClearImageHead zeroes.
inline constexpr size_t kSettingsImageHeadBytes = 816;

// Not locked: its owner's lock guards it.
class SettingsImage {
public:
    explicit SettingsImage(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    // 0 read whole; -1 the file could not be opened; -2 it was shorter than the image.
    int16_t Status() const { return status_; }

    // Reads the file into the image and sets the status; false when it cannot be opened
    // ("Load File %s Error!"). A file shorter than the image leaves the image as it was.
    bool Load();
    // Writes the whole image to "<path>.tmp", syncs it and renames it over the file, so a
    // reader never sees a partial file; false when that fails ("Create File %s Error!").
    bool Save() const;

    void Clear() { bytes_.fill(0); }
    void ClearHead() { std::fill_n(bytes_.begin(), kSettingsImageHeadBytes, uint8_t{0}); }

    // `bytes` (1..8) of a slot, little-endian from the slot's start.
    uint64_t ReadSlot(size_t slot, int bytes) const;
    void WriteSlot(size_t slot, int bytes, uint64_t value);

private:
    std::string path_;
    std::array<uint8_t, kSettingsImageBytes> bytes_{};
    int16_t status_ = -1;
};
