/*
 * Turns picture ids into decoded pixels on demand. Get and Load take the mutex and pass the id to
 * LoadLocked, which uses it as a row number in the catalog, reads that row's BMP file, decodes it
 * and fills the slot of the same number. SetCatalog must come first, since without a catalog each
 * load fails.
 */
#include "framework/draw/image_cache.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "framework/draw/bmp_layout.h"
#include "framework/draw/bmp_reader.h"

namespace {

// The largest picture is a whole screen; anything bigger is not one of ours.
constexpr uint64_t kMaxPictureFileSize = bmp::kScreenFileSize;

std::optional<std::vector<uint8_t>> ReadPictureFile(const char* path)
{
    std::error_code error;
    // The size is checked before the buffer is allocated, so an oversized file costs no memory.
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxPictureFileSize)
        return std::nullopt;
    std::vector<uint8_t> bytes(size);
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

}  // namespace

int ImageCache::SetCatalog(const PictureCatalogEntry* catalog)
{
    if (!catalog)
        return -1;
    // Rows past the last slot could never be loaded, so the count stops there.
    size_t size = 0;
    // Stops at the end marker or at 400 rows, whichever comes first; a shorter table must
    // therefore carry the marker.
    while (size < kSlotCount && catalog[size].id != kPictureCatalogEnd)
        ++size;
    std::lock_guard lock(mutex_);
    catalog_ = catalog;
    catalogSize_ = size;
    return 0;
}

const PictureSlot* ImageCache::Get(uint32_t id)
{
    std::lock_guard lock(mutex_);
    if (LoadLocked(id) < 0)
        return nullptr;
    // The pointer outlives the lock because slots_ is a fixed array whose elements never move.
    return &slots_[id];
}

int ImageCache::Load(uint32_t id)
{
    std::lock_guard lock(mutex_);
    return LoadLocked(id);
}

int ImageCache::LoadLocked(uint32_t id)
{
    if (!catalog_ || id >= kSlotCount || id >= catalogSize_)
        return -1;
    if (loaded_[id])
        return static_cast<int>(id);
    const PictureCatalogEntry& entry = catalog_[id];
    if (!entry.path || entry.path[0] == '\0')
        return -1;
    const std::optional<std::vector<uint8_t>> bytes = ReadPictureFile(entry.path);
    if (!bytes)
        return -1;
    const std::optional<BmpView> bmp = ParseBmp24(*bytes);
    if (!bmp)
        return -1;

    PictureSlot& slot = slots_[id];
    if (bmp->height == 0) {
        slot.width = static_cast<uint16_t>(bmp->width);
        loaded_[id] = true;
        return static_cast<int>(id);
    }
    std::optional<uint32_t> key;
    if (HasPictureKey(entry)) {
        if (entry.keyRow >= bmp->height || entry.keyColumn >= bmp->width)
            return -1;
        // The key is a colour, not a position: every pixel equal to the one found here becomes
        // transparent.
        key = bmp->StoredPixel(entry.keyRow, entry.keyColumn);
    }
    auto pixels = std::make_unique<uint32_t[]>(uint64_t{bmp->width} * bmp->height);
    uint32_t* out = pixels.get();
    for (uint32_t row = 0; row < bmp->height; ++row) {
        // Stored rows run bottom to top: with height 3, output row 0 reads stored row 2.
        const uint32_t storedRow = bmp->height - 1 - row;
        for (uint32_t column = 0; column < bmp->width; ++column) {
            const uint32_t pixel = bmp->StoredPixel(storedRow, column);
            *out++ = (key && pixel == *key) ? kTransparentColor : pixel;
        }
    }
    // The slot keeps 16 bits of the height: a taller picture draws fewer rows, never more.
    slot.width = static_cast<uint16_t>(bmp->width);
    slot.height = static_cast<uint16_t>(bmp->height);
    slot.pixels = pixels.get();
    // Moving the owner leaves the heap block in place, so the address in slot.pixels stays valid.
    pixels_[id] = std::move(pixels);
    // Set last, so a failed load leaves the slot unmarked.
    loaded_[id] = true;
    return static_cast<int>(id);
}
