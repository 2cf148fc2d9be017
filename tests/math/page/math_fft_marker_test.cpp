// The FFT markers: the arrows and the peak table as the FFT layer draws them, the manual
// marker moved by its keys, the knob and the command, and the marker sources that follow the
// detectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/state/source_ids.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_block.h"
#include "page/math_fft_fixture.h"
#include "support/build_picture_catalog.h"

namespace {

namespace item = math_item;

constexpr int kLayer = 1;
constexpr int kScratchLayer = 4;
constexpr int kColumns = 800;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBoxColour = 0xC70000;
constexpr int kOrigin = 50;  // the FULL layout's first column
constexpr int32_t kMarkEnable = 112;

using Pixels = std::set<std::pair<int, int>>;

class MathFftMarkerTest : public MathFftTest {
protected:
    MathFftMarkerTest()
    {
        // The fonts and pictures this build generated, whatever the working directory holds.
        rig_.fonts.LoadAsciiFonts(SCOPE_HARMONY_FONT_DIR);
        rig_.fonts.LoadFonts(SCOPE_HARMONY_FONT_DIR);
        rig_.pictures.SetCatalog(catalog_.Rows());
    }

    MathFftState& State() { return const_cast<MathFftState&>(page_.Fft()); }

    uint32_t Pixel(int layer, int row, int col)
    {
        return rig_.drawer.GetBuffer(static_cast<int16_t>(layer))[static_cast<size_t>(row) * kColumns +
                                                                  static_cast<size_t>(col)] &
               0xFFFFFF;
    }
    // The pixels of `colour` within rows [row, row + rows) and columns [col, col + cols).
    Pixels Find(int layer, int row, int col, int rows, int cols, uint32_t colour)
    {
        Pixels found;
        for (int r = row; r < row + rows; ++r)
            for (int c = col; c < col + cols; ++c)
                if (Pixel(layer, r, c) == colour)
                    found.emplace(r - row, c - col);
        return found;
    }
    void Draw()
    {
        Locked([&] {
            rig_.drawer.FillRect(0, 0, kColumns - 1, 480, 0, kLayer);
            page_.DrawOverlay();
        });
    }
    // Every pixel of rows [row, row + rows) and columns [col, col + cols).
    std::vector<uint32_t> Region(int layer, int row, int col, int rows, int cols)
    {
        std::vector<uint32_t> pixels;
        for (int r = row; r < row + rows; ++r)
            for (int c = col; c < col + cols; ++c)
                pixels.push_back(Pixel(layer, r, c));
        return pixels;
    }
    // `text` in red table font 0, drawn alone on black at the same place.
    std::vector<uint32_t> TextAlone(int row, int col, const char* text, int rows, int cols)
    {
        return Locked([&] {
            rig_.drawer.FillRect(row, col, cols, rows, 0, kScratchLayer);
            rig_.drawer.SetFontSize(0);
            rig_.drawer.DrawText(row, col, text, kRed, kScratchLayer);
            return Region(kScratchLayer, row, col, rows, cols);
        });
    }
    // The pixels a picture draws (its key colour is skipped), as row x 800 + column and colour.
    std::vector<std::pair<int, uint32_t>> Picture(uint32_t id)
    {
        constexpr uint32_t kUnpainted = 0x010203;
        return Locked([&] {
            int width = 0;
            int height = 0;
            std::vector<std::pair<int, uint32_t>> pixels;
            if (rig_.drawer.GetPictureSize(id, &width, &height) != 0)
                return pixels;
            rig_.drawer.FillRect(0, 0, width, height, kUnpainted, kScratchLayer);
            rig_.drawer.DrawPicture(0, 0, id, kScratchLayer);
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c)
                    if (Pixel(kScratchLayer, r, c) != kUnpainted)
                        pixels.emplace_back(r * kColumns + c, Pixel(kScratchLayer, r, c));
            return pixels;
        });
    }
    void Markers(int count, float level)
    {
        Locked([&] {
            std::vector<FftPeak>& markers = State().peaks.markers;
            markers.clear();
            for (int i = 0; i < count; ++i)
                markers.push_back({level, static_cast<int16_t>(5 + 10 * i)});
        });
    }
    void Knob(uint16_t code, uint16_t count, void (TaskForMath::*handler)(KeyArg))
    {
        Locked([&] { (page_.*handler)({code, count, 0}); });
    }
    int32_t ManualColumn() { return Locked([&] { return page_.Fft().manualColumn; }); }

    BuildPictureCatalog catalog_;
};

TEST_F(MathFftMarkerTest, AutoWithFiftyDrawsTenArrowsAndTheKnobScrollsTheTable)
{
    SetValue(kMarkEnable, 1);
    Command("FUNCtion:FFT:MARK:TYPE", "AUTO");
    Command("FUNCtion:FFT:MARK:POINts", "50");
    Command("FUNCtion:FFT:MARK:EVENt", "ON");
    // Level 215 puts the arrows at rows 42..52, above the table and with no room for numbers.
    Markers(50, 215.0F);
    Draw();
    for (int i = 0; i < 50; ++i) {
        const int col = kOrigin + 5 + 10 * i;
        EXPECT_EQ(!Find(kLayer, 42, col - 4, 11, 9, kRed).empty(), i < 10) << "marker " << i;
    }

    const std::vector<std::pair<int, uint32_t>> thumb = Picture(184);
    ASSERT_FALSE(thumb.empty());
    const auto thumbAt = [&](int row) {
        return std::all_of(thumb.begin(), thumb.end(), [&](const std::pair<int, uint32_t>& p) {
            return Pixel(kLayer, row + p.first / kColumns, 538 + p.first % kColumns) == p.second;
        });
    };
    EXPECT_TRUE(thumbAt(127));
    // The knob scrolls the 50 rows up to the last twelve, and no further; the count stays.
    for (int step = 0; step < 45; ++step)
        Knob(menu_key::kSelectRight, 1, &TaskForMath::OnMarkPoints);
    EXPECT_EQ(Value(item::kMarkPoints), 50u);
    Draw();
    EXPECT_TRUE(thumbAt(127 + 136));
    EXPECT_FALSE(thumbAt(127));
}

TEST_F(MathFftMarkerTest, WithoutTheTableTheKnobStepsTheCountRound)
{
    const struct {
        uint32_t from;
        uint16_t code;
        uint32_t to;
    } cases[] = {
        {1, menu_key::kSelectLeft, 50},
        {50, menu_key::kSelectRight, 1},
        {5, menu_key::kSelectRight, 6},
    };
    for (const auto& c : cases) {
        SetValue(item::kMarkPoints, c.from);
        Knob(c.code, 7, &TaskForMath::OnMarkPoints);
        EXPECT_EQ(Value(item::kMarkPoints), c.to) << c.from;
    }
}

TEST_F(MathFftMarkerTest, TheManualReadoutBoxTurnsLeftNearTheRightEdge)
{
    SetValue(kMarkEnable, 1);
    Command("FUNCtion:FFT:MARK:TYPE", "MANUal");
    const struct {
        uint16_t column;
        bool left;
    } cases[] = {{100, false}, {554, false}, {555, true}, {650, true}};
    for (const auto& c : cases) {
        Knob(menu_key::kSelectLeft, 1000, &TaskForMath::OnSetToPeak);
        Knob(menu_key::kSelectRight, c.column, &TaskForMath::OnSetToPeak);
        ASSERT_EQ(ManualColumn(), c.column);
        Draw();
        const int line = kOrigin + c.column;
        // Box rows 38..77; the line itself runs down from row 33.
        EXPECT_EQ(!Find(kLayer, 40, line - 40, 30, 30, kBoxColour).empty(), c.left) << c.column;
        EXPECT_EQ(!Find(kLayer, 40, line + 10, 30, 30, kBoxColour).empty(), !c.left) << c.column;
    }
}

TEST_F(MathFftMarkerTest, InDecibelsTheTableReadsDbv)
{
    Command("FUNCtion:FFT:VTYPe", "DBRMS");
    Command("FUNCtion:FFT:MARK:TYPE", "AUTO");
    // Outside FULL the compact table shows without its panel, on the cleared layer.
    SetValue(item::kModeSel, 1);
    const FftReadoutScale readout = Locked([&] { return page_.FftReadout(false); });
    Markers(1, readout.position - 20.0F / readout.unitsPerCode);
    Draw();
    // The header and the first row, red, at column 78.
    const std::vector<uint32_t> header = TextAlone(250, 78, "dBV", 18, 60);
    const std::vector<uint32_t> amplitude = TextAlone(270, 78, "-20.00dBV", 18, 80);
    ASSERT_TRUE(std::any_of(header.begin(), header.end(), [](uint32_t p) { return p != 0; }));
    EXPECT_EQ(Region(kLayer, 250, 78, 18, 60), header);
    EXPECT_EQ(Region(kLayer, 270, 78, 18, 80), amplitude);
}

TEST_F(MathFftMarkerTest, TheManualMarkerStaysWithinTheSpectrumsColumns)
{
    ASSERT_TRUE(PassUntilSpectrum());
    Command("FUNCtion:FFT:MARK:TYPE", "MANUal");
    EXPECT_EQ(ManualColumn(), 28);  // the 10 MHz peak
    const struct {
        uint16_t code;
        uint16_t count;
        int32_t column;
    } steps[] = {
        {menu_key::kSelectRight, 5, 33},
        {menu_key::kSelectLeft, 100, 0},
        {menu_key::kSelectRight, 1000, 699},
    };
    for (const auto& s : steps) {
        Knob(s.code, s.count, &TaskForMath::OnSetToPeak);
        EXPECT_EQ(ManualColumn(), s.column) << s.code << " " << s.count;
    }
    // The narrower layouts end at column 499: applying the item brings the marker back.
    SetValue(item::kModeSel, 1);
    Knob(menu_key::kApply, 1, &TaskForMath::OnSetToPeak);
    EXPECT_EQ(ManualColumn(), 499);
    SetValue(item::kModeSel, 0);
    ASSERT_TRUE(PassUntilSpectrum());
    Command("FUNCtion:FFT:MARK:MANUal:PEAK", nullptr);
    EXPECT_EQ(ManualColumn(), 28);
}

TEST_F(MathFftMarkerTest, NextPeakWalksThePeakListRound)
{
    ASSERT_TRUE(PassUntilSpectrum());
    Command("FUNCtion:FFT:MARK:TYPE", "MANUal");
    ASSERT_TRUE(PassUntilSpectrum());
    const std::vector<int16_t> columns = Locked([&] {
        std::vector<int16_t> listed;
        const FftPeaks& peaks = page_.Fft().peaks;
        for (int32_t i = 0; i < peaks.count; ++i)
            listed.push_back(peaks.list[static_cast<size_t>(i)].column);
        return listed;
    });
    ASSERT_EQ(columns.size(), 50u);
    for (size_t step = 1; step <= columns.size(); ++step) {
        Knob(menu_key::kSoftKey1 + 3, 1, &TaskForMath::OnNextPeak);
        EXPECT_EQ(ManualColumn(), columns[step % columns.size()]) << step;
    }
    // With no peak found yet the marker stays where it is.
    Locked([&] { State().peaks.count = 0; });
    Knob(menu_key::kSoftKey1 + 3, 1, &TaskForMath::OnNextPeak);
    Knob(kSetToPeakKey, 1, &TaskForMath::OnSetToPeak);
    EXPECT_EQ(ManualColumn(), columns[0]);
}

TEST_F(MathFftMarkerTest, TheKnobOnTheManualPagesNeedsTheManualSelection)
{
    Locked([&] {
        page_.Menu().SetPage(112);
        page_.OnManualMarkerPage({menu_key::kSelectRight, 1, 0});
    });
    EXPECT_EQ(Prompt(), 67);
}

TEST_F(MathFftMarkerTest, MarkersOnATraceThatIsSwitchedOffAreSwitchedOff)
{
    Command("FUNCtion:FFT:DETEction:MAXHold", "PPEAK");
    Command("FUNCtion:FFT:MARK:TYPE", "AUTO");
    Locked([&] { page_.OnPage(kApply); });
    Command("FUNCtion:FFT:MARK:SOURce", "MAXHold");
    EXPECT_EQ(Value(item::kAutoMarkSource), 2u);

    Command("FUNCtion:FFT:DETEction:MAXHold", "OFF");
    Locked([&] { page_.OnPage(kApply); });
    for (const int32_t typeItem : {item::kMarkType, 42, 49, 56})
        EXPECT_EQ(Value(typeItem), 0u) << typeItem;
    EXPECT_EQ(Value(item::kAutoMarkSource), 0u);
    EXPECT_EQ(rig_.state.GetSourceOnMask() & (1u << source_id::kFftMaxHold), 0u);
    // The trace is off: the command is refused.
    Command("FUNCtion:FFT:MARK:TYPE", "AUTO");
    Command("FUNCtion:FFT:MARK:SOURce", "MAXHold");
    EXPECT_EQ(Value(item::kAutoMarkSource), 0u);
}

}  // namespace
