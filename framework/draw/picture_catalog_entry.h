#pragma once

#include <cstdint>

// One row of a picture catalog: the row index is the picture id. A catalog ends with a row
// whose id is kPictureCatalogEnd. An empty path marks a picture that has no artwork yet.
struct PictureCatalogEntry {
    uint16_t id;
    const char* path;    // relative to the working directory, "Data/PicResource/..."
    uint16_t width;      // the size the artwork is drawn at
    uint16_t height;
    uint32_t keyRow;     // counted in the file's stored (bottom-up) row order
    uint32_t keyColumn;
};

inline constexpr uint16_t kPictureCatalogEnd = 0xFFFF;
inline constexpr uint32_t kNoPictureKey = 0xFFFFFFFF;
// Drawing skips picture pixels of this colour; a keyed picture's key colour becomes it.
inline constexpr uint32_t kTransparentColor = 0x00FFF200;

constexpr bool HasPictureKey(const PictureCatalogEntry& entry)
{
    return entry.keyRow != kNoPictureKey && entry.keyColumn != kNoPictureKey;
}
