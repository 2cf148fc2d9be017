// The picture operations of Draw: cached pictures and whole-screen BMP files.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "framework/draw/bmp_layout.h"
#include "framework/draw/draw.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/pixel_blend.h"

namespace {

// The part [begin, end) of a run of `length` pixels placed at `start` that lies inside
// 0 .. limit - 1, in the run's own coordinates; computed in 64 bits so no position overflows.
struct VisibleRun {
    int64_t begin;
    int64_t end;
};

VisibleRun Clip(int start, int64_t length, int limit)
{
    return {std::max<int64_t>(0, -int64_t{start}), std::min<int64_t>(length, int64_t{limit} - start)};
}

// Copies or blends a loaded picture with its top left corner at (row, col), skipping key
// pixels and whatever falls off the surface.
int PutPicture(const PictureSlot* slot, PixelSurface surface, int row, int col, bool blend)
{
    if (!slot || !slot->pixels)
        return -1;
    const VisibleRun rows = Clip(row, slot->height, surface.height);
    const VisibleRun cols = Clip(col, slot->width, surface.width);
    for (int64_t r = rows.begin; surface.pixels && r < rows.end; ++r) {
        const uint32_t* line = slot->pixels + r * slot->width;
        for (int64_t c = cols.begin; c < cols.end; ++c) {
            if (line[c] == kTransparentColor)
                continue;
            uint32_t& out = surface.At(static_cast<int>(row + r), static_cast<int>(col + c));
            out = blend ? BlendPicturePixel(out, line[c]) : line[c];
        }
    }
    return static_cast<int>(int64_t{col} + slot->width);
}

}  // namespace

int Draw::DrawPicture(int row, int col, uint32_t id, int layer)
{
    return PutPicture(images_ ? images_->Get(id) : nullptr, Layer(layer), row, col, false);
}

int Draw::DrawPictureBlend(int row, int col, uint32_t id, int layer)
{
    return PutPicture(images_ ? images_->Get(id) : nullptr, Layer(layer), row, col, true);
}

int Draw::GetPictureSize(uint32_t id, int* width, int* height)
{
    const PictureSlot* slot = images_ ? images_->Get(id) : nullptr;
    if (!slot || !width || !height)
        return -1;
    *width = slot->width;
    *height = slot->height;
    return 0;
}

int Draw::DrawBmpFile(int row, int col, const char* path, int layer)
{
    if (!path)
        return -1;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    if (error || size != bmp::kScreenFileSize)
        return -1;
    std::vector<uint8_t> bytes(bmp::kScreenFileSize);
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return -1;

    const PixelSurface surface = Layer(layer);
    const VisibleRun rows = Clip(row, bmp::kScreenHeight, surface.height);
    const VisibleRun cols = Clip(col, bmp::kScreenWidth, surface.width);
    constexpr int64_t kStride = static_cast<int64_t>(bmp::RowStride(bmp::kScreenWidth));
    for (int64_t r = rows.begin; surface.pixels && r < rows.end; ++r) {
        const uint8_t* storedRow = &bytes[bmp::kHeaderSize + static_cast<size_t>(kStride * (bmp::kScreenHeight - 1 - r))];
        for (int64_t c = cols.begin; c < cols.end; ++c) {
            const uint8_t* bgr = storedRow + c * 3;
            surface.At(static_cast<int>(row + r), static_cast<int>(col + c)) =
                uint32_t{bgr[0]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[2]} << 16;
        }
    }
    return 0;
}
