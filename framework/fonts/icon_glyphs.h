#pragma once
// The built-in 1-bit icon glyphs: big digits and the small marks of the status bars. Each row
// is 24 bits, most significant bit first, bit 23 - k lighting column k.

#include <array>
#include <cstddef>
#include <cstdint>

struct IconGlyph {
    uint16_t width;
    uint16_t height;
    uint8_t rows[24][3];
};
static_assert(sizeof(IconGlyph) == 76);

inline constexpr size_t kIconGlyphCount = 36;
inline constexpr int kIconGlyphRows = 24;
inline constexpr int kIconGlyphColumns = 24;
// Measured width = columns used + this margin; measured height = rows used + kIconRowMargin.
inline constexpr int kIconColumnMargin = 2;
inline constexpr int kIconRowMargin = 4;

namespace icon_glyph {
inline constexpr int kInvertedChannel = 7;
inline constexpr int kTriggerLevel = 8;
inline constexpr int kRisingEdge = 9;
inline constexpr int kFallingEdge = 10;
inline constexpr int kPositivePulse = 12;
inline constexpr int kNegativePulse = 13;
inline constexpr int kMemoryLeft = 16;
inline constexpr int kMemoryRight = 17;
inline constexpr int kMarkerArrow = 22;
inline constexpr int kMinus = 23;
inline constexpr int kPoint = 24;
inline constexpr int kDigitZero = 25;
inline constexpr int kTwoLevels = 35;
}  // namespace icon_glyph

// The table as written; its widths and heights are measured by MeasureIconGlyph.
const std::array<IconGlyph, kIconGlyphCount>& IconGlyphSource();

constexpr uint32_t IconGlyphRow(const IconGlyph& glyph, int row)
{
    const auto* bytes = glyph.rows[row];
    return uint32_t{bytes[0]} << 16 | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]};
}

constexpr bool IconGlyphLit(const IconGlyph& glyph, int row, int col)
{
    return (IconGlyphRow(glyph, row) >> (kIconGlyphColumns - 1 - col) & 1u) != 0;
}

// Width: the columns up to the last one lit in any row, plus the margin; height: the rows with
// any lit column, plus the margin.
constexpr IconGlyph MeasureIconGlyph(IconGlyph glyph)
{
    int columns = 0;
    int rows = 0;
    for (int row = 0; row < kIconGlyphRows; ++row) {
        const uint32_t bits = IconGlyphRow(glyph, row);
        if (bits == 0)
            continue;
        ++rows;
        for (int col = kIconGlyphColumns - 1; col >= columns; --col)
            if (IconGlyphLit(glyph, row, col)) {
                columns = col + 1;
                break;
            }
    }
    glyph.width = static_cast<uint16_t>(columns + kIconColumnMargin);
    glyph.height = static_cast<uint16_t>(rows + kIconRowMargin);
    return glyph;
}
