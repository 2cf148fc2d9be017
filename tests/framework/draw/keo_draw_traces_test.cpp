/*
 * Checks how traces and raster cells turn into pixels on layer 1, whose graticule area starts at
 * row 33, column 50. Trace codes are set per source and column and go through DrawTrace,
 * DrawTraces or DrawWaveforms. Raster cells come from the global DisplayRaster, or for the masks
 * from a raster passed in. Most table tests light a single cell and compare its pixels with the
 * expected ones, so that stray pixels fail too. Tests that set a cell of DisplayRaster empty it
 * before and after, because other tests share it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "keo_trace_rig.h"

namespace {

namespace sf = state_field;

constexpr uint32_t kCh1Colour = 0xFFCC00;

class KeoDrawTraceTest : public ::testing::Test {
protected:
    // Rows of a screen column that are lit.
    std::vector<int> LitRows(int col)
    {
        // Any nonzero colour counts, so rows lit by different sources merge. They come back in
        // rising order, as Span lists them.
        std::vector<int> rows;
        for (int row = 0; row < keo_draw::kRows; ++row)
            if (rig_.At(1, row, col) != 0)
                rows.push_back(row);
        return rows;
    }
    bool Empty()
    {
        const uint32_t* layer = rig_.drawer->GetBuffer(1);
        return std::all_of(layer, layer + keo_draw::kPixels, [](uint32_t p) { return p == 0; });
    }
    static std::vector<int> Span(int from, int to)
    {
        // Both ends are included: 133 to 233 gives 101 rows.
        std::vector<int> rows;
        for (int row = from; row <= to; ++row)
            rows.push_back(row);
        return rows;
    }

    KeoTraceRig rig_;
};

TEST_F(KeoDrawTraceTest, CodesOutsideTheWindowDrawNothing)
{
    // Codes 27 to 227 are visible. These pairs stay between 0 and 26, in either order: column 20
    // gives 20 and 6.
    for (int col = 0; col < 700; ++col)
        rig_.traces.Set(0, col, static_cast<uint8_t>(col % 27), static_cast<uint8_t>(26 - col % 27));
    // The same from the other side, starting at 228, the first code above the window.
    for (int col = 0; col < 700; ++col)
        rig_.traces.Set(2, col, 228, 255);
    rig_.drawer->DrawTrace(0, 0);
    rig_.drawer->DrawTrace(0, 2);
    EXPECT_TRUE(Empty());
}

TEST_F(KeoDrawTraceTest, NeighbouringColumnsJoinButAGapBreaksTheJoin)
{
    // One code step is two rows: row = 233 - 2 * (code - 127), so 177 gives 133, 128 gives 231 and
    // 227 gives 33. Trace column 0 is screen column 50.
    rig_.traces.Set(0, 0, 127, 127);  // row 233
    rig_.traces.Set(0, 1, 177, 177);  // row 133, joined down to 233
    rig_.traces.Set(0, 2, 0, 0);      // off screen
    rig_.traces.Set(0, 3, 127, 127);  // back, no line up to 133
    rig_.traces.Set(0, 4, 128, 250);  // clamped to 227: rows 33..231, joined to 233
    rig_.drawer->DrawTrace(0, 0);
    EXPECT_EQ(LitRows(50), std::vector<int>{233});
    EXPECT_EQ(LitRows(51), Span(133, 233));
    EXPECT_TRUE(LitRows(52).empty());
    // If the end of column 51 were remembered across the gap, this column would be lit from 133 to
    // 233.
    EXPECT_EQ(LitRows(53), std::vector<int>{233});
    EXPECT_EQ(LitRows(54), Span(33, 233));
    EXPECT_EQ(rig_.At(1, 233, 51), kCh1Colour);
}

TEST_F(KeoDrawTraceTest, RowsTruncateTowardTheCentre)
{
    rig_.state->SetSourceWindow(0, 233, 100);
    rig_.traces.Set(0, 0, 126, 126);  // -100/200 truncates to 0
    rig_.drawer->DrawTrace(0, 0);
    // Rounding down would give -1 instead of 0 and put the point on row 234.
    EXPECT_EQ(LitRows(50), std::vector<int>{233});
}

TEST_F(KeoDrawTraceTest, DotsDrawSegmentEndsExceptAboveSourceSeven)
{
    rig_.Put(sf::kDisplayFormat, int16_t{1});
    // Both sources get the same codes, so the source number is all that can make the drawing
    // differ.
    for (int source : {0, 9}) {
        rig_.traces.Set(source, 0, 127, 127);
        rig_.traces.Set(source, 1, 177, 177);
        rig_.drawer->DrawTrace(0, source);
    }
    // Source 9 is always drawn in vectors and paints over the whole span.
    EXPECT_EQ(LitRows(51), Span(133, 233));
    // Row 180 lies between the ends of the segment, so it is lit when the segment is drawn as a
    // line.
    EXPECT_EQ(rig_.At(1, 180, 51), 0x555555u);

    // A second rig with an empty layer, since source 9 has painted over the dots of source 0 in
    // the first one.
    KeoTraceRig dots;
    dots.Put(sf::kDisplayFormat, int16_t{1});
    dots.traces.Set(0, 0, 127, 127);
    dots.traces.Set(0, 1, 177, 177);
    dots.drawer->DrawTrace(0, 0);
    EXPECT_EQ(dots.At(1, 133, 51), kCh1Colour);
    // The code of this column gives row 133. Row 233 is the end that joins it to the column
    // before, so segments are joined in dot mode too.
    EXPECT_EQ(dots.At(1, 233, 51), kCh1Colour);
    EXPECT_EQ(dots.At(1, 180, 51), 0u);
}

TEST_F(KeoDrawTraceTest, ModesSplitTheSourcesTheMathPageOwns)
{
    // Gives source 6 to the math page: mode 0 then skips it, and mode 1 skips the sources that are
    // not in this mask.
    rig_.state->SetMathSourceBits(1u << 6);
    // Each source gets its point in the column of its own number, so the screen column tells who
    // drew it: 50 for source 0, 56 for source 6.
    for (int source : {0, 6, 8})
        rig_.traces.Set(source, source, 127, 127);
    rig_.drawer->DrawTrace(0, 6);   // owned by the math page
    rig_.drawer->DrawTrace(1, 0);   // not owned
    rig_.drawer->DrawTrace(2, 0);   // no such mode
    rig_.drawer->DrawTrace(0, 8);   // the mask is never a trace
    rig_.drawer->DrawTrace(0, 11);  // no such source
    EXPECT_TRUE(Empty());
    // Sources 0 and 6 are both asked for, but just 6, which the math page owns, is drawn.
    rig_.drawer->DrawTraces(1u << 6 | 1u);
    EXPECT_EQ(rig_.At(1, 233, 56), 0xB0B000u);
    EXPECT_EQ(rig_.At(1, 233, 50), 0u);
}

// Raster placement and colouring.
struct RasterCase {
    const char* name;
    // A channel is drawn when its bit is set in both masks: live 3 with latched 1 is drawn like
    // channel 1 alone, and live 2 with latched 1 draws nothing.
    uint16_t live;
    uint16_t latched;
    int16_t recordSel;
    int16_t zoom;
    int16_t fftView;
    int rasterRow;
    int rasterCol;
    // With one channel the whole value is the palette index. With both, bit 7 picks the channel
    // and the rest gives the entry: 0x05 is entry 10 of channel 1, 0x85 entry 10 of channel 2.
    // Zero leaves the pixel alone.
    uint8_t value;
    std::vector<std::pair<int, int>> pixels;  // where it lands; empty: nowhere
    uint32_t colour;
};

class KeoDrawRasterTest : public ::testing::TestWithParam<RasterCase> {};

TEST_P(KeoDrawRasterTest, CellLandsInItsColour)
{
    const RasterCase& c = GetParam();
    KeoTraceRig rig;
    rig.Put(sf::kSourceOnMask, c.live);
    rig.Put(sf::kAcqOnMask, c.latched);
    // The channel count has to agree with the mask; a mask of 3 gives 2.
    rig.Put(sf::kChOnCount, static_cast<int16_t>(__builtin_popcount(c.live)));
    rig.state->SetActiveRecordSel(c.recordSel);
    KeoViewState view;
    view.zoom = c.zoom;
    view.fftView = c.fftView;
    rig.drawer->SetView(view);
    uint32_t* layer = rig.drawer->GetBuffer(1);
    // A background other than black lets a pixel wrongly written as 0 count as changed.
    std::fill(layer, layer + keo_draw::kPixels, 0x777777u);
    rig.drawer->ClearWaveBuffer();
    DisplayRaster[static_cast<size_t>(c.rasterRow * kDisplayRasterColumns + c.rasterCol)] = c.value;

    rig.drawer->DrawRasterTraces();
    size_t changed = 0;
    // Counting the changes over the whole layer catches pixels drawn outside the expected places.
    for (int i = 0; i < keo_draw::kPixels; ++i)
        changed += layer[i] != 0x777777u;
    EXPECT_EQ(changed, c.pixels.size());
    for (const auto& [row, col] : c.pixels)
        EXPECT_EQ(rig.At(1, row, col), c.colour) << row << ", " << col;
    rig.drawer->ClearWaveBuffer();
}

// A cell normally fills two rows: row 110, column 352 lands on rows 33 + 220 = 253 and 254, column
// 402. In zoom, rows from 60 on move down by 14, so 60 starts at 33 + 120 + 14 = 167 while 59
// stays at 151. With selector 0 a cell fills one row and columns start at 400, so row 5, column 10
// lands on 38, 410, and column 350 is already outside.
INSTANTIATE_TEST_SUITE_P(
    Cells, KeoDrawRasterTest,
    ::testing::Values(
        RasterCase{"Ch1AloneFullIndex", 1, 1, 1, 0, 0, 110, 352, 200, {{253, 402}, {254, 402}}, Ch1Entry(200)},
        RasterCase{"Ch2AloneFullIndex", 2, 2, 1, 0, 0, 0, 0, 0x85, {{33, 50}, {34, 50}}, Ch2Entry(0x85)},
        RasterCase{"BothBit7ClearIsCh1", 3, 3, 1, 0, 0, 1, 1, 0x05, {{35, 51}, {36, 51}}, Ch1Entry(10)},
        RasterCase{"BothBit7SetIsCh2", 3, 3, 1, 0, 0, 1, 1, 0x85, {{35, 51}, {36, 51}}, Ch2Entry(10)},
        RasterCase{"ZoomRowsFrom60Lower", 1, 1, 1, 1, 0, 60, 0, 9, {{167, 50}, {168, 50}}, Ch1Entry(9)},
        RasterCase{"ZoomRow59InPlace", 1, 1, 1, 1, 0, 59, 0, 9, {{151, 50}, {152, 50}}, Ch1Entry(9)},
        RasterCase{"SelectorZeroRowPerRow", 1, 1, 0, 0, 0, 5, 10, 9, {{38, 410}}, Ch1Entry(9)},
        RasterCase{"SelectorZeroOnly350Cells", 1, 1, 0, 0, 0, 5, 350, 9, {}, 0},
        RasterCase{"SelectorZeroFftView4", 1, 1, 0, 0, 4, 5, 10, 9, {}, 0},
        RasterCase{"FftView2", 1, 1, 1, 0, 2, 5, 10, 9, {}, 0},
        RasterCase{"MasksDifferOnlyCommon", 3, 1, 1, 0, 0, 0, 0, 0x85, {{33, 50}, {34, 50}}, Ch1Entry(0x85)},
        RasterCase{"NothingInCommon", 2, 1, 1, 0, 0, 0, 0, 0x85, {}, 0},
        RasterCase{"NoChannelOn", 0, 0, 1, 0, 0, 0, 0, 9, {}, 0},
        RasterCase{"ZeroLeavesThePixel", 1, 1, 1, 0, 0, 0, 0, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    uint16_t live;
    uint16_t latched;
    int rasterRow;
    uint8_t value;
    std::vector<int> rows;  // at column 50; empty: nowhere
    uint32_t colour;
};

class KeoDrawSplitRasterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KeoDrawSplitRasterTest, LowerHalfMovesToTheLowerWindow)
{
    const SplitCase& c = GetParam();
    KeoTraceRig rig;
    rig.Put(sf::kSourceOnMask, c.live);
    rig.Put(sf::kAcqOnMask, c.latched);
    rig.drawer->ClearWaveBuffer();
    DisplayRaster[static_cast<size_t>(c.rasterRow * kDisplayRasterColumns)] = c.value;
    rig.drawer->DrawRasterTracesSplit();
    // The draw call itself stores the common bits of both masks in the view: live 2 with latched 3
    // leaves 2.
    EXPECT_EQ(rig.drawer->View().sourceMask, static_cast<int16_t>(c.live & c.latched));
    std::vector<int> rows;
    for (int row = 0; row < keo_draw::kRows; ++row)
        if (rig.At(1, row, 50) != 0) {
            rows.push_back(row);
            EXPECT_EQ(rig.At(1, row, 50), c.colour);
        }
    EXPECT_EQ(rows, c.rows);
    rig.drawer->ClearWaveBuffer();
}

// Row 99 ends the upper window at 33 + 198 = 231 and 232. Row 100 opens the lower one at 241
// instead of 233, which leaves a gap of 8 rows.
INSTANTIATE_TEST_SUITE_P(
    Cells, KeoDrawSplitRasterTest,
    ::testing::Values(SplitCase{"UpperLastRow", 3, 3, 99, 0x85, {231, 232}, Ch2Entry(10)},
                      SplitCase{"LowerFirstRow", 3, 3, 100, 0x05, {241, 242}, Ch1Entry(10)},
                      SplitCase{"Ch2AloneFullIndex", 2, 3, 0, 0x85, {33, 34}, Ch2Entry(0x85)},
                      SplitCase{"NoneInBoth", 1, 2, 0, 0x85, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct WaveformCase {
    const char* name;
    int16_t waveType;
    int16_t active;
    uint32_t atOverlap;  // where sources 0, 3 and 6 cross
};

class KeoDrawWaveformsTest : public ::testing::TestWithParam<WaveformCase> {};

TEST_P(KeoDrawWaveformsTest, TheActiveSourceLiesOnTop)
{
    const WaveformCase& c = GetParam();
    KeoTraceRig rig;
    // All three sources get the same code in the same column, so the colour that remains belongs
    // to the one drawn last.
    for (int source : {0, 3, 6})
        rig.traces.Set(source, 0, 127, 127);
    rig.Put(sf::kWaveType, c.waveType);
    rig.Put(sf::kActiveCh, c.active);
    KeoViewState view;
    view.sourceMask = 1 << 0 | 1 << 3 | 1 << 6;
    rig.drawer->SetView(view);
    rig.drawer->DrawWaveforms();
    EXPECT_EQ(rig.At(1, 233, 50), c.atOverlap);
}

// An active source drawn as a trace comes last: source 3 covers source 6. With wave type 1, source
// 0 is not drawn as a trace, so source 6 stays on top although 0 is active; wave type 0 draws it
// and it wins. An active number of 12 changes nothing in the order.
INSTANTIATE_TEST_SUITE_P(
    Sources, KeoDrawWaveformsTest,
    ::testing::Values(WaveformCase{"MathActive", 1, 3, 0xFF0000}, WaveformCase{"RefActive", 1, 6, 0xB0B000},
                      WaveformCase{"RasterChannelActive", 1, 0, 0xB0B000},
                      WaveformCase{"VectorChannelActive", 0, 0, 0xFFCC00},
                      WaveformCase{"ActiveOutOfRange", 0, 12, 0xB0B000}),
    [](const auto& info) { return std::string(info.param.name); });

struct MaskCase {
    const char* name;
    int mode;
    int16_t fftView;
    int16_t menuShown;
    int rasterRow;
    int rasterCol;
    std::vector<std::pair<int, int>> pixels;  // where the cell lands; empty: nowhere
};

class KeoDrawRasterMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(KeoDrawRasterMaskTest, CellLandsInMaskColour)
{
    const MaskCase& c = GetParam();
    KeoTraceRig rig;
    KeoViewState view;
    view.fftView = c.fftView;
    view.menuShown = c.menuShown;
    rig.drawer->SetView(view);
    // The raster is local and passed in, so there is no shared state to empty afterwards.
    std::vector<uint8_t> raster(static_cast<size_t>(kDisplayRasterColumns * kDisplayRasterRows), 0);
    raster[static_cast<size_t>(c.rasterRow * kDisplayRasterColumns + c.rasterCol)] = 1;
    rig.drawer->DrawRasterMask(c.mode, raster);
    // The scan runs by row and then by column, the order in which the expected pixels are listed,
    // so the two lists can be compared directly.
    std::vector<std::pair<int, int>> lit;
    for (int row = 0; row < keo_draw::kRows; ++row)
        for (int col = 0; col < keo_draw::kColumns; ++col)
            if (rig.At(1, row, col) != 0) {
                lit.emplace_back(row, col);
                EXPECT_EQ(rig.At(1, row, col), 0xC70000u);
            }
    EXPECT_EQ(lit, c.pixels);
}

// Mode 0 fills two rows per cell, and the spectrum view moves its columns to start at 151, so 599
// lands on 750; with the menu shown, column 500 is cut off. Mode 1 uses one row per cell from 233,
// giving 243 for row 10. Mode 5 does the same from 33 and stops after 348 columns. Mode 6 has the
// 14-row gap from row 60 on.
INSTANTIATE_TEST_SUITE_P(
    Modes, KeoDrawRasterMaskTest,
    ::testing::Values(MaskCase{"Mode0", 0, 0, 0, 10, 5, {{53, 55}, {54, 55}}},
                      MaskCase{"Mode0Spectrum", 0, 2, 0, 10, 599, {{53, 750}, {54, 750}}},
                      MaskCase{"Mode0SpectrumMenuNarrows", 0, 2, 1, 10, 500, {}},
                      MaskCase{"Mode1", 1, 0, 0, 10, 5, {{243, 55}}},
                      MaskCase{"Mode5", 5, 0, 0, 10, 347, {{43, 397}}},
                      MaskCase{"Mode5Only348", 5, 0, 0, 10, 348, {}},
                      MaskCase{"Mode6ZoomGap", 6, 0, 0, 60, 0, {{167, 50}, {168, 50}}},
                      MaskCase{"OtherMode", 2, 0, 0, 10, 5, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeoDrawRasterMaskRollingTest, RowsStartAtTheStartRowModulo200)
{
    // start row -> screen row of raster row 7
    const std::vector<std::pair<int, int>> cases = {{0, 40}, {5, 35}, {205, 35}, {-193, 33}, {8, 232}};
    // The row is 33 + (7 - start) modulo 200. Start 205 acts like 5 and gives 35, -193 acts like 7
    // and gives 33, and 8 wraps round from -1 to 199 and gives 232.
    for (const auto& [start, row] : cases) {
        KeoTraceRig rig;
        // The picture must be written before the palette is loaded from it. All 256 entries have
        // one colour, so the cell value of 42 does not matter for the result.
        rig.files.Write(170, SolidPicture(256, 1, 0x123456));
        rig.drawer->LoadAuxPalette();
        std::vector<uint8_t> raster(static_cast<size_t>(kDisplayRasterColumns * kDisplayRasterRows), 0);
        raster[static_cast<size_t>(7 * kDisplayRasterColumns + 3)] = 42;
        rig.drawer->DrawRasterMaskRolling(0, raster, start);
        EXPECT_EQ(rig.At(1, row, 53), 0x123456u) << "start " << start;
        // Looks at the top row, or the one below when the cell itself belongs on top, to see that
        // the cell is not drawn there as well.
        EXPECT_EQ(rig.At(1, row == 33 ? 34 : 33, 53), 0u) << "start " << start;
    }
}

TEST(KeoDrawRasterMaskRollingTest, ModeFourUsesTheSpectrumColumnsAndShortRastersDrawNothing)
{
    KeoTraceRig rig;
    rig.files.Write(170, SolidPicture(256, 1, 0x123456));
    rig.drawer->LoadAuxPalette();
    std::vector<uint8_t> raster(static_cast<size_t>(kDisplayRasterColumns * kDisplayRasterRows), 0);
    raster[3] = 42;
    rig.drawer->DrawRasterMaskRolling(4, raster, 0);
    // The spectrum columns start at 151, so raster column 3 lands on 154 instead of 53.
    EXPECT_EQ(rig.At(1, 33, 154), 0x123456u);
    EXPECT_EQ(rig.At(1, 33, 53), 0u);
    // The lit cell lies within these first 1000 bytes, so a partly drawn raster would show at row
    // 33, column 53. Both methods have to refuse a raster that is too short as a whole.
    rig.drawer->DrawRasterMaskRolling(0, std::span<const uint8_t>(raster).first(1000), 0);
    rig.drawer->DrawRasterMask(0, std::span<const uint8_t>(raster).first(1000));
    EXPECT_EQ(rig.At(1, 33, 53), 0u);
}

}  // namespace
