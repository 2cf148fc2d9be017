// Text on a line: measuring, fitting and drawing 8-bit and UTF-16 texts, and the capture banner.

#include "framework/draw/draw.h"
#include "framework/fonts/font_store.h"
#include "framework/fonts/glyph_painter.h"

namespace {

constexpr int kBannerRow = 16;
constexpr int kBannerColumn = 130;
constexpr uint32_t kBannerColour = 0xDDDD29;
constexpr int kBannerFontSize = 7;

// The number of leading characters whose advances stay below `limit`, or nothing.
template <typename Char>
std::optional<int> FittingCount(TextFont font, const Char* text, int64_t limit)
{
    // Characters after the first one that does not fit are never looked up, so one the font lacks
    // there does not cause a failure.
    int count = 0;
    int64_t used = 0;
    for (; !EndsText(text[count]); ++count) {
        const auto advance = GlyphAdvance(font.face, CodeOf(text[count]));
        if (!advance)
            return std::nullopt;
        // Reaching the limit already counts as too wide: with advances of 10, a limit of 30 keeps
        // two characters and 31 keeps three.
        if (used + *advance >= limit)
            break;
        used += *advance;
    }
    return count;
}

// Turns the empty result of the font helpers into the -1 that the public text methods return.
int PenOrFailure(std::optional<int> pen) { return pen.value_or(-1); }

}  // namespace

void Draw::SelectFont(int id)
{
    // Without a bound store the selection is dropped, not remembered for a store bound later.
    if (fonts_)
        fonts_->SelectFont(id);
}

void Draw::SelectWideFont(int id)
{
    if (fonts_)
        fonts_->SelectWideFont(id);
}

void Draw::SetFontSize(int size)
{
    if (fonts_)
        fonts_->SetFontSize(size);
}

void Draw::SetWideFontSize(int size)
{
    if (fonts_)
        fonts_->SetWideFontSize(size);
}

int Draw::TextWidth(int mode, const char* text) const
{
    // Null is tested before the mode, so a null text gives -1 even with the wrong mode.
    if (!text)
        return -1;
    if (mode != kNarrowText)
        return 0;
    return PenOrFailure(MeasureText(CurrentNarrowFont(fonts_), text));
}

int Draw::TextWidth(int mode, const char16_t* text) const
{
    if (!text)
        return -1;
    // A UTF-16 text passed with kNarrowText measures 0, which is not reported as a failure.
    if (mode != kWideText)
        return 0;
    return PenOrFailure(MeasureText(CurrentWideFont(fonts_), text));
}

int Draw::FitTextLength(int mode, const char* text, int width) const
{
    if (!text)
        return -1;
    if (mode != kNarrowText)
        return 0;
    return PenOrFailure(FittingCount(CurrentNarrowFont(fonts_), text, width));
}

int Draw::FitTextLength(int mode, const char16_t* text, int width) const
{
    if (!text)
        return -1;
    if (mode != kWideText)
        return 0;
    const auto count = FittingCount(CurrentWideFont(fonts_), text, width);
    // Five characters give 10 bytes. The failure value is kept out of the multiplication so that
    // it stays -1.
    return count ? *count * static_cast<int>(sizeof(char16_t)) : -1;
}

std::string Draw::FitText(int mode, const char* text, int width) const
{
    const int count = FitTextLength(mode, text, width);
    // Failure and a count of zero both give an empty string, so a caller who must tell them apart
    // needs FitTextLength. The test also keeps a null text, counted as -1, away from the string
    // constructor.
    return count > 0 ? std::string(text, static_cast<size_t>(count)) : std::string();
}

std::u16string Draw::FitText(int mode, const char16_t* text, int width) const
{
    const int bytes = FitTextLength(mode, text, width);
    // FitTextLength reports bytes here, so they are turned back into code units: 10 bytes copy
    // five characters.
    return bytes > 0 ? std::u16string(text, static_cast<size_t>(bytes) / sizeof(char16_t)) : std::u16string();
}

int Draw::DrawText(int row, int col, const char* text, uint32_t colour, int layer)
{
    if (!text)
        return -1;
    return PenOrFailure(PaintText(Layer(layer), CurrentNarrowFont(fonts_), row, col, text, colour));
}

int Draw::DrawTextXY(int col, int row, const char* text, uint32_t colour, int layer)
{
    return DrawText(row, col, text, colour, layer);
}

int Draw::DrawWideText(int row, int col, const char16_t* text, uint32_t colour, int layer)
{
    if (!text)
        return -1;
    return PenOrFailure(PaintText(Layer(layer), CurrentWideFont(fonts_), row, col, text, colour));
}

int Draw::DrawWideTextClipped(int row, int col, const char16_t* text, int width, uint32_t colour, int layer)
{
    if (!text || width < 1)
        return -1;
    // Fetched once, so that measuring and painting work from the same font value.
    const TextFont font = CurrentWideFont(fonts_);
    // FittingCount stops on reaching its limit, so one more pixel lets a text exactly as wide as
    // width through: three advances of 10 fit a width of 30. The sum is made in 64 bits because
    // width may be the largest int.
    const auto count = FittingCount(font, text, int64_t{width} + 1);
    // A character the font lacks within the measured part ends the call here, before anything is
    // painted.
    if (!count)
        return -1;
    // PaintText gets no length, so the part that fits is copied to give it a terminator of its
    // own.
    const std::u16string fitting(text, static_cast<size_t>(*count));
    return PenOrFailure(PaintText(Layer(layer), font, row, col, fitting.c_str(), colour));
}

int Draw::DrawWideTextSolid(int row, int col, const char16_t* text, uint32_t colour, int layer)
{
    if (!text)
        return -1;
    const TextFont font = CurrentWideFont(fonts_);
    const PixelSurface surface = Layer(layer);
    int penRow = row;
    for (; !EndsText(*text); ++text) {
        // Glyphs are chained through the pen row: each call returns where the next one starts,
        // while the column stays one pixelSize to the right of col. If a glyph fails, those before
        // it stay drawn.
        const auto next = PaintGlyphRunningUp(surface, font.face, CodeOf(*text), col + font.pixelSize, penRow, colour);
        if (!next)
            return -1;
        penRow = *next;
    }
    return penRow;
}

int Draw::DrawTextIntoPicture(uint32_t* pixels, int width, int height, int row, int col, const char* text,
                              uint32_t colour)
{
    if (!pixels || !text || width < 1 || height < 1)
        return -1;
    // The surface carries the picture's own size, so pixels must hold width * height entries; the
    // layer size plays no part.
    const PixelSurface picture{pixels, width, height};
    return PenOrFailure(PaintText(picture, CurrentNarrowFont(fonts_), row, col, text, colour));
}

int Draw::DrawBanner(uint32_t* pixels, int width, int height)
{
    if (!pixels || width < 1 || height < 1)
        return -1;
    const std::string model = identity_ ? identity_->ModelName() : std::string();
    const std::string second = identity_ ? identity_->SecondText() : std::string();
    // The separating spaces are fixed, so without an identity three spaces stand before 1GSa/s.
    const std::string banner = "VELKOTRON TECHNOLOGY " + model + " " + second + " 1GSa/s";
    // Drawn in its own size rather than through the shared current size, which the main
    // loop may be using at the same time.
    const PixelSurface picture{pixels, width, height};
    // The text starts at a fixed place whatever the picture's size, so a small picture may show
    // only part of it or none.
    return PenOrFailure(PaintText(picture, NarrowFont(fonts_, kBannerFontSize), kBannerRow, kBannerColumn,
                                  banner.c_str(), kBannerColour));
}
