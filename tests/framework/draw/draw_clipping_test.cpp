// Every primitive drawn across the edges of its layer or picture changes only pixels inside it:
// nothing before or after the layer (the guard rows), and nothing wrapped round into the next
// or previous row.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "framework/fonts/text_fixture.h"

namespace {

// Columns pen - 2 .. pen + 3 and rows baseline - 4 .. baseline + 3: a glyph that reaches left
// of its pen and below its baseline.
TestGlyph BlockGlyph(uint16_t code)
{
    // The advance of 5 is one less than the 6 columns drawn, so neighbouring glyphs share a
    // column: with the pen at 0, "XX" covers columns -2 to 3 and then 3 to 8. The expected areas
    // below depend on this.
    TestGlyph glyph{code, -2, 4, 5, {}};
    for (uint8_t dy = 0; dy < 8; ++dy)
        for (uint8_t dx = 0; dx < 6; ++dx)
            glyph.pixels.push_back({dx, dy, 255});
    return glyph;
}

// The two sets bound the result from both sides. A pixel in allowed but not in must may go either
// way, equal sets pin the drawing exactly, and two empty sets mean that the call draws nothing.
struct ClipCase {
    std::string name;
    std::function<void(Draw&)> draw;
    PixelSet allowed;  // the pixels that may change
    PixelSet must;     // the pixels that must change
};

class ClippingTest : public TextTest {
protected:
    // The space has an advance but no pixels; the wrapped text case needs it as its break point.
    void SetUp() override { LoadFont({{u' ', 0, 0, 5, {}}, BlockGlyph('X')}); }

    // Runs one case on fresh layers, so pixels from an earlier case can't satisfy must or break
    // allowed. Only the font store is shared with the fixture.
    void Check(const ClipCase& c)
    {
        GuardedLayers layers;
        layers.SetFontStore(&fonts_);
        c.draw(layers);
        // The guard rows reveal writes before or after the layer. A write that wraps into a
        // neighbouring row stays inside the layer and leaves them intact, so only the allowed set
        // can reveal it.
        EXPECT_TRUE(layers.GuardsIntact(kLayer)) << c.name;
        const PixelSet changed = layers.Changed(kLayer);
        for (const auto& pixel : changed)
            EXPECT_TRUE(c.allowed.contains(pixel)) << c.name << ": " << pixel.first << "," << pixel.second;
        // Without this half, a primitive that drew nothing at all would pass.
        for (const auto& pixel : c.must)
            EXPECT_TRUE(changed.contains(pixel)) << c.name << ": missing " << pixel.first << "," << pixel.second;
    }
};

// Primitives differ at the edges: straight lines, outlines and fills keep the part inside the
// layer, while a circle past the left edge or a DrawLineAny with an end above the layer draws
// nothing. The cases with INT_MIN and INT_MAX need coordinate arithmetic that survives the whole
// int range.
TEST_F(ClippingTest, PixelsLinesAndShapes)
{
    // Clipping must not restart a pattern at the edge. Dashes of 2 from row -5 cover -5 and -4, -1
    // and 0, then 3 and 4, which leaves rows 0, 3 and 4. The zigzag repeats every 10 columns, so
    // from row 2 at column -20 it is back on row 2 at columns 0 and 790, and reaches row 0 at
    // column 2.
    const ClipCase cases[] = {
        {"pixels off every edge and the last one",
         [](Draw& d) {
             for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {480, 0}, {0, 800}, {479, 799}})
                 d.SetPixel(row, col, kInk, kLayer);
         },
         {{479, 799}}, {{479, 799}}},
        {"line from left of the layer", [](Draw& d) { d.DrawLine(0, -10, 0, 5, kInk, kLayer); }, Area(0, 1, 0, 5),
         {{0, 0}, {0, 4}}},
        {"line past the bottom", [](Draw& d) { d.DrawLine(470, 799, 490, 799, kInk, kLayer); },
         Area(470, 480, 799, 800), {{479, 799}}},
        {"line past the right edge", [](Draw& d) { d.DrawLine(475, 790, 475, 810, kInk, kLayer); },
         Area(475, 476, 790, 800), {{475, 799}}},
        {"line above the layer", [](Draw& d) { d.DrawLine(-1, 0, -1, 10, kInk, kLayer); }, {}, {}},
        {"line over the whole int range", [](Draw& d) { d.DrawLine(0, INT_MIN, 0, INT_MAX, kInk, kLayer); },
         Area(0, 1, 0, 800), {{0, 0}, {0, 799}}},
        {"dashes from above the layer keep their phase",
         [](Draw& d) { d.DrawDashedLine(-5, 3, 5, 3, kInk, 2, kLayer); }, {{0, 3}, {3, 3}, {4, 3}},
         {{0, 3}, {3, 3}, {4, 3}}},
        {"dashes past the right edge", [](Draw& d) { d.DrawDashedLineXY(795, 479, 900, 479, kInk, 1, kLayer); },
         Area(479, 480, 795, 800), {{479, 795}, {479, 797}, {479, 799}}},
        {"zigzag across the top and both sides", [](Draw& d) { d.DrawZigzagLine(2, -20, 810, kInk, kLayer); },
         Area(0, 3, 0, 800), {{2, 0}, {0, 2}, {2, 790}}},
        {"zigzag on the last row", [](Draw& d) { d.DrawZigzagLine(479, 795, 805, kInk, kLayer); },
         Area(474, 480, 795, 800), {{479, 795}, {475, 799}}},
        {"outline from above left", [](Draw& d) { d.DrawRect(-5, -5, 10, 10, kInk, kLayer); }, Area(0, 6, 0, 6),
         {{0, 5}, {5, 0}}},
        {"outline past the far corner", [](Draw& d) { d.DrawRect(475, 795, 10, 10, kInk, kLayer); },
         Area(475, 480, 795, 800), {{475, 795}, {479, 795}, {475, 799}}},
        {"checked outline from above left", [](Draw& d) { d.DrawRectChecked(-5, -5, 10, 10, kInk, kLayer); },
         Area(0, 6, 0, 6), {{0, 5}, {5, 0}}},
        {"outline over the whole int range",
         [](Draw& d) { d.DrawRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, kInk, kLayer); }, {}, {}},
        {"fill from above left", [](Draw& d) { d.FillRect(-5, -5, 10, 10, kInk, kLayer); }, Area(0, 5, 0, 5),
         {{0, 0}, {4, 4}}},
        {"fill to the far limits", [](Draw& d) { d.FillRect(470, 790, 9, 10, kInk, kLayer); },
         Area(470, 480, 790, 799), {{479, 798}}},
        {"column-first fill from the left", [](Draw& d) { d.FillRectXY(-5, 470, 10, 10, kInk, kLayer); },
         Area(470, 480, 0, 5), {{479, 0}}},
        {"fill from the far negative", [](Draw& d) { d.FillRect(INT_MIN, INT_MIN, 10, 10, kInk, kLayer); }, {}, {}},
        {"shade from above left", [](Draw& d) { d.ShadeRect(-5, -5, 10, 10, kInk, kLayer); }, Area(0, 5, 0, 5),
         {{0, 0}, {4, 4}}},
        {"circle touching row 480", [](Draw& d) { d.DrawCircle(475, 400, 5, kInk, kLayer); },
         Area(470, 480, 395, 406), {{470, 400}, {475, 395}, {475, 405}}},
        {"circle left of the layer", [](Draw& d) { d.DrawCircle(100, 3, 5, kInk, kLayer); }, {}, {}},
        {"line in any direction with an end above", [](Draw& d) { d.DrawLineAny(-1, 0, 5, 5, kInk, kLayer); }, {},
         {}},
        {"line in any direction to the last pixel", [](Draw& d) { d.DrawLineAny(479, 799, 470, 790, kInk, kLayer); },
         Area(470, 480, 790, 800), {{479, 799}, {470, 790}}},
    };
    for (const ClipCase& c : cases)
        Check(c);
}

TEST_F(ClippingTest, TextAndGlyphs)
{
    // With the font in use here a glyph's top lies 10 rows below the given row: from row -16 it
    // covers -6 to 1, so rows 0 and 1 remain, and from 465 it covers 475 to 482, cut after 479.
    // DrawWideTextSolid runs up the layer instead: the glyph's columns become rows 5 down to 0
    // around row 3, and its rows become columns from 798. In the text lines case, the second glyph
    // of each line just reaches column 0.
    const ClipCase cases[] = {
        {"text from above left", [](Draw& d) { d.DrawText(-16, -3, "XX", kInk, kLayer); }, Area(0, 2, 0, 6),
         {{0, 0}, {1, 5}}},
        {"text across the far corner", [](Draw& d) { d.DrawText(465, 796, "XX", kInk, kLayer); },
         Area(475, 480, 794, 800), {{479, 799}, {475, 794}}},
        {"wide text across the far corner", [](Draw& d) { d.DrawWideText(465, 796, u"XX", kInk, kLayer); },
         Area(475, 480, 794, 800), {{479, 799}}},
        {"clipped wide text from the left", [](Draw& d) { d.DrawWideTextClipped(-16, -3, u"XX", 100, kInk, kLayer); },
         Area(0, 2, 0, 6), {{0, 0}}},
        {"text running up off the top right",
         [](Draw& d) { d.DrawWideTextSolid(3, 788, u"XX", kInk, kLayer); }, Area(0, 6, 798, 800), {{0, 798}, {5, 799}}},
        {"wrapped text off the bottom right",
         [](Draw& d) { d.DrawWideTextWrapped(465, 790, u"XX XX", 20, kInk, kLayer); }, Area(475, 480, 788, 800),
         {{475, 788}, {479, 798}}},
        {"text lines off the left and bottom",
         [](Draw& d) { d.DrawWideTextLines(445, -8, u"XX\nXX", 100, 9, 0, 9, kInk, kLayer); },
         Area(455, 480, 0, 1), {{455, 0}, {462, 0}, {477, 0}, {479, 0}}},
        {"big glyph across the far corner", [](Draw& d) { d.DrawBigGlyph(470, 790, 33, kInk, kLayer); },
         Area(471, 480, 790, 800), {{471, 792}}},
        {"blended big glyph across the far corner",
         [](Draw& d) { d.DrawBigGlyph(470, 790, 33, kInk, kLayer | Draw::kBlendLayerBits); },
         Area(471, 480, 790, 800), {{471, 792}}},
        {"big glyph from above left", [](Draw& d) { d.DrawBigGlyph(-10, -5, 33, kInk, kLayer); }, Area(0, 11, 0, 7),
         {{0, 0}}},
        {"big number and unit off the bottom right", [](Draw& d) { d.DrawBigNumber(470, 780, "88", "XX", kInk, kLayer); },
         Area(471, 480, 780, 800), {{471, 782}}},
    };
    for (const ClipCase& c : cases)
        Check(c);
}

// The picture is a plain array of words with its own width and height, so the limits that matter
// are 100 columns and 38 rows rather than those of the layer.
TEST_F(ClippingTest, TextIntoAPictureStaysInThePicture)
{
    constexpr int kWidth = 100;
    constexpr int kHeight = 38;
    // Equal to eight picture rows on each side, so a write that strays by less than that lands in
    // a guard and is noticed instead of hitting memory outside the vector.
    constexpr size_t kGuardWords = 800;
    constexpr uint32_t kGuard = 0x5A5A5A5A;
    struct Case {
        std::string name;
        int row;
        int col;
        PixelSet allowed;
        PixelSet must;
    };
    // In the 20-px font the baseline lies 20 rows down, so glyphs drawn at row 16 reach row 39.
    const Case cases[] = {
        {"descenders and the right edge", 16, 90, Area(32, 38, 88, 100), {{37, 88}, {37, 99}}},
        {"from left of the picture", 0, -3, Area(16, 24, 0, 11), {{16, 0}, {23, 10}}},
    };
    // Has to come before the drawing: the rows expected above hold for the 20-px font only.
    fonts_.SetFontSize(7);
    for (const Case& c : cases) {
        // The layout is guard, picture, guard. The picture words stay 0, so a nonzero word there
        // counts as drawn.
        std::vector<uint32_t> store(kGuardWords * 2 + kWidth * kHeight, 0);
        std::fill_n(store.begin(), kGuardWords, kGuard);
        std::fill_n(store.end() - kGuardWords, kGuardWords, kGuard);
        uint32_t* picture = store.data() + kGuardWords;
        EXPECT_GE(layers_.DrawTextIntoPicture(picture, kWidth, kHeight, c.row, c.col, "XXX", kInk), 0) << c.name;

        // These two checks cover writes outside the picture; a write wrapped into the next picture
        // row shows up only against the allowed set below.
        EXPECT_TRUE(std::all_of(store.begin(), store.begin() + kGuardWords, [](uint32_t w) { return w == kGuard; }));
        EXPECT_TRUE(std::all_of(store.end() - kGuardWords, store.end(), [](uint32_t w) { return w == kGuard; }));
        PixelSet changed;
        for (int row = 0; row < kHeight; ++row)
            for (int col = 0; col < kWidth; ++col)
                if (picture[row * kWidth + col] != 0)
                    changed.emplace(row, col);
        for (const auto& pixel : changed)
            EXPECT_TRUE(c.allowed.contains(pixel)) << c.name << ": " << pixel.first << "," << pixel.second;
        for (const auto& pixel : c.must)
            EXPECT_TRUE(changed.contains(pixel)) << c.name << ": missing " << pixel.first << "," << pixel.second;
    }
}

}  // namespace
