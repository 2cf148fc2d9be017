/*
 * Builds a complete 24-bit BMP in memory and puts it on disk. The encoder allocates the whole file
 * once, stores the header fields at their offsets in little-endian order and then copies the
 * pixels, turning the rows upside down. The writing function creates the target directory first
 * and encodes only when that succeeded.
 */
#include "tools/bmp_writer.h"

#include <cassert>
#include <cstdint>

#include "core/util/le_bytes.h"
#include "framework/draw/bmp_layout.h"
#include "platform/atomic_file.h"

std::string EncodeBmp24(int width, int height, std::span<const uint32_t> pixels)
{
    // Release builds with NDEBUG drop this check, so the caller has to pass matching sizes. A
    // height of 0 is allowed and gives a header without pixels.
    assert(width > 0 && height >= 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height));
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
    const uint64_t stride = bmp::RowStride(static_cast<uint64_t>(width));
    const uint64_t dataSize = stride * static_cast<uint64_t>(height);
    // The zero fill also provides the row padding and the header fields not set below.
    std::string file(bmp::kHeaderSize + dataSize, '\0');
    const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(file.data()), file.size());

    bytes[bmp::kSignatureOffset] = 'B';
    bytes[bmp::kSignatureOffset + 1] = 'M';
    StoreLe<uint32_t>(bytes, bmp::kFileSizeOffset, static_cast<uint32_t>(file.size()));
    StoreLe<uint32_t>(bytes, bmp::kDataOffsetOffset, bmp::kHeaderSize);
    StoreLe<uint32_t>(bytes, bmp::kInfoSizeOffset, bmp::kInfoHeaderSize);
    StoreLe<int32_t>(bytes, bmp::kWidthOffset, width);
    StoreLe<int32_t>(bytes, bmp::kHeightOffset, height);
    StoreLe<uint16_t>(bytes, bmp::kPlanesOffset, 1);
    StoreLe<uint16_t>(bytes, bmp::kBitCountOffset, bmp::kBitCount);
    StoreLe<uint32_t>(bytes, bmp::kCompressionOffset, bmp::kCompressionNone);
    StoreLe<uint32_t>(bytes, bmp::kImageSizeOffset, static_cast<uint32_t>(dataSize));
    // 2835 pixels per metre is 72 dpi, what image tools expect when they care at all.
    StoreLe<int32_t>(bytes, bmp::kXPixelsPerMeterOffset, 2835);
    StoreLe<int32_t>(bytes, bmp::kYPixelsPerMeterOffset, 2835);

    for (int row = 0; row < height; ++row) {
        // The file starts with the bottom row: at height 3, row 0 goes two strides past the
        // header.
        const uint64_t rowStart = bmp::kHeaderSize + stride * static_cast<uint64_t>(height - 1 - row);
        for (int col = 0; col < width; ++col) {
            const uint32_t pixel = pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
            const uint64_t at = rowStart + static_cast<uint64_t>(col) * 3;
            // BMP stores blue, green, red, so 0x00112233 becomes 33 22 11; the top byte is
            // dropped.
            bytes[at] = static_cast<uint8_t>(pixel);
            bytes[at + 1] = static_cast<uint8_t>(pixel >> 8);
            bytes[at + 2] = static_cast<uint8_t>(pixel >> 16);
        }
    }
    return file;
}

bool WriteBmp24(const std::filesystem::path& file, int width, int height, std::span<const uint32_t> pixels,
                std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    return WriteFileAtomically(file, EncodeBmp24(width, height, pixels), error);
}
