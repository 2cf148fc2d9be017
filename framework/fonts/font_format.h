#pragma once
// The bitmap font files under Data/HarmonyFont/, as the font generator writes them and the
// FontStore reads them. Each font size is a pair of files:
//   metrics: 16-byte records indexed by character code (a record whose code differs from its
//            index is a character the font does not have);
//   bitmaps: per glyph, `pixelCount` entries of {u8 dx; u8 dy; u8 alpha}, alpha > 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/util/le_bytes.h"

inline constexpr const char* kFontDirectory = "Data/HarmonyFont";

// Narrow sizes 0..7; sizes 0..3 are the Latin-1 "Ascii" files, 4..7 the full UTF-16 files,
// which also serve wide sizes 0..3.
inline constexpr int kNarrowFontSizes = 8;
inline constexpr int kWideFontSizes = 4;
inline constexpr int kFirstFullFontSize = 4;
inline constexpr std::array<int, kNarrowFontSizes> kFontPixelSizes{10, 11, 12, 13, 14, 16, 18, 20};

constexpr bool IsAsciiFontSize(int size) { return size < kFirstFullFontSize; }

inline std::string FontMetricsFileName(int size)
{
    return std::to_string(kFontPixelSizes[static_cast<size_t>(size)]) +
           (IsAsciiFontSize(size) ? "px_Ascii_CharMessage.dat" : "px_CharMessage.dat");
}

inline std::string FontBitmapFileName(int size)
{
    return std::to_string(kFontPixelSizes[static_cast<size_t>(size)]) +
           (IsAsciiFontSize(size) ? "px_Ascii_CharBitMaps.dat" : "px_CharBitMaps.dat");
}

// The Ascii files hold one record for every 8-bit code.
inline constexpr size_t kAsciiFontRecords = 256;

struct FontGlyphRecord {
    uint16_t code = 0;
    int8_t xOffset = 0;  // added to the pen column
    uint8_t width = 0;   // bitmap columns; not needed for drawing
    uint8_t rows = 0;    // bitmap rows; not needed for drawing
    int8_t top = 0;      // the glyph's first row is baseline - top
    int8_t advance = 0;
    uint32_t pixelCount = 0;   // only the low 16 bits count
    uint32_t pixelOffset = 0;  // byte offset of the first entry in the bitmap file
};

namespace font_record {
inline constexpr size_t kCode = 0;
inline constexpr size_t kXOffset = 2;
inline constexpr size_t kWidth = 3;
inline constexpr size_t kRows = 4;
inline constexpr size_t kTop = 5;
inline constexpr size_t kAdvance = 6;
inline constexpr size_t kReserved = 7;
inline constexpr size_t kPixelCount = 8;
inline constexpr size_t kPixelOffset = 12;
inline constexpr size_t kSize = 16;
static_assert(kPixelOffset + sizeof(uint32_t) == kSize);
}  // namespace font_record

inline constexpr size_t kFontPixelEntrySize = 3;

inline FontGlyphRecord ReadFontGlyphRecord(std::span<const uint8_t, font_record::kSize> bytes)
{
    namespace fr = font_record;
    return {LoadLe<uint16_t>(bytes, fr::kCode),     LoadLe<int8_t>(bytes, fr::kXOffset),
            LoadLe<uint8_t>(bytes, fr::kWidth),     LoadLe<uint8_t>(bytes, fr::kRows),
            LoadLe<int8_t>(bytes, fr::kTop),        LoadLe<int8_t>(bytes, fr::kAdvance),
            LoadLe<uint32_t>(bytes, fr::kPixelCount), LoadLe<uint32_t>(bytes, fr::kPixelOffset)};
}

inline void WriteFontGlyphRecord(std::span<uint8_t, font_record::kSize> bytes, const FontGlyphRecord& record)
{
    namespace fr = font_record;
    StoreLe(bytes, fr::kCode, record.code);
    StoreLe(bytes, fr::kXOffset, record.xOffset);
    StoreLe(bytes, fr::kWidth, record.width);
    StoreLe(bytes, fr::kRows, record.rows);
    StoreLe(bytes, fr::kTop, record.top);
    StoreLe(bytes, fr::kAdvance, record.advance);
    StoreLe<uint8_t>(bytes, fr::kReserved, 0);
    StoreLe(bytes, fr::kPixelCount, record.pixelCount);
    StoreLe(bytes, fr::kPixelOffset, record.pixelOffset);
}

// The code an absent record carries: anything but its own index.
constexpr uint16_t AbsentGlyphCode(size_t index) { return index == 0xFFFF ? 0x0000 : 0xFFFF; }
