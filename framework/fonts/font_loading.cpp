// Reading the font files into the FontStore.

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "framework/fonts/font_store.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or nothing when it cannot be opened or read to its end.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // A file that shrank after its size was taken gives a short read and is rejected whole.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return std::nullopt;
    return bytes;
}

}  // namespace

// Loads sizes from firstSize up to but not including endSize, skipping those already present. On a
// failure it returns -1 at once; sizes loaded earlier stay usable, and a later call tries the
// missing ones again.
int FontStore::LoadRange(const std::filesystem::path& directory, int firstSize, int endSize)
{
    const std::lock_guard lock(loadMutex_);
    for (int size = firstSize; size < endSize; ++size) {
        const auto index = static_cast<size_t>(size);
        if (faces_[index])
            continue;
        auto metrics = ReadWholeFile(directory / FontMetricsFileName(size));
        if (!metrics)
            return -1;
        auto bitmaps = ReadWholeFile(directory / FontBitmapFileName(size));
        if (!bitmaps)
            return -1;
        faces_[index] = std::make_unique<const FontFace>(std::move(*metrics), std::move(*bitmaps));
        // Published only once the face is complete: the release store lets a reader that loads the
        // pointer with acquire see its full contents. faces_ keeps the ownership.
        published_[index].store(faces_[index].get(), std::memory_order_release);
    }
    return 0;
}
