/*
 * The grid and the window frames are drawn into layer 1 from a KeoViewState, and the lit pixels
 * are compared with expected dots or whole outlines. Draw sets the view and the brightness first,
 * then draws frames and grids, which read that state. Tests that go through several views swap in
 * a fresh drawer each time, because the layer is not cleared between draws. The last test counts
 * calls to a text provider to see when labels are wanted.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/draw/fft_display_record_provider.h"
#include "keo_draw_rig.h"

namespace {

// The grey of the grid at the brightness of 64 used here; each channel is 0x80, which is 128 or
// twice 64.
constexpr uint32_t kGrid = 0x808080;

class KeoDrawGridTest : public ::testing::Test {
protected:
    void Draw(const KeoViewState& view, int frames, std::vector<int> grids)
    {
        drawer().SetView(view);
        drawer().SetGridBrightness(64);
        drawer().DrawFrames(frames);
        for (int kind : grids)
            drawer().DrawGrid(kind);
    }

    // Whatever is not black counts as lit, so the result is exact only if the layer was black
    // before the drawing under test.
    std::set<std::pair<int, int>> Lit()
    {
        std::set<std::pair<int, int>> lit;
        for (int row = 0; row < keo_draw::kRows; ++row)
            for (int col = 0; col < keo_draw::kColumns; ++col)
                if (rig_.At(1, row, col) != 0)
                    lit.emplace(row, col);
        return lit;
    }

    keo_draw& drawer() { return *rig_.drawer; }
    KeoDrawRig rig_;
};

// The outline of a window, whose far corner stays undrawn.
std::set<std::pair<int, int>> Outline(int row, int col, int width, int height)
{
    std::set<std::pair<int, int>> pixels;
    // Both loops stop before the far end, so the point where the right and bottom edges meet is in
    // neither. For the window 33, 50, 700, 400 that leaves out row 433, column 750.
    for (int c = col; c < col + width; ++c) {
        pixels.emplace(row, c);
        pixels.emplace(row + height, c);
    }
    for (int r = row; r < row + height; ++r) {
        pixels.emplace(r, col);
        pixels.emplace(r, col + width);
    }
    return pixels;
}

struct DotCase {
    int row;
    int col;
    bool types[4];  // lit for grid types 0, 1, 2, 3
};

TEST_F(KeoDrawGridTest, GridTypesChooseTheirElements)
{
    const DotCase cases[] = {
        {33, 400, {true, true, true, true}},      // frame
        {233, 400, {true, true, true, false}},    // centre line, also a division row
        {243, 400, {true, true, true, false}},    // centre column, also a division column
        {232, 55, {true, false, true, false}},    // centre cross, upper row
        {243, 401, {true, false, true, false}},   // centre cross, vertical, every 10 rows
        {83, 55, {true, true, false, false}},     // division row
        {43, 100, {true, true, false, false}},    // division column
        {35, 60, {true, true, false, false}},     // top ticks
        {430, 60, {true, true, false, false}},    // bottom ticks
        {53, 747, {true, true, false, false}},    // right ticks
        {253, 402, {false, false, false, false}}, // between dots
        {234, 402, {false, false, false, false}}, // centre row, off the 5-column pitch
        {84, 55, {false, false, false, false}},
    };
    for (int16_t type = 0; type < 4; ++type) {
        KeoDrawRig fresh;
        // Grid dots would stay in the layer from one type to the next, so each type draws with its
        // own drawer.
        std::swap(rig_.drawer, fresh.drawer);
        KeoViewState view;
        view.gridType = type;
        Draw(view, 0, {1});
        for (const DotCase& c : cases)
            EXPECT_EQ(rig_.At(1, c.row, c.col), c.types[type] ? kGrid : 0u)
                << "type " << type << " at " << c.row << ", " << c.col;
        // The drawers go back to the rigs that made them before the fresh rig is destroyed at the
        // end of this pass.
        std::swap(rig_.drawer, fresh.drawer);
    }
}

TEST_F(KeoDrawGridTest, GridTypeThreeLeavesOnlyTheFrame)
{
    KeoViewState view;
    view.gridType = 3;
    Draw(view, 0, {1, 2, 3, 4});
    EXPECT_EQ(Lit(), Outline(33, 50, 700, 400));
}

TEST_F(KeoDrawGridTest, UnknownGridTypesAndKindsDrawNothing)
{
    // The three passes share one layer, which is checked once at the end. The first two use a bad
    // grid type with a bad FFT view; the last uses a default view with grid kinds that do not
    // exist.
    for (int16_t type : {int16_t{-1}, int16_t{4}}) {
        KeoViewState view;
        view.gridType = type;
        view.fftView = 9;
        Draw(view, 1, {1, 2, 3, 4});
    }
    KeoViewState view;
    Draw(view, 2, {0, 5, -1});
    EXPECT_TRUE(Lit().empty());
}

TEST_F(KeoDrawGridTest, SplitMultiScopeHasTwoWindows)
{
    KeoViewState view;
    view.multiScopeOn = 1;
    view.splitScreen = 1;
    Draw(view, 0, {1});
    // The windows are 200 rows high and 8 rows apart: one spans rows 33 to 233, the other 241 to
    // 441. Their centre lines are therefore at rows 133 and 341, and row 237 is in the gap.
    std::set<std::pair<int, int>> frames = Outline(33, 50, 700, 200);
    frames.merge(Outline(241, 50, 700, 200));
    for (const auto& pixel : frames)
        EXPECT_EQ(rig_.At(1, pixel.first, pixel.second), kGrid);
    EXPECT_EQ(rig_.At(1, 341, 55), kGrid);   // lower centre line
    EXPECT_EQ(rig_.At(1, 133, 55), kGrid);   // upper centre line
    EXPECT_EQ(rig_.At(1, 58, 55), kGrid);    // division row every 25
    EXPECT_EQ(rig_.At(1, 48, 100), kGrid);   // dots every 5 rows
    EXPECT_EQ(rig_.At(1, 237, 55), 0u);      // the gap between the windows
}

struct FftFrameCase {
    int16_t fftView;
    int16_t menuShown;
    std::vector<std::vector<int>> windows;  // row, col, width, height
};

TEST_F(KeoDrawGridTest, FftFramesFollowTheView)
{
    // In view 2 the window is 500 columns wide beside an open menu and 600 without one. Views 1
    // and 3 share one layout of three windows, and views 0 and 5 draw no frame.
    const FftFrameCase cases[] = {
        {1, 0, {{233, 151, 500, 200}, {33, 50, 350, 200}, {33, 400, 350, 200}}},
        {3, 1, {{233, 151, 500, 200}, {33, 50, 350, 200}, {33, 400, 350, 200}}},
        {2, 1, {{33, 151, 500, 400}}},
        {2, 0, {{33, 151, 600, 400}}},
        {4, 0, {{33, 151, 500, 200}, {233, 151, 500, 200}}},
        {0, 0, {}},
        {5, 0, {}},
    };
    for (const FftFrameCase& c : cases) {
        KeoDrawRig fresh;
        std::swap(rig_.drawer, fresh.drawer);
        KeoViewState view;
        // With grid type 3 no inner dots are expected, so the lit pixels can be compared with the
        // outlines alone.
        view.gridType = 3;
        view.fftView = c.fftView;
        view.menuShown = c.menuShown;
        Draw(view, 1, {});
        std::set<std::pair<int, int>> expected;
        // Neighbouring windows share edges, such as row 233 in view 4, and the set keeps a shared
        // pixel once.
        for (const auto& w : c.windows)
            expected.merge(Outline(w[0], w[1], w[2], w[3]));
        EXPECT_EQ(Lit(), expected) << "view " << c.fftView << " menu " << c.menuShown;
        std::swap(rig_.drawer, fresh.drawer);
    }
}

// Counts what the graticule reads, so labels can be seen asked for without a font.
class CountingFftTexts : public FftDisplayRecordProvider {
public:
    std::string StartText() const override { return Count("1Hz"); }
    std::string CentreText() const override { return Count("2Hz"); }
    std::string EndText() const override { return Count("3Hz"); }
    std::string LevelValueText(int) const override { return Count("-10"); }
    std::string LevelUnitText(int) const override { return Count("dB"); }
    std::string ScaleLabelText() const override { return Count("1.00V"); }

    // Mutable because the provider's text methods are const and yet have to be counted.
    mutable int reads = 0;

private:
    std::string Count(const char* text) const
    {
        ++reads;
        return text;
    }
};

TEST_F(KeoDrawGridTest, FftLabelsAreReadOnlyInFftViews)
{
    // Each pair is a view and the number of texts it must read. Views 1, 2 and 4 read three, and
    // view 2 reads 14 more; any other view listed must not touch the provider at all.
    const std::vector<std::pair<int16_t, int>> views = {{0, 0}, {1, 3}, {2, 3 + 14}, {4, 3}, {5, 0}, {-1, 0}};
    for (const auto& [fftView, reads] : views) {
        CountingFftTexts texts;
        // The drawer keeps this pointer, while the provider dies at the end of the pass. The next
        // pass replaces it before drawing, and the null set after the loop does the same for the
        // last one.
        drawer().SetFftDisplayRecordProvider(&texts);
        KeoViewState view;
        view.fftView = fftView;
        Draw(view, 1, {2});
        EXPECT_EQ(texts.reads, reads) << "view " << fftView;
    }
    drawer().SetFftDisplayRecordProvider(nullptr);
    KeoViewState view;
    view.fftView = 2;
    Draw(view, 1, {1});  // no provider: nothing to read, nothing to crash on
}

}  // namespace
