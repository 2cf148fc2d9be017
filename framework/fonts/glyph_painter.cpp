/*
 * Draws characters upright or turned a quarter left by looking the code up in a face and visiting
 * the glyph's stored pixels. Both painters return the pen for the next character, so a caller
 * chains them by passing the result back in. A missing face and a missing glyph take the same path
 * and give nullopt before any pixel is touched.
 */
#include "framework/fonts/glyph_painter.h"

#include "framework/draw/pixel_blend.h"

namespace {

struct GlyphPixel {
    int dx;
    int dy;
    uint32_t alpha;
};

// A trailing group shorter than kFontPixelEntrySize is not visited.
template <typename Visit>
void ForEachPixel(const FontGlyph& glyph, Visit visit)
{
    for (size_t i = 0; i + kFontPixelEntrySize <= glyph.entries.size(); i += kFontPixelEntrySize)
        visit(GlyphPixel{glyph.entries[i], glyph.entries[i + 1], glyph.entries[i + 2]});
}

}  // namespace

// A size outside 0..7 must not be passed with a store: NarrowPixelSize indexes its table
// unchecked.
TextFont NarrowFont(const FontStore* fonts, int size)
{
    if (!fonts)
        return {};
    return {fonts->NarrowFace(size), FontStore::NarrowPixelSize(size)};
}

TextFont CurrentNarrowFont(const FontStore* fonts) { return fonts ? NarrowFont(fonts, fonts->FontSize()) : TextFont{}; }

TextFont CurrentWideFont(const FontStore* fonts)
{
    return fonts ? NarrowFont(fonts, kFirstFullFontSize + fonts->WideFontSize()) : TextFont{};
}

std::optional<int> GlyphAdvance(const FontFace* face, uint32_t code)
{
    const auto glyph = face ? face->Find(code) : std::nullopt;
    if (!glyph)
        return std::nullopt;
    return glyph->advance;
}

std::optional<int> PaintGlyph(const PixelSurface& surface, const FontFace* face, uint32_t code, int baseline,
                              int pen, uint32_t colour)
{
    const auto glyph = face ? face->Find(code) : std::nullopt;
    if (!glyph)
        return std::nullopt;
    const int left = pen + glyph->xOffset;
    // Rows grow downward: baseline 100 with top 12 puts dy 3 on row 91.
    const int top = baseline - glyph->top;
    ForEachPixel(*glyph, [&](GlyphPixel pixel) {
        const int row = top + pixel.dy;
        const int col = left + pixel.dx;
        // Clipping is per pixel, and the pen still moves by the full advance when the glyph lies
        // outside.
        if (surface.Contains(row, col))
            surface.At(row, col) = BlendTextPixel(surface.At(row, col), colour, pixel.alpha);
    });
    return pen + glyph->advance;
}

std::optional<int> PaintGlyphRunningUp(const PixelSurface& surface, const FontFace* face, uint32_t code,
                                       int baselineCol, int penRow, uint32_t colour)
{
    const auto glyph = face ? face->Find(code) : std::nullopt;
    if (!glyph)
        return std::nullopt;
    ForEachPixel(*glyph, [&](GlyphPixel pixel) {
        // Along the text is up the rows; the glyph's downward direction is to the right.
        const int row = penRow - (glyph->xOffset + pixel.dx);
        // With baselineCol 50 and top 12, dy 3 lands in column 41.
        const int col = baselineCol - glyph->top + pixel.dy;
        // Nothing is blended here, so a pixel of alpha 0 has to be skipped or it would come out
        // solid.
        if (pixel.alpha > 0 && surface.Contains(row, col))
            surface.At(row, col) = colour;
    });
    return penRow - glyph->advance;
}
