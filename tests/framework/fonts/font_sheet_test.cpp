// A sheet of every font size, the big digits and the icon glyphs, written as a PNG into the
// build tree for a person to read.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/draw/guarded_layers.h"
#include "framework/fonts/font_store.h"
#include "framework/fonts/icon_glyphs.h"
#include "support/png_image.h"

namespace {

constexpr uint32_t kBackground = 0x00101820;
constexpr uint32_t kText = 0x00E6E6E6;
constexpr uint32_t kLabel = 0x0080C0FF;

// The layers one under the other.
bool WriteLayers(const std::string& path, GuardedLayers& layers, std::initializer_list<int> pages)
{
    // Pixels are appended row by row and page by page, so the layers stack downwards in the order
    // given and the image is as many layers high as there are pages.
    std::vector<uint32_t> pixels;
    for (int page : pages)
        for (int r = 0; r < Draw::kRows; ++r)
            for (int c = 0; c < Draw::kColumns; ++c)
                pixels.push_back(layers.At(page, r, c));
    return WritePng(path, Draw::kColumns, static_cast<uint32_t>(Draw::kRows * pages.size()), pixels);
}

// Whether the wide fonts hold every character of the text.
bool WideFontHolds(const FontStore& fonts, std::u16string_view text)
{
    // Wide size 0 stands for the other sizes. Its face is used without a null check, so the full
    // fonts must be loaded before this is called.
    for (char16_t c : text)
        if (!fonts.WideFace(0)->Find(c))
            return false;
    return true;
}

TEST(FontSheet, EverySizeDigitAndIconGlyph)
{
    FontStore fonts;
    ASSERT_EQ(fonts.LoadAsciiFonts(SCOPE_HARMONY_FONT_DIR), 0);
    ASSERT_EQ(fonts.LoadFonts(SCOPE_HARMONY_FONT_DIR), 0);
    GuardedLayers sheet;
    sheet.SetFontStore(&fonts);
    sheet.Clear(1, kBackground);
    sheet.Clear(2, kBackground);

    // Layer 1 takes two lines per narrow size. The step grows with the font's pixel size, plus 8
    // between the two lines and 10 before the next size, so larger sizes do not overlap.
    int row = 4;
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        sheet.SetFontSize(size);
        const std::string label = std::to_string(FontStore::NarrowPixelSize(size)) + " px";
        sheet.DrawText(row, 4, label.c_str(), kLabel, 1);
        // The result is tested as well as drawn: a negative value means the text could not be
        // drawn in this size. The literal is Latin-1 and is split after \xB1, since the digit 5
        // would otherwise join the hex escape.
        EXPECT_GE(sheet.DrawText(row, 66, "The quick brown fox jumps over the lazy dog. 0123456789 \xB5s \xB1" "5 mV",
                                 kText, 1), 0) << size;
        row += FontStore::NarrowPixelSize(size) + 8;
        EXPECT_GE(sheet.DrawText(row, 66, "Gr\xFC\xDF" "e: Kan\xE4le, Zeitbasis, Ma\xDF" "stab, \xC4\xD6\xDC \xE4\xF6\xFC \xDF",
                                 kText, 1), 0) << size;
        row += FontStore::NarrowPixelSize(size) + 10;
    }

    const std::u16string chinese = u"\u901A\u9053 \u89E6\u53D1 \u6D4B\u91CF \u5B58\u50A8";
    // Chinese glyphs get into the files only through the text sources, so the sheet asks first and
    // draws a note in their place when one is missing.
    const bool hasChinese = WideFontHolds(fonts, chinese);
    // The row starts again at the top because the wide sizes go on layer 2. It is not reset after
    // them: the big digits and icons continue below the last wide line.
    row = 4;
    for (int size = 0; size < kWideFontSizes; ++size) {
        sheet.SetWideFontSize(size);
        const std::u16string lines[] = {
            u"Wide: Trigger level 1.25 V, time base 500 \u00B5s/div",
            u"Deutsch: Triggerpegel, Zeitbasis, Kan\u00E4le, Gr\u00F6\u00DFe",
            u"\u03A9 \u03BC \u0394 \u00B1 \u2264 \u2265 \u2260 \u2192 \u2190 \u2191 \u2193 \u221E \u221A \u2026 \u201Cquoted\u201D \u2013",
            hasChinese ? chinese : u"(no Chinese in the font files yet)",
        };
        for (const std::u16string& line : lines) {
            EXPECT_GE(sheet.DrawWideText(row, 60, line.c_str(), kText, 2), 0) << size;
            row += FontStore::WidePixelSize(size) + 6;
        }
    }

    // Every accented letter of the four languages added after German, wrapped at the width.
    sheet.Clear(3, kBackground);
    const std::u16string languageLines[] = {
        u"Polski: Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144. "
        u"ZA\u017B\u00D3\u0141\u0106 G\u0118\u015AL\u0104 JA\u0179\u0143.",
        u"Fran\u00E7ais\u00A0: \u0152uvre, c\u0153ur, \u00E0 \u00E2 \u00E6 \u00E7 \u00E9 \u00E8 \u00EA \u00EB \u00EE "
        u"\u00EF \u00F4 \u00F9 \u00FB \u00FC \u00FF \u00C0 \u00C2 \u00C6 \u00C7 \u00C9 \u00C8 \u00CA \u00CB "
        u"\u00CE \u00CF \u00D4 \u00D9 \u00DB \u00DC \u0178",
        u"Espa\u00F1ol: \u00BFSe\u00F1al? \u00A1S\u00ED! \u00E1 \u00E9 \u00ED \u00F3 \u00FA \u00F1 \u00FC "
        u"\u00C1 \u00C9 \u00CD \u00D3 \u00DA \u00D1 \u00DC",
        u"Italiano: Perch\u00E9 citt\u00E0 pi\u00F9, \u00E0 \u00E8 \u00E9 \u00EC \u00F2 \u00F9 "
        u"\u00C0 \u00C8 \u00C9 \u00CC \u00D2 \u00D9",
    };
    int languageRow = 4;
    for (int size = 0; size < kWideFontSizes; ++size) {
        sheet.SetWideFontSize(size);
        for (const std::u16string& line : languageLines) {
            EXPECT_GE(sheet.DrawWideTextWrapped(languageRow, 20, line.c_str(), 760, kText, 3), 0) << size;
            // The step depends on whether the text wraps: a line whose unwrapped width is over 760
            // gets 48 rows, room for two lines, and a shorter one gets 26. A text that needed
            // three lines would run into the next one.
            languageRow += sheet.TextWidth(Draw::kWideText, line.c_str()) > 760 ? 48 : 26;
        }
    }

    sheet.SetFontSize(2);
    // This is still the row counter of layer 2, left just under the wide samples; the language
    // lines on layer 3 kept their own counter.
    row += 6;
    EXPECT_GE(sheet.DrawBigNumber(row, 20, "-1.5", "mV", kText, 2), 0);
    EXPECT_GE(sheet.DrawBigNumber(row, 200, "0123456789", "Hz", 0x00FFCC00, 2), 0);
    row += 34;
    int col = 10;
    for (int index = 0; index < static_cast<int>(kIconGlyphCount); ++index) {
        // Icons no taller than the row margin are left out together with their label, so the
        // numbers on the sheet can have gaps.
        if (fonts.IconGlyphs()[static_cast<size_t>(index)].height <= kIconRowMargin)
            continue;
        sheet.DrawText(row, col, std::to_string(index).c_str(), kLabel, 2);
        // The next column is the end of the glyph, or at least 16 past its start so that the index
        // above it has room, plus a gap of 6. From column 10, a glyph ending at 20 moves on to 32
        // and one ending at 40 moves on to 46.
        col = std::max(sheet.DrawBigGlyph(row + 16, col, index, 0x0000CCCC, 2), col + 16) + 6;
    }

    const std::string path = SCOPE_FONT_SHEET;
    // Layers 1, 2 and 3 appear from top to bottom as narrow sizes, wide sizes with digits and
    // icons, and language samples.
    ASSERT_TRUE(WriteLayers(path, sheet, {1, 2, 3})) << path;
    std::printf("font sheet: %s\n", path.c_str());
}

}  // namespace
