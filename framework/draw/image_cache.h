#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/draw/picture_catalog_entry.h"

// A loaded picture: width x height pixels 0x00RRGGBB, top row first. Once loaded a slot never
// changes and its pixels stay valid while the cache lives, so callers read it without a lock.
struct PictureSlot {
    uint16_t width = 0;
    uint16_t height = 0;
    const uint32_t* pixels = nullptr;  // null for a picture of height 0
};

// Pictures of one catalog, read from their BMP files the first time they are asked for and
// kept until the cache is destroyed. Any thread may call Get.
class ImageCache {
public:
    static constexpr uint32_t kSlotCount = 400;

    ImageCache() = default;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The catalog must outlive the cache and stay unchanged. 0, or -1 for null.
    int SetCatalog(const PictureCatalogEntry* catalog);

    // The loaded picture, loading it first when needed; null for an id outside the catalog,
    // without a catalog, or when the file cannot be loaded (tried again on the next call).
    const PictureSlot* Get(uint32_t id);

    // Loads the picture unless it is loaded already; id, or -1.
    int Load(uint32_t id);

private:
    int LoadLocked(uint32_t id);

    // All members below are guarded by mutex_.
    std::mutex mutex_;
    const PictureCatalogEntry* catalog_ = nullptr;
    size_t catalogSize_ = 0;
    std::array<PictureSlot, kSlotCount> slots_{};
    std::array<std::unique_ptr<uint32_t[]>, kSlotCount> pixels_{};
    std::array<bool, kSlotCount> loaded_{};
};
