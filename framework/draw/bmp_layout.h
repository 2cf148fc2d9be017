#pragma once
// The 24-bit BMP layout the instrument reads and the picture generator writes: a 14-byte file
// header and a 40-byte BITMAPINFOHEADER, then bottom-up rows of B, G, R padded to 4 bytes.

#include <cstddef>
#include <cstdint>

namespace bmp {

inline constexpr size_t kSignatureOffset = 0;     // "BM"
inline constexpr size_t kFileSizeOffset = 2;      // u32
inline constexpr size_t kDataOffsetOffset = 10;   // u32
inline constexpr size_t kInfoHeaderOffset = 14;
inline constexpr size_t kInfoSizeOffset = 14;     // u32, 40
inline constexpr size_t kWidthOffset = 18;        // i32
inline constexpr size_t kHeightOffset = 22;       // read as u32: a top-down file is refused by size
inline constexpr size_t kPlanesOffset = 26;       // u16, 1
inline constexpr size_t kBitCountOffset = 28;     // u16
inline constexpr size_t kCompressionOffset = 30;  // u32, 0 = uncompressed
inline constexpr size_t kImageSizeOffset = 34;    // u32
inline constexpr size_t kXPixelsPerMeterOffset = 38;
inline constexpr size_t kYPixelsPerMeterOffset = 42;
inline constexpr size_t kColorsUsedOffset = 46;
inline constexpr size_t kColorsImportantOffset = 50;
inline constexpr size_t kInfoHeaderSize = 40;
inline constexpr size_t kHeaderSize = 54;         // pixel data starts here, whatever the header says

inline constexpr uint16_t kBitCount = 24;
inline constexpr uint32_t kCompressionNone = 0;
inline constexpr int32_t kMaxWidth = 65535;

static_assert(kInfoHeaderOffset + kInfoHeaderSize == kHeaderSize);
static_assert(kColorsImportantOffset + 4 == kHeaderSize);
static_assert(kWidthOffset == kInfoHeaderOffset + 4 && kHeightOffset == kWidthOffset + 4);
static_assert(kBitCountOffset == kPlanesOffset + 2 && kCompressionOffset == kBitCountOffset + 2);

constexpr uint64_t RowStride(uint64_t width)
{
    return ((width * 24 + 31) & ~uint64_t{31}) / 8;
}

// The whole-screen pictures (shutdown logo): 800 x 480, rows of exactly 2400 bytes.
inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 480;
inline constexpr uint64_t kScreenFileSize = kHeaderSize + RowStride(kScreenWidth) * kScreenHeight;
static_assert(RowStride(kScreenWidth) == 2400 && kScreenFileSize == 1'152'054);

}  // namespace bmp
