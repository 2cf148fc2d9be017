// Lines, rectangles, fills, shading and circles: which pixels each one sets.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "guarded_layers.h"

namespace {

constexpr uint32_t kInk = 0x00ABCDEF;
constexpr int kLayer = 1;

PixelSet Pixels(std::initializer_list<std::pair<int, int>> list) { return PixelSet(list); }

// Takes the first set by value, so the union is built in a copy and calls can be nested.
PixelSet Join(PixelSet a, const PixelSet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// The expected set is exact: an extra pixel fails a case just as a missing one does.
struct ShapeCase {
    std::string name;
    std::function<void(Draw&)> draw;
    PixelSet expected;
};

// DrawLine goes only right or down and leaves out its end, so reversed and diagonal lines are
// empty; DrawLineAny takes any direction and includes both ends. The XY forms take the column
// before the row.
TEST(DrawShapes, SetExactlyTheDocumentedPixels)
{
    // The limits are not symmetric. A fill needs column + width below 800, so 795 + 4 = 799 draws
    // and 796 + 4 = 800 does not, but its row + height may equal 480. A checked rectangle may
    // reach 480 and 800, where its far sides fall off the layer and only the top and left sides
    // remain. An outline of width 4 from column 20 has its right side at column 24, and the corner
    // where that side meets the bottom one stays unset.
    const std::vector<ShapeCase> cases = {
        {"horizontal line leaves out its end", [](Draw& d) { d.DrawLine(5, 5, 5, 9, kInk, kLayer); },
         Area(5, 6, 5, 9)},
        {"vertical line leaves out its end", [](Draw& d) { d.DrawLine(5, 5, 9, 5, kInk, kLayer); },
         Area(5, 9, 5, 6)},
        {"line to its own start point", [](Draw& d) { d.DrawLine(5, 5, 5, 5, kInk, kLayer); }, {}},
        {"diagonal line", [](Draw& d) { d.DrawLine(5, 5, 9, 9, kInk, kLayer); }, {}},
        {"horizontal line drawn right to left", [](Draw& d) { d.DrawLine(5, 9, 5, 5, kInk, kLayer); }, {}},
        {"column-first twin", [](Draw& d) { d.DrawLineXY(5, 7, 9, 7, kInk, kLayer); }, Area(7, 8, 5, 9)},
        {"dashes of three", [](Draw& d) { d.DrawDashedLine(2, 0, 2, 10, kInk, 3, kLayer); },
         Join(Area(2, 3, 0, 3), Area(2, 3, 6, 9))},
        {"dashed line cut at its end point", [](Draw& d) { d.DrawDashedLineXY(0, 0, 0, 5, kInk, 4, kLayer); },
         Area(0, 4, 0, 1)},
        {"dash length 0", [](Draw& d) { d.DrawDashedLine(2, 0, 2, 10, kInk, 0, kLayer); }, {}},
        {"line in any direction includes both ends", [](Draw& d) { d.DrawLineAny(3, 3, 0, 0, kInk, kLayer); },
         Pixels({{0, 0}, {1, 1}, {2, 2}, {3, 3}})},
        {"steep line in any direction", [](Draw& d) { d.DrawLineAny(0, 0, 4, 1, kInk, kLayer); },
         Pixels({{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}})},
        {"line in any direction with an end off the layer",
         [](Draw& d) { d.DrawLineAny(0, 0, 4, 800, kInk, kLayer); }, {}},
        {"zigzag rises 5 rows, then falls", [](Draw& d) { d.DrawZigzagLine(10, 0, 12, kInk, kLayer); },
         Pixels({{10, 0}, {9, 1}, {8, 2}, {7, 3}, {6, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {9, 11}})},
        {"rectangle leaves its far corner", [](Draw& d) { d.DrawRect(10, 20, 4, 3, kInk, kLayer); },
         Join(Join(Area(10, 11, 20, 24), Area(13, 14, 20, 24)), Join(Area(10, 13, 20, 21), Area(10, 13, 24, 25)))},
        {"checked rectangle up to the far edges", [](Draw& d) { d.DrawRectChecked(470, 790, 10, 10, kInk, kLayer); },
         Join(Area(470, 471, 790, 800), Area(470, 480, 790, 791))},
        {"checked rectangle one row too low", [](Draw& d) { d.DrawRectChecked(471, 790, 10, 10, kInk, kLayer); }, {}},
        {"fill reaching column 800", [](Draw& d) { d.FillRect(0, 796, 4, 1, kInk, kLayer); }, {}},
        {"fill up to column 798", [](Draw& d) { d.FillRect(0, 795, 4, 2, kInk, kLayer); }, Area(0, 2, 795, 799)},
        {"fill down to row 479", [](Draw& d) { d.FillRect(478, 0, 2, 2, kInk, kLayer); }, Area(478, 480, 0, 2)},
        {"fill past row 479", [](Draw& d) { d.FillRect(479, 0, 2, 2, kInk, kLayer); }, {}},
        {"column-first fill", [](Draw& d) { d.FillRectXY(3, 1, 2, 4, kInk, kLayer); }, Area(1, 5, 3, 5)},
        {"circle of radius 1", [](Draw& d) { d.DrawCircle(10, 10, 1, kInk, kLayer); },
         Pixels({{9, 10}, {11, 10}, {10, 9}, {10, 11}})},
        {"circle of radius 0", [](Draw& d) { d.DrawCircle(10, 10, 0, kInk, kLayer); }, {}},
        {"circle crossing the right edge", [](Draw& d) { d.DrawCircle(10, 798, 2, kInk, kLayer); }, {}},
        {"circle crossing the top edge", [](Draw& d) { d.DrawCircle(1, 100, 2, kInk, kLayer); }, {}},
    };
    // Fresh layers for each case keep one shape's pixels out of the next result.
    for (const ShapeCase& c : cases) {
        GuardedLayers layers;
        c.draw(layers);
        EXPECT_EQ(layers.Changed(kLayer), c.expected) << c.name;
    }
}

TEST(DrawShapes, CircleOfRadiusThreeIsSymmetric)
{
    GuardedLayers layers;
    layers.DrawCircle(100, 200, 3, kInk, kLayer);
    const PixelSet drawn = layers.Changed(kLayer);
    EXPECT_TRUE(drawn.contains({97, 200}) && drawn.contains({103, 200}) && drawn.contains({100, 197}) &&
                drawn.contains({100, 203}));
    // Only the outline is drawn, so the centre stays untouched.
    EXPECT_FALSE(drawn.contains({100, 200}));
    // Mirrors each pixel about the centre (100, 200): row r becomes 200 - r and column c becomes
    // 400 - c, so row 97 pairs with row 103.
    for (const auto& [row, col] : drawn)
        EXPECT_TRUE(drawn.contains({200 - row, col}) && drawn.contains({row, 400 - col})) << row << "," << col;
}

TEST(DrawShapes, ShadeMixesEachChannel)
{
    GuardedLayers layers;
    // The top byte 0xAA is not a colour channel; shading has to carry it over unchanged, as the
    // expected values show.
    layers.Clear(kLayer, 0xAA102030);
    layers.ShadeRect(0, 0, 2, 1, 0x00FF8000, kLayer);
    // red (0x10 * 106 >> 8) + (0xFF * 150 >> 8) = 6 + 149; green 13 + 75; blue 19 + 0.
    EXPECT_EQ(layers.At(kLayer, 0, 0), 0xAA9B5813u);
    // The arguments after the position are width and height, so 2 by 1 shades columns 0 and 1 of
    // row 0 and leaves column 2 as it was.
    EXPECT_EQ(layers.At(kLayer, 0, 1), 0xAA9B5813u);
    EXPECT_EQ(layers.At(kLayer, 0, 2), 0xAA102030u);
    // The XY form takes the column first, so the changed pixel is row 20, column 10. It lies
    // outside the first area, as shading a pixel twice would mix the colour in again.
    layers.ShadeRectXY(10, 20, 1, 1, 0x00FF8000, kLayer);
    EXPECT_EQ(layers.At(kLayer, 20, 10), 0xAA9B5813u);
}

TEST(DrawShapes, MissingLayerDrawsNothing)
{
    GuardedLayers layers;
    // The layer count is the first index past the end; -1 and 99 below cover a negative index and
    // one far too large.
    layers.SetPixel(0, 0, kInk, GuardedLayers::kLayerCount);
    layers.FillRect(0, 0, 10, 10, kInk, -1);
    layers.DrawLine(0, 0, 0, 10, kInk, 99);
    // Checks all the layers, since a badly handled index could draw on one that was not asked for.
    for (int layer = 0; layer < GuardedLayers::kLayerCount; ++layer)
        EXPECT_TRUE(layers.Changed(layer).empty());
}

}  // namespace
