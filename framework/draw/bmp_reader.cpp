/*
 * Checks a BMP header once and hands out a view whose pixels are then found by offset arithmetic.
 * ParseBmp24 establishes the bounds, and StoredPixel relies on them without testing row or column.
 */
#include "framework/draw/bmp_reader.h"

#include "core/util/le_bytes.h"
#include "framework/draw/bmp_layout.h"

uint32_t BmpView::StoredPixel(uint32_t storedRow, uint32_t column) const
{
    // For width 2 the stride is 8, so row 1, column 1 starts at 54 + 8 + 3 = 65.
    const uint64_t at = bmp::kHeaderSize + storedRow * stride + uint64_t{column} * 3;
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16;
}

std::optional<BmpView> ParseBmp24(std::span<const uint8_t> bytes)
{
    if (bytes.size() < bmp::kHeaderSize || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    if (LoadLe<uint16_t>(bytes, bmp::kBitCountOffset) != bmp::kBitCount ||
        LoadLe<uint32_t>(bytes, bmp::kCompressionOffset) != bmp::kCompressionNone)
        return std::nullopt;
    const int32_t width = LoadLe<int32_t>(bytes, bmp::kWidthOffset);
    if (width < 1 || width > bmp::kMaxWidth)
        return std::nullopt;
    BmpView view;
    view.width = static_cast<uint32_t>(width);
    view.height = LoadLe<uint32_t>(bytes, bmp::kHeightOffset);
    view.stride = bmp::RowStride(view.width);
    // The 64-bit product cannot wrap, even for the largest width and height.
    if (bmp::kHeaderSize + view.stride * view.height > bytes.size())
        return std::nullopt;
    // The view borrows the caller's bytes, which must outlive it.
    view.bytes = bytes;
    return view;
}
