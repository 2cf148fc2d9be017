// The FFT display modes on a started instrument: the screen layout of each mode, the limits
// a waterfall puts on Points, the waterfall rows and the slice a stopped waterfall shows, and
// the split layout's view of the whole spectrum.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_info_layout.h"
#include "framework/menu/menu_block.h"
#include "math/fft/fft_waterfall.h"
#include "page/math_fft_fixture.h"

namespace {

namespace item = math_item;

class MathFftModesTest : public MathFftTest {
protected:
    struct Window {
        int16_t centre = 0;
        int16_t height = 0;
        bool operator==(const Window&) const = default;
    };
    Window WindowOf(int source)
    {
        Window window;
        Locked([&] { rig_.state.GetSourceWindow(source, &window.centre, &window.height); });
        return window;
    }
    std::vector<uint16_t> TakePostedKeys()
    {
        std::vector<uint16_t> keys;
        uint16_t code = 0;
        int16_t value = 0;
        while (rig_.panel.PeekKeyEvent(code, value) > 0) {
            keys.push_back(code);
            rig_.panel.PopKeyEvent();
        }
        return keys;
    }
    void Stop() { Locked([&] { rig_.state.SetRunStatus(0, run_status::kStop); }); }
    // Passes with a worker step each until the waterfall holds `rows` spectra.
    bool PassUntilRows(int32_t rows, int passes = 400)
    {
        for (int pass = 0; pass < passes; ++pass) {
            rig_.Pass();
            worker_.Step();
            if (Locked([&] { return page_.Fft().waterfall.StoredRows() >= rows; }))
                return true;
        }
        return false;
    }
};

TEST_F(MathFftModesTest, EachModeLaysTheScreenOut)
{
    struct Case {
        const char* mode;
        int32_t value;
        int32_t width;
        Window fft;
        Window channels;
        int16_t recordSelector;
    };
    // The soft-key menu is shown, so INDependent keeps 600 columns.
    const Case cases[] = {
        {"SPLIt", 1, 500, {333, 200}, {133, 200}, 0},  {"INDependent", 2, 600, {233, 400}, {233, 400}, 1},
        {"WATerfall1", 3, 500, {333, 200}, {133, 200}, 0}, {"WATerfall2", 4, 500, {333, 200}, {133, 200}, 0},
        {"FULL", 0, 700, {233, 400}, {233, 400}, 1},
    };
    for (const Case& c : cases) {
        Command("FUNCtion:FFT:DISPlay", c.mode);
        EXPECT_EQ(Value(item::kModeSel), static_cast<uint32_t>(c.value)) << c.mode;
        Locked([&] {
            EXPECT_EQ(page_.Fft().width, c.width) << c.mode;
            EXPECT_EQ(rig_.state.GetFftDisplayMode(), c.value) << c.mode;
            EXPECT_EQ(rig_.state.GetFftSplitScreen(), c.value != 0 ? 1 : 0) << c.mode;
            EXPECT_EQ(rig_.state.GetActiveRecordSel(), c.recordSelector) << c.mode;
            const bool waterfall = fft_display::IsWaterfall(c.value);
            EXPECT_EQ((page_.Menu().GetItemFlags(item::kSliceSel) & menu_flag::kHidden) == 0, waterfall) << c.mode;
            EXPECT_EQ(page_.Menu().GetOptionMask(item::kPoints), waterfall ? 0xF0 : 0) << c.mode;
        });
        for (const int source : {3, 4, 5})
            EXPECT_EQ(WindowOf(source), c.fft) << c.mode << " source " << source;
        for (const int source : {0, 1})
            EXPECT_EQ(WindowOf(source), c.channels) << c.mode << " source " << source;
    }
}

TEST_F(MathFftModesTest, AWaterfallKeepsPointsWithinOneRingSlot)
{
    Command("FUNCtion:FFT:POINts", "1M");
    ASSERT_EQ(Value(item::kPoints), 7u);
    Command("FUNCtion:FFT:DISPlay", "WATerfall1");
    EXPECT_EQ(Value(item::kModeSel), 0u);
    EXPECT_EQ(Prompt(), 118);
    // A waterfall reached without the command (a loaded set-up) brings Points down to 64K.
    SetValue(item::kModeSel, 3);
    Locked([&] { page_.OnFftModeSel(kApply); });
    EXPECT_EQ(Value(item::kPoints), 3u);
    Locked([&] { EXPECT_EQ(page_.Fft().points, 65536); });
    Command("FUNCtion:FFT:POINts", "128K");
    EXPECT_EQ(Value(item::kPoints), 3u);
    Command("FUNCtion:FFT:DISPlay", "FULL");
    Command("FUNCtion:FFT:POINts", "128K");
    EXPECT_EQ(Value(item::kPoints), 4u);
    Locked([&] { EXPECT_EQ(page_.Menu().GetOptionMask(item::kModeSel), 0x18); });
    // Stopped, Points cannot come down: the layout stays FULL and Points as they are.
    Stop();
    TakePostedKeys();
    SetValue(item::kModeSel, 4);
    Locked([&] { page_.OnFftModeSel(kApply); });
    EXPECT_EQ(Value(item::kModeSel), 0u);
    EXPECT_EQ(Value(item::kPoints), 4u);
    Locked([&] { EXPECT_EQ(page_.Fft().points, 131072); });
    EXPECT_TRUE(TakePostedKeys().empty());
}

TEST_F(MathFftModesTest, ZoomAndPassFailKeepTheFullLayout)
{
    Locked([&] { Store(std::span<uint8_t>(rig_.info->bytes), state_field::kZoomOn, int16_t{1}); });
    Command("FUNCtion:FFT:DISPlay", "SPLIt");
    EXPECT_EQ(Value(item::kModeSel), 0u);
    EXPECT_EQ(WindowOf(3), (Window{305, 280}));
    Locked([&] { Store(std::span<uint8_t>(rig_.info->bytes), state_field::kZoomOn, int16_t{0}); });
    Locked([&] { rig_.state.SetFuncActive(function_flag::kPassFail); });
    Command("FUNCtion:FFT:DISPlay", "SPLIt");
    EXPECT_EQ(Value(item::kModeSel), 0u);
    EXPECT_EQ(Prompt(), 33);
}

TEST_F(MathFftModesTest, TheWaterfallWritesARowAndASlotForEverySpectrum)
{
    Command("FUNCtion:FFT:DISPlay", "WATerfall2");
    ASSERT_TRUE(PassUntilRows(3));
    Locked([&] {
        const MathFftState& fft = page_.Fft();
        const int32_t rows = fft.waterfall.StoredRows();
        EXPECT_EQ(fft.waterfall.index, rows);
        EXPECT_EQ(fft.waterfall.countText, "FFT Cnt: " + std::to_string(rows));
        // Each spectrum went to its own slot: the newest one's sine peak is in the ring.
        const std::span<const float> newest = ring_.Values(rows - 1, 4096);
        EXPECT_EQ(std::max_element(newest.begin(), newest.end()) - newest.begin(), 164);
        const uint8_t* row = fft.waterfall.rows.data() + static_cast<size_t>(rows - 1) * kFftColumns;
        // The sine in column 28 of 700 is in column 20 of 500.
        EXPECT_EQ(*std::max_element(row + 15, row + 25), 255);
        EXPECT_EQ(row[400], 1);
    });
    // A new mode starts the waterfall again.
    Command("FUNCtion:FFT:DISPlay", "WATerfall1");
    Locked([&] { EXPECT_EQ(page_.Fft().waterfall.StoredRows(), 0); });
}

TEST_F(MathFftModesTest, ARowClearedWhileItsSpectrumIsComputedLandsWithIt)
{
    Command("FUNCtion:FFT:DISPlay", "WATerfall2");
    ASSERT_TRUE(PassUntilRows(2));
    bool pending = false;
    for (int pass = 0; pass < 50 && !pending; ++pass) {
        rig_.Pass();
        pending = (request_.Flags() & fft_flag::kPending) != 0;
    }
    ASSERT_TRUE(pending);
    const int32_t slot = Locked([&] { return page_.Fft().postedSlot; });
    ASSERT_EQ(slot, 2);
    // The waterfall reset event, which leaves the request in flight.
    TaskEvent reset{};
    reset.kind = 2;
    reset.eventCode = 1;
    Locked([&] { page_.HandleEvent(&reset, 0); });
    Locked([&] { ASSERT_EQ(page_.Fft().waterfall.StoredRows(), 0); });
    ASSERT_TRUE(PassUntilRows(1));
    Locked([&] {
        const FftWaterfall& waterfall = page_.Fft().waterfall;
        EXPECT_EQ(waterfall.StoredRows(), 1);
        EXPECT_EQ(FftSliceRow(waterfall, 1), slot);
        const uint8_t* row = waterfall.rows.data() + static_cast<size_t>(slot) * kFftColumns;
        EXPECT_EQ(*std::max_element(row + 15, row + 25), 255);
    });
}

TEST_F(MathFftModesTest, ASliceStopsTheAcquisitionAndPicksAStoredSpectrum)
{
    Command("FUNCtion:FFT:WATerfall:SLICe", "2");
    EXPECT_EQ(Value(item::kSliceSel), 1u);  // hidden outside the waterfalls
    Command("FUNCtion:FFT:DISPlay", "WATerfall2");
    TakePostedKeys();
    ASSERT_TRUE(PassUntilRows(4));
    Command("FUNCtion:FFT:WATerfall:SLICe", "x");
    EXPECT_TRUE(Locked([&] { return !page_.IsStopped(); }));
    Command("FUNCtion:FFT:WATerfall:SLICe", "300");
    EXPECT_TRUE(Locked([&] { return page_.IsStopped(); }));
    const int32_t stored = Locked([&] { return page_.Fft().waterfall.StoredRows(); });
    EXPECT_EQ(Value(item::kSliceSel), static_cast<uint32_t>(stored));
    EXPECT_EQ(TakePostedKeys(), std::vector<uint16_t>{255});
    Command("FUNCtion:FFT:WATerfall:SLICe", "-4");
    EXPECT_EQ(Value(item::kSliceSel), 1u);
    // The knob wraps round the stored spectra.
    Locked([&] { page_.OnSliceSel({menu_key::kSelectLeft, 1, 0}); });
    EXPECT_EQ(Value(item::kSliceSel), static_cast<uint32_t>(stored));
    Locked([&] { page_.OnSliceSel({menu_key::kSelectRight, 1, 0}); });
    EXPECT_EQ(Value(item::kSliceSel), 1u);
}

TEST_F(MathFftModesTest, ASliceKeyWhileRunningAsksToStopFirst)
{
    Command("FUNCtion:FFT:DISPlay", "WATerfall1");
    TakePostedKeys();
    Locked([&] { page_.OnSliceSel({menu_key::kSelectRight, 1, 0}); });
    EXPECT_EQ(TakePostedKeys(), std::vector<uint16_t>{91});
    EXPECT_EQ(Value(item::kSliceSel), 1u);
    // Into a waterfall while stopped: the acquisition is asked to run again.
    Command("FUNCtion:FFT:DISPlay", "FULL");
    Stop();
    TakePostedKeys();
    Command("FUNCtion:FFT:DISPlay", "WATerfall2");
    EXPECT_EQ(TakePostedKeys(), std::vector<uint16_t>{91});
}

TEST_F(MathFftModesTest, TheListenedPagesKeysBringTheZoomLayoutAndAFreshWaterfall)
{
    const auto notify = [&](uint16_t code) {
        TaskMessage message{};
        message.code = code;
        Locked([&] { page_.Notify(&message, 0); });
    };
    Command("FUNCtion:FFT:DISPlay", "WATerfall2");
    ASSERT_TRUE(PassUntilRows(2));
    notify(91);  // RUNSTOP, and the acquisition runs
    Locked([&] { EXPECT_EQ(page_.Fft().waterfall.StoredRows(), 0); });
    Command("FUNCtion:FFT:DISPlay", "SPLIt");
    Locked([&] { Store(std::span<uint8_t>(rig_.info->bytes), state_field::kZoomOn, int16_t{1}); });
    notify(72);  // a knob key: only the zoom window changes the layout
    EXPECT_EQ(Value(item::kModeSel), 0u);
    EXPECT_EQ(WindowOf(3), (Window{305, 280}));
    EXPECT_EQ(WindowOf(0), (Window{305, 280}));
}

TEST_F(MathFftModesTest, TheSplitOverviewShowsTheWholeSpectrumWhileTheSpanIsNarrow)
{
    Command("FUNCtion:FFT:DISPlay", "SPLIt");
    ASSERT_TRUE(PassUntilSpectrum());
    // A span far above the sine: the lower raster has no peak, the overview keeps it.
    Command("FUNCtion:FFT:FREQuency:STARt", "100MHz");
    Command("FUNCtion:FFT:FREQuency:END", "200MHz");
    for (int pass = 0; pass < 6; ++pass) {
        rig_.Pass();
        worker_.Step();
    }
    Locked([&] {
        const MathFftState& fft = page_.Fft();
        // 4096 bins in 350 columns, the first 246 of 12 bins: bin 164 is in column 13.
        const auto column = [](const FftRaster& raster, int x) {
            int lit = 0;
            for (int row = 0; row < kFftRasterRows; ++row)
                lit += raster[static_cast<size_t>(row * kFftColumns + x)] != 0 ? 1 : 0;
            return lit;
        };
        EXPECT_GT(column(fft.overviewRaster, 13), 12);  // the peak stands 18 levels out
        EXPECT_LT(column(fft.overviewRaster, 200), 5);
        int most = 0;
        for (int x = 1; x < 499; ++x)
            most = std::max(most, column(fft.raster, x));
        EXPECT_LT(most, 10);
    });
}

}  // namespace
