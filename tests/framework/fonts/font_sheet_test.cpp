// A sheet of every font size, the big digits and the icon glyphs, written as a PNG into the
// build tree for a person to read.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/draw/guarded_layers.h"
#include "framework/fonts/font_store.h"
#include "framework/fonts/icon_glyphs.h"

namespace {

constexpr uint32_t kBackground = 0x00101820;
constexpr uint32_t kText = 0x00E6E6E6;
constexpr uint32_t kLabel = 0x0080C0FF;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The layers one under the other, as an 8-bit RGB PNG.
bool WritePng(const std::string& path, GuardedLayers& layers, std::initializer_list<int> pages)
{
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    const auto height = static_cast<png_uint_32>(Draw::kRows * pages.size());
    png_set_IHDR(png, info, Draw::kColumns, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(Draw::kColumns * 3);
    for (int page : pages)
        for (int r = 0; r < Draw::kRows; ++r) {
            for (int c = 0; c < Draw::kColumns; ++c) {
                const uint32_t pixel = layers.At(page, r, c);
                row[static_cast<size_t>(c * 3)] = static_cast<png_byte>(pixel >> 16);
                row[static_cast<size_t>(c * 3 + 1)] = static_cast<png_byte>(pixel >> 8);
                row[static_cast<size_t>(c * 3 + 2)] = static_cast<png_byte>(pixel);
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Whether the wide fonts hold every character of the text.
bool WideFontHolds(const FontStore& fonts, std::u16string_view text)
{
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

    int row = 4;
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        sheet.SetFontSize(size);
        const std::string label = std::to_string(FontStore::NarrowPixelSize(size)) + " px";
        sheet.DrawText(row, 4, label.c_str(), kLabel, 1);
        EXPECT_GE(sheet.DrawText(row, 66, "The quick brown fox jumps over the lazy dog. 0123456789 \xB5s \xB1" "5 mV",
                                 kText, 1), 0) << size;
        row += FontStore::NarrowPixelSize(size) + 8;
        EXPECT_GE(sheet.DrawText(row, 66, "Gr\xFC\xDF" "e: Kan\xE4le, Zeitbasis, Ma\xDF" "stab, \xC4\xD6\xDC \xE4\xF6\xFC \xDF",
                                 kText, 1), 0) << size;
        row += FontStore::NarrowPixelSize(size) + 10;
    }

    const std::u16string chinese = u"\u901A\u9053 \u89E6\u53D1 \u6D4B\u91CF \u5B58\u50A8";
    const bool hasChinese = WideFontHolds(fonts, chinese);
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

    sheet.SetFontSize(2);
    row += 6;
    EXPECT_GE(sheet.DrawBigNumber(row, 20, "-1.5", "mV", kText, 2), 0);
    EXPECT_GE(sheet.DrawBigNumber(row, 200, "0123456789", "Hz", 0x00FFCC00, 2), 0);
    row += 34;
    int col = 10;
    for (int index = 0; index < static_cast<int>(kIconGlyphCount); ++index) {
        if (fonts.IconGlyphs()[static_cast<size_t>(index)].height <= kIconRowMargin)
            continue;
        sheet.DrawText(row, col, std::to_string(index).c_str(), kLabel, 2);
        col = std::max(sheet.DrawBigGlyph(row + 16, col, index, 0x0000CCCC, 2), col + 16) + 6;
    }

    const std::string path = SCOPE_FONT_SHEET;
    ASSERT_TRUE(WritePng(path, sheet, {1, 2})) << path;
    std::printf("font sheet: %s\n", path.c_str());
}

}  // namespace
