// Text on one line: blending, missing characters, measuring, fitting, running up the screen
// and the capture banner.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/fonts/text_fixture.h"

namespace {

// Narrow size 4 and wide size 0 are both 14 px: the baseline is 14 rows below the text's row.
constexpr int8_t kFontPixels = 14;

// The glyph's fields here are code, x offset 1, top 3, advance 6 and pixels {dx, dy, coverage}.
// With coverage 128 the red byte becomes (127 * 0x20 + 128 * 0xFF) >> 8 = 0x8F. Full coverage
// gives 0xFE rather than 0xFF, because the shift divides by 256 while the weights add up to 255.
TEST_F(TextTest, BlendsEachPixelByItsCoverage)
{
    LoadFont({{'a', 1, 3, 6, {{0, 0, 0}, {1, 0, 128}, {2, 0, 255}}}});
    layers_.Clear(kLayer, 0x00204060);
    // The result is the pen column after the text: 20 plus the advance of 6.
    EXPECT_EQ(layers_.DrawText(10, 20, "a", kInk, kLayer), 26);

    struct Case {
        int col;
        uint32_t expected;
    };
    // Row 10 + 14 - top 3; columns from pen 20 + x offset 1. ((255 - a) * old + a * ink) >> 8.
    const Case cases[] = {
        {21, 0x00204060},  // a = 0: untouched, alpha byte too
        {22, 0xFF8F5F4F},  // a = 128
        {23, 0xFFFE7F3F},  // a = 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(layers_.At(kLayer, 21, c.col), c.expected) << "column " << c.col;
    // Two of the three glyph pixels differ from the background; a pixel of zero coverage must not
    // be written at all.
    EXPECT_EQ(layers_.Changed(kLayer, 0x00204060).size(), 2u);
}

// A text is drawn glyph by glyph and gives up at the first character the font lacks. Layer 1 gets
// the text with the gap, layer 2 just the part before it, and equal layers prove both that "ab"
// was drawn and that the final "a" was not.
TEST_F(TextTest, MissingCharacterFailsAfterDrawingTheOnesBefore)
{
    LoadFont(DotFont(u"ab", 7, kFontPixels));
    struct Case {
        std::string name;
        // With `whole` set, the text includes a character that the font lacks.
        std::function<int(Draw&, int layer, bool whole)> draw;
    };
    const Case cases[] = {
        {"narrow", [](Draw& d, int layer, bool whole) { return d.DrawText(5, 5, whole ? "abqa" : "ab", kInk, layer); }},
        {"wide", [](Draw& d, int layer, bool whole) { return d.DrawWideText(5, 5, whole ? u"ab\u4E2Da" : u"ab", kInk, layer); }},
    };
    for (const Case& c : cases) {
        layers_.Clear(1, 0);
        layers_.Clear(2, 0);
        EXPECT_EQ(c.draw(layers_, 1, true), -1) << c.name;
        // Two advances of 7 from column 5 end at 19.
        EXPECT_EQ(c.draw(layers_, 2, false), 19) << c.name;
        EXPECT_TRUE(layers_.SameLayers(1, 2)) << c.name;
    }
}

// The byte 0xB5 is negative where char is signed and is no valid UTF-8 by itself, so the lookup
// has to take it as the unsigned code 0xB5. Two of them measure 2 * 9 = 18.
TEST_F(TextTest, EightBitTextsAreLatin1Bytes)
{
    // A top equal to the baseline of 14 cancels it, so the dot lands on the text's own row: 30 +
    // 14 - 14.
    LoadFont({DotGlyph(0xB5, 9, kFontPixels)});
    EXPECT_EQ(layers_.DrawText(30, 40, "\xB5", kInk, kLayer), 49);
    EXPECT_EQ(layers_.Changed(kLayer), PixelSet({{30, 40}}));
    EXPECT_EQ(layers_.TextWidth(Draw::kNarrowText, "\xB5\xB5"), 18);
}

TEST_F(TextTest, DamagedOrAbsentFontsDrawNothing)
{
    // This drawer never gets a font store. Drawing reports -1, while an empty text still measures
    // 0 because it needs no glyph.
    GuardedLayers unbound;
    EXPECT_EQ(unbound.DrawText(0, 0, "a", kInk, kLayer), -1);
    EXPECT_EQ(unbound.TextWidth(Draw::kNarrowText, ""), 0);
    EXPECT_EQ(unbound.DrawBigGlyph(0, 0, 25, kInk, kLayer), -1);
    EXPECT_TRUE(unbound.Changed(kLayer).empty());
}

// A fitted text must stay strictly below the width. Three glyphs of 10 are not below 30, so two
// fit; at 31 the third fits as well. The length counts bytes, so three wide characters give 6,
// whereas FitText returns the shortened text itself.
TEST_F(TextTest, MeasuresAndFitsTexts)
{
    LoadFont(DotFont(u"ab", 10, kFontPixels));
    struct Case {
        std::string name;
        int result;
        int expected;
    };
    // Measuring and fitting are called through a const reference, so they must compile as
    // operations that don't change the drawer.
    const Draw& d = layers_;
    const Case cases[] = {
        {"narrow width", d.TextWidth(Draw::kNarrowText, "abba"), 40},
        {"wide width stops at CR", d.TextWidth(Draw::kWideText, u"ab\rab"), 20},
        {"wide width stops at LF", d.TextWidth(Draw::kWideText, u"a\nab"), 10},
        {"empty text", d.TextWidth(Draw::kNarrowText, ""), 0},
        {"narrow text in the wide mode", d.TextWidth(Draw::kWideText, "ab"), 0},
        {"wide text in the narrow mode", d.TextWidth(Draw::kNarrowText, u"ab"), 0},
        {"null text", d.TextWidth(Draw::kNarrowText, static_cast<const char*>(nullptr)), -1},
        {"missing character", d.TextWidth(Draw::kNarrowText, "abc"), -1},
        {"fit below the width", d.FitTextLength(Draw::kNarrowText, "aaaa", 30), 2},
        {"fit one pixel more", d.FitTextLength(Draw::kNarrowText, "aaaa", 31), 3},
        {"fit counts bytes of wide texts", d.FitTextLength(Draw::kWideText, u"aaaa", 31), 6},
        {"fit with a missing character", d.FitTextLength(Draw::kNarrowText, "ac", 100), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_EQ(d.FitText(Draw::kNarrowText, "abab", 31), "aba");
    EXPECT_EQ(d.FitText(Draw::kWideText, u"abab", 21), u"ab");
}

TEST_F(TextTest, EmptyNullAndClippedTexts)
{
    LoadFont(DotFont(u"a", 10, kFontPixels));
    // A text without glyphs returns the column it started from, which keeps it apart from the -1
    // of a null text or a zero width.
    EXPECT_EQ(layers_.DrawText(0, 33, "", kInk, kLayer), 33);
    EXPECT_EQ(layers_.DrawTextXY(33, 0, nullptr, kInk, kLayer), -1);
    EXPECT_EQ(layers_.DrawWideText(0, 33, u"\n", kInk, kLayer), 33);
    EXPECT_EQ(layers_.DrawWideTextClipped(0, 0, u"aaaa", 0, kInk, kLayer), -1);
    EXPECT_EQ(layers_.DrawWideTextClipped(0, 0, nullptr, 10, kInk, kLayer), -1);
    // Checked before the calls below, which do draw on the same layer.
    EXPECT_TRUE(layers_.Changed(kLayer).empty());

    // The third glyph ends exactly at the width and is drawn; the fourth would pass it.
    EXPECT_EQ(layers_.DrawWideTextClipped(0, 0, u"aaaa", 30, kInk, kLayer), 30);
    // Glyphs end at 10, 20 and 30; the third would pass 29, so the result is 20. Ending exactly at
    // the width is allowed here, unlike in FitTextLength.
    EXPECT_EQ(layers_.DrawWideTextClipped(50, 0, u"aaaa", 29, kInk, kLayer), 20);
    EXPECT_EQ(layers_.Changed(kLayer), PixelSet({{0, 0}, {0, 10}, {0, 20}, {50, 0}, {50, 10}}));
}

TEST_F(TextTest, SolidWideTextRunsUpTheScreen)
{
    // Pixels {dx, dy, alpha}: written solid whatever their coverage, except none at all.
    LoadFont({{'L', 1, 5, 7, {{0, 0, 128}, {1, 0, 0}, {2, 1, 255}}}});
    layers_.Clear(kLayer, 0x00111111);
    // The pen starts at row 100 and moves up by 7 per glyph: 100, 93, then 86. The first glyph's
    // last pixel lands in row 100 - (1 + 2) = 97 and column 50 + 14 - 5 + 1 = 60.
    EXPECT_EQ(layers_.DrawWideTextSolid(100, 50, u"LL", kInk, kLayer), 86);
    // Row = pen row - (x offset + dx); column = col + 14 - top + dy.
    EXPECT_EQ(layers_.Changed(kLayer, 0x00111111), PixelSet({{99, 59}, {97, 60}, {92, 59}, {90, 60}}));
    // This pixel has coverage 128, yet it holds the plain ink with nothing of the background mixed
    // in.
    EXPECT_EQ(layers_.At(kLayer, 99, 59), kInk);
    EXPECT_EQ(layers_.DrawWideTextSolid(100, 50, u"Lx", kInk, kLayer), -1);
}

TEST_F(TextTest, FontSelectionGoesThroughTheStore)
{
    LoadFont(DotFont(u"a", 10, kFontPixels));
    struct Case {
        std::function<void(Draw&)> select;
        int narrow;
        int wide;
    };
    // The expected pair covers both sizes, so each row also shows that the other size keeps its
    // starting value, 4 for narrow or 0 for wide. The setters accept 7 and 3 as the highest sizes
    // here and ignore 8 and 4.
    const Case cases[] = {
        {[](Draw& d) { d.SelectFont(6); }, 5, 0},        {[](Draw& d) { d.SelectFont(12); }, 1, 0},
        {[](Draw& d) { d.SelectFont(16); }, 2, 0},       {[](Draw& d) { d.SelectFont(-1); }, 2, 0},
        {[](Draw& d) { d.SelectWideFont(3); }, 4, 2},    {[](Draw& d) { d.SelectWideFont(4); }, 4, 1},
        {[](Draw& d) { d.SetFontSize(8); }, 4, 0},       {[](Draw& d) { d.SetFontSize(7); }, 7, 0},
        {[](Draw& d) { d.SetWideFontSize(3); }, 4, 3},   {[](Draw& d) { d.SetWideFontSize(4); }, 4, 0},
    };
    for (const Case& c : cases) {
        // A new store per case keeps one selection from leaking into the next.
        FontStore fresh;
        GuardedLayers drawer;
        drawer.SetFontStore(&fresh);
        c.select(drawer);
        EXPECT_EQ(fresh.FontSize(), c.narrow);
        EXPECT_EQ(fresh.WideFontSize(), c.wide);
    }
    // The baseline follows the size: 20 px for size 7.
    layers_.SetFontSize(7);
    layers_.DrawText(0, 0, "a", kInk, kLayer);
    EXPECT_EQ(layers_.Changed(kLayer), PixelSet({{20 - kFontPixels, 0}}));
}

// Supplies the two variable words of the banner, so the full text can be spelled out in the test.
class FixedIdentity final : public BannerIdentity {
public:
    std::string ModelName() const override { return "KX-2"; }
    std::string SecondText() const override { return "B7"; }
};

TEST_F(TextTest, BannerWritesTheIdentityInTheTwentyPixelFont)
{
    // Advances that differ per character, so the pen positions spell the text.
    std::vector<TestGlyph> glyphs;
    // Covers printable ASCII with advances from 2 to 6, for example 2 for 'K' (75 % 5 = 0) and 5
    // for 'X' (88 % 5 = 3).
    for (char16_t code = 0x20; code < 0x7F; ++code)
        glyphs.push_back(DotGlyph(code, static_cast<int8_t>(code % 5 + 2), kFontPixels));
    LoadFont(glyphs);
    FixedIdentity identity;
    layers_.SetBannerIdentity(&identity);
    std::vector<uint32_t> banner(800 * 38, 0);
    std::vector<uint32_t> expected(800 * 38, 0);

    const int end = layers_.DrawBanner(banner.data(), 800, 38);
    // The banner leaves the narrow size at 4, so the test has to select size 7 itself before
    // drawing the reference.
    EXPECT_EQ(fonts_.FontSize(), 4);
    layers_.SetFontSize(7);
    EXPECT_EQ(layers_.DrawTextIntoPicture(expected.data(), 800, 38, 16, 130, "VELKOTRON TECHNOLOGY KX-2 B7 1GSa/s", 0xDDDD29),
              end);
    // Without this, two failed calls would agree on -1 and on two blank pictures.
    EXPECT_GT(end, 130);
    EXPECT_EQ(banner, expected);
}

}  // namespace
