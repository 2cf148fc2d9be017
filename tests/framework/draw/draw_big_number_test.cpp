// Icon glyphs and big-digit numbers.

#include <gtest/gtest.h>

#include <set>

#include "framework/fonts/icon_glyphs.h"
#include "framework/fonts/text_fixture.h"

namespace {

TEST(IconGlyphs, TheStoreMeasuresEveryGlyph)
{
    FontStore fonts;
    const auto glyphs = fonts.IconGlyphs();
    // Indexes of the glyphs that have lit pixels. The loop compares both ways, so a glyph outside
    // this set must be blank, and a glyph that gains pixels has to be added here.
    const std::set<int> drawn{7, 8, 9, 10, 12, 13, 16, 17, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};
    for (int index = 0; index < static_cast<int>(kIconGlyphCount); ++index) {
        const IconGlyph& glyph = glyphs[static_cast<size_t>(index)];
        // Starting at -1 lets a blank glyph fit the same formulas: width -1 + 1 + 2 = 2 and height
        // 0 + 4 = 4.
        int lastColumn = -1;
        int rows = 0;
        for (int row = 0; row < kIconGlyphRows; ++row) {
            rows += IconGlyphRow(glyph, row) != 0;
            for (int col = 0; col < kIconGlyphColumns; ++col)
                if (IconGlyphLit(glyph, row, col))
                    lastColumn = std::max(lastColumn, col);
        }
        EXPECT_EQ(rows > 0, drawn.contains(index)) << "glyph " << index;
        EXPECT_EQ(glyph.width, lastColumn + 1 + 2) << "glyph " << index;
        EXPECT_EQ(glyph.height, rows + 4) << "glyph " << index;
    }
    EXPECT_LE(glyphs[icon_glyph::kTriggerLevel].width, 17);
    // The FFT marker arrow: 9 x 11 lit.
    EXPECT_EQ(glyphs[icon_glyph::kMarkerArrow].width, 9 + 2);
    EXPECT_EQ(glyphs[icon_glyph::kMarkerArrow].height, 11 + 4);
    for (int digit = 0; digit < 10; ++digit)
        EXPECT_EQ(glyphs[static_cast<size_t>(icon_glyph::kDigitZero + digit)].height, 24) << digit;
}

class BigNumberTest : public TextTest {};

TEST_F(BigNumberTest, GlyphsAreWrittenOrBlended)
{
    LoadFont({});
    layers_.Clear(kLayer, 0x00204060);
    // Glyph 24, '.', is the 3 x 3 block at rows 18..20.
    EXPECT_EQ(layers_.DrawBigGlyph(100, 200, icon_glyph::kPoint, 0x00FF8040, kLayer), 205);
    // The rows are 100 + 18 to 100 + 20, as Area leaves out its end bounds. The returned 205 is
    // the start column plus the glyph width, 3 + 2.
    EXPECT_EQ(layers_.Changed(kLayer, 0x00204060), Area(118, 121, 200, 203));
    EXPECT_EQ(layers_.At(kLayer, 118, 200), 0x00FF8040u);

    // Without this clear the blend would mix the ink with the ink left by the first call.
    layers_.Clear(kLayer, 0x00204060);
    layers_.DrawBigGlyph(100, 200, icon_glyph::kPoint, 0x00FF8040, kLayer | 0x1000);
    // (ink * 210 >> 8) + (old * 23 >> 7): red 209 + 5, green 105 + 11, blue 52 + 17.
    EXPECT_EQ(layers_.At(kLayer, 118, 200), 0x00D67445u);
    EXPECT_EQ(layers_.DrawBigGlyph(0, 0, 36, kInk, kLayer), -1);
    EXPECT_EQ(layers_.DrawBigGlyph(0, 0, -1, kInk, kLayer), -1);
}

TEST_F(BigNumberTest, NumberIsItsGlyphsFourColumnsApart)
{
    LoadFont(DotFont(u"V", 9, 20));
    // '-' uses 8 columns, '1' 11, '.' 3 and '5' 12, so the glyphs 23, 26, 24, 30 stand at
    // these columns from the start.
    struct Placed {
        int index;
        int offset;
    };
    // Each offset is the one before plus the used columns plus 4: 0 + 8 + 4 = 12, 12 + 11 + 4 =
    // 27, 27 + 3 + 4 = 34. After the '5' comes 34 + 12 + 4 = 50, hence the 150 returned below.
    const Placed expected[] = {{23, 0}, {26, 12}, {24, 27}, {30, 34}};
    for (const Placed& glyph : expected)
        layers_.DrawBigGlyph(50, 100 + glyph.offset, glyph.index, kInk, 2);

    EXPECT_EQ(layers_.DrawBigNumber(50, 100, "-1.5", nullptr, kInk, 1), 150);
    EXPECT_TRUE(layers_.SameLayers(1, 2));

    // The unit in the 20-px font at row + 1, after the gap of the last glyph; other
    // characters end the number.
    layers_.Clear(1, 0);
    // The 'x' stops the number, so the '7' is not drawn and the unit starts at column 150; its
    // advance of 9 gives 159.
    EXPECT_EQ(layers_.DrawBigNumber(50, 100, "-1.5x7", "V", kInk, 1), 159);
    EXPECT_TRUE(layers_.Changed(1).contains({51, 150}));
    layers_.Clear(1, 0);
    // A null number also suppresses the unit; the clear before it makes the empty layer prove
    // that.
    EXPECT_EQ(layers_.DrawBigNumber(50, 100, nullptr, "V", kInk, 1), -1);
    EXPECT_TRUE(layers_.Changed(1).empty());
}

}  // namespace
