#pragma once
// Drawing glyphs of the bitmap fonts onto a pixel surface; shared by the text operations of Draw.
// Pen positions are optional: a character the font lacks gives nothing, since a real pen may
// well be negative.

#include <cstdint>
#include <optional>

#include "framework/draw/pixel_surface.h"
#include "framework/fonts/font_face.h"
#include "framework/fonts/font_store.h"

// A font size ready to draw: its face (null while not loaded) and its height in pixels, which
// puts the baseline that far below the text's row.
struct TextFont {
    const FontFace* face = nullptr;
    int pixelSize = 0;
};

TextFont NarrowFont(const FontStore* fonts, int size);
TextFont CurrentNarrowFont(const FontStore* fonts);
TextFont CurrentWideFont(const FontStore* fonts);

// 8-bit texts are Latin-1 bytes and end at NUL; UTF-16 texts also end at CR or LF.
constexpr uint32_t CodeOf(char c) { return static_cast<unsigned char>(c); }
constexpr uint32_t CodeOf(char16_t c) { return c; }
constexpr bool EndsText(char c) { return c == '\0'; }
constexpr bool EndsText(char16_t c) { return c == u'\0' || c == u'\r' || c == u'\n'; }

std::optional<int> GlyphAdvance(const FontFace* face, uint32_t code);

// Blends the glyph into the surface with its pen at `pen` on `baseline`; the pen after it.
std::optional<int> PaintGlyph(const PixelSurface& surface, const FontFace* face, uint32_t code, int baseline,
                              int pen, uint32_t colour);

// The glyph turned a quarter to the left, its pixels written solid: the pen runs up the rows
// from `penRow`, the baseline is column `baselineCol`. The pen row after it.
std::optional<int> PaintGlyphRunningUp(const PixelSurface& surface, const FontFace* face, uint32_t code,
                                       int baselineCol, int penRow, uint32_t colour);

// The glyphs of a text from the pen, the text's top at `row`; the final pen.
template <typename Char>
std::optional<int> PaintText(const PixelSurface& surface, TextFont font, int row, int pen, const Char* text,
                             uint32_t colour)
{
    for (; !EndsText(*text); ++text) {
        const auto next = PaintGlyph(surface, font.face, CodeOf(*text), row + font.pixelSize, pen, colour);
        if (!next)
            return std::nullopt;
        pen = *next;
    }
    return pen;
}

// Sum of the advances of a text.
template <typename Char>
std::optional<int> MeasureText(TextFont font, const Char* text)
{
    int width = 0;
    for (; !EndsText(*text); ++text) {
        const auto advance = GlyphAdvance(font.face, CodeOf(*text));
        if (!advance)
            return std::nullopt;
        width += *advance;
    }
    return width;
}
