// Icon glyphs and the big-digit readouts built from them.

#include <algorithm>

#include "framework/draw/draw.h"
#include "framework/draw/pixel_blend.h"
#include "framework/fonts/font_store.h"
#include "framework/fonts/glyph_painter.h"

namespace {

constexpr int kLayerNumberBits = 0x0FFF;
constexpr int kGlyphGap = 4;
constexpr int kUnitFontSize = 7;

// The icon glyph of a character of a big number; -1 for a character that ends the number.
int BigNumberGlyph(char c)
{
    // The digit glyphs must stay consecutive in the icon table: '7' becomes kDigitZero + 7.
    if (c >= '0' && c <= '9')
        return icon_glyph::kDigitZero + (c - '0');
    if (c == '-')
        return icon_glyph::kMinus;
    if (c == '.')
        return icon_glyph::kPoint;
    return -1;
}

}  // namespace

int Draw::DrawBigGlyph(int row, int col, int index, uint32_t colour, int layer)
{
    if (!fonts_ || index < 0 || index >= static_cast<int>(kIconGlyphCount))
        return -1;
    const IconGlyph& glyph = fonts_->IconGlyphs()[static_cast<size_t>(index)];
    // The layer word carries two things: 0x1003 blends onto layer 3, while 0x0003 writes layer 3
    // solid.
    const bool blend = (layer & kBlendLayerBits) != 0;
    const PixelSurface surface = Layer(layer & kLayerNumberBits);
    // Bounds the column passed to IconGlyphLit, while the returned column still uses the glyph's
    // full stated width.
    const int columns = std::min<int>(glyph.width, kIconGlyphColumns);
    for (int r = 0; r < kIconGlyphRows; ++r)
        for (int k = 0; k < columns; ++k) {
            // Added in 64 bits so a position near the int limit cannot wrap back onto the layer;
            // the comparisons below come before the casts for the same reason.
            const int64_t pixelRow = int64_t{row} + r;
            const int64_t pixelCol = int64_t{col} + k;
            if (!IconGlyphLit(glyph, r, k) || pixelRow >= kRows || pixelCol >= kColumns ||
                !surface.Contains(static_cast<int>(pixelRow), static_cast<int>(pixelCol)))
                continue;
            uint32_t& pixel = surface.At(static_cast<int>(pixelRow), static_cast<int>(pixelCol));
            pixel = blend ? BlendPicturePixel(pixel, colour) : colour;
        }
    return col + glyph.width;
}

int Draw::DrawBigNumber(int row, int col, const char* number, const char* unit, uint32_t colour, int layer)
{
    if (!number)
        return -1;
    int pen = col;
    // NUL has no glyph either, so the same test ends the loop at the end of the text; an empty
    // number leaves the pen at col.
    for (const char* c = number; BigNumberGlyph(*c) >= 0; ++c) {
        const int index = BigNumberGlyph(*c);
        if (DrawBigGlyph(row, pen, index, colour, layer) < 0)
            return -1;
        // DrawBigGlyph has just succeeded, so fonts_ is bound and index is in range here. Its
        // return value is only tested for failure, because the pen advances by the width less the
        // margin, plus the gap.
        const int usedColumns = fonts_->IconGlyphs()[static_cast<size_t>(index)].width - kIconColumnMargin;
        pen += usedColumns + kGlyphGap;
    }
    if (!unit)
        return pen;
    // The blend bits are masked off, so the unit is painted without blending even when the digits
    // were blended.
    const auto end = PaintText(Layer(layer & kLayerNumberBits), NarrowFont(fonts_, kUnitFontSize), row + 1, pen,
                               unit, colour);
    return end.value_or(-1);
}
