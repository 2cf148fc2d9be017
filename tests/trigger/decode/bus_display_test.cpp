// The Trigger page's overlay on the real drawer: the bus line and the CAN event table from
// decoded rows, and the bus line without a usable scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "framework/draw/keo_draw.h"
#include "trigger/decode/bus_line_scale.h"
#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

constexpr int kScreenWidth = 800;
constexpr uint32_t kWhite = 0xFFFFFF;

class BusDisplayTest : public TriggerPageTest {
protected:
    uint32_t Pixel(int row, int column)
    {
        const uint32_t* screen = rig_.drawer.GetBuffer(1);
        return screen[static_cast<size_t>(row) * kScreenWidth + static_cast<size_t>(column)] & 0xFFFFFFu;
    }
    bool RowHas(int row, int first, int last, uint32_t colour) { return AreaHas(row, row, first, last, colour); }
    bool AreaHas(int firstRow, int lastRow, int first, int last, uint32_t colour)
    {
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = first; column <= last; ++column)
                if (Pixel(row, column) == colour)
                    return true;
        return false;
    }
    void Draw()
    {
        Locked([&] {
            std::fill_n(rig_.drawer.GetBuffer(1), kScreenWidth * 480, 0u);
            Page().DrawOverlay();
        });
    }
    void ShowCan(int frames)
    {
        Choose(type::kCan);
        Set(item::kBusState, 1);
        Set(item::kEventTable, 1);
        DecodeTables& tables = Page().Decoded();
        tables.can.count = frames;
        for (int i = 0; i < frames; ++i)
            tables.can.rows[static_cast<size_t>(i)] = CanFrameRow{can_frame_kind::kData, i * 1000, 0x123, 2, {0xAA, 0xBB}, 2, 0x55, 0};
    }
};

TEST_F(BusDisplayTest, TheCanTableBarMarksTheSelectedEntry)
{
    ShowCan(3);
    Draw();
    EXPECT_TRUE(RowHas(134, 89, 600, 0x686666));
    EXPECT_FALSE(RowHas(134 + 22, 89, 100, 0x686666));
}

TEST_F(BusDisplayTest, TheScrollPositionStaysInsideTheShownTable)
{
    ShowCan(3);
    Page().Decoded().scroll = 639'999;
    rig_.core.SetDecodeLength(639'999);
    Draw();
    EXPECT_EQ(Page().Decoded().scroll, 2);
    EXPECT_TRUE(RowHas(134 + 2 * 22, 89, 600, 0x686666));
    EXPECT_EQ(Locked([&] { return Page().ScrollEventTable({menu_key::kSelectRight, 1, 0}); }), 2);
    EXPECT_EQ(Locked([&] { return Page().ScrollEventTable({menu_key::kSelectLeft, 1, 0}); }), 1);
}

// The panel comes with the page's soft-key menu, drawn only while the page is current: over
// another page it would cover that page's menu.
TEST_F(BusDisplayTest, AnActiveKnobListShowsItsPanelWhileThePageIsCurrent)
{
    constexpr uint32_t kFocusFrame = 0x3399FF;
    Choose(type::kCan);
    Locked([&] { rig_.tasks.SwitchTo(task_id::kTrigger); });
    Draw();
    EXPECT_FALSE(AreaHas(140, 200, 158, 252, kFocusFrame));
    Locked([&] { Page().OnItem(309, {34, 1, 0}); });  // ParaSet's soft key
    Draw();
    EXPECT_TRUE(AreaHas(140, 200, 158, 252, kFocusFrame));  // the first button, focused
    Locked([&] { rig_.tasks.SwitchTo(task_id::kSystem); });
    Draw();
    EXPECT_FALSE(AreaHas(140, 200, 158, 252, kFocusFrame));
}

TEST_F(BusDisplayTest, SwitchingTheBusRowOnListsThePageForItsOverlay)
{
    Choose(type::kCan);
    const KeyArg paraSetKey{34, 1, 0};
    Locked([&] {
        Page().OnItem(309, paraSetKey);  // the knob list opens and closes with the row off
        Page().OnItem(309, paraSetKey);
    });
    ASSERT_EQ(rig_.tasks.InDisplayList(task_id::kTrigger), task_result::kNotListed);
    Set(item::kBusState, 1);
    Locked([&] { Page().OnBusState(kNoKey); });
    EXPECT_EQ(rig_.tasks.InDisplayList(task_id::kTrigger), task_result::kListed);
}

TEST_F(BusDisplayTest, TheBusLineJoinsTheSegmentsOnItsRow)
{
    ShowCan(0);
    Set(item::kEventTable, 0);
    Draw();
    const int row = 225 - static_cast<int16_t>(Value(item::kVerPos)) + 3;
    // No segment: the white line spans the trace area.
    EXPECT_EQ(Pixel(row, 60), kWhite);
    EXPECT_EQ(Pixel(row, 740), kWhite);
}

TEST_F(BusDisplayTest, RowsLeftOfTheScreenAreSkippedAndOneReachingInIsCut)
{
    ShowCan(0);
    Set(item::kEventTable, 0);
    Set(item::kVerPos, static_cast<uint64_t>(static_cast<uint16_t>(-100)));
    const Xsystem& horizontal = rig_.horizontal;
    const std::optional<BusLineScale> scale =
        MakeBusLineScale(Xsystem::GetTimebaseSeconds(horizontal.GetTimebaseIndex(0)), horizontal.GetSampleRate(0),
                         horizontal.GetTrigPx(0), rig_.core.GetDeepWindowStart());
    ASSERT_TRUE(scale.has_value());
    const auto at = [&](double column) { return static_cast<int64_t>(std::ceil(scale->NsOf(column))); };
    // Thousands of rows far left, one from column 20 to 100, one from 300 to 400.
    auto& events = Page().Decoded().events;
    events.count = 0;
    for (int i = 0; i < 5000; ++i)
        events.rows[static_cast<size_t>(events.count++)] = {.start = at(-20000 + 3 * i), .end = at(-20000 + 3 * i + 2),
                                                            .value = 1, .type = decode_event::kData};
    events.rows[static_cast<size_t>(events.count++)] = {.start = at(20), .end = at(100), .value = 0x41,
                                                        .type = decode_event::kData};
    events.rows[static_cast<size_t>(events.count++)] = {.start = at(300), .end = at(400), .value = 0x42,
                                                        .type = decode_event::kData};
    Draw();
    const int top = 325 - 6;
    // The cut cell's top edge runs from the area's edge; the whole cell's begins a slant in.
    EXPECT_EQ(Pixel(top, 50), kWhite);
    EXPECT_EQ(Pixel(top, 90), kWhite);
    EXPECT_NE(Pixel(top, 110), kWhite);
    EXPECT_NE(Pixel(top, 303), kWhite);
    EXPECT_EQ(Pixel(top, 306), kWhite);
}

// The column where the trace draws a record sample: main screen at the trigger pixel plus the
// sample's distance from the trigger in columns; the zoom window's column 0 shows the sample of
// its first main-screen pixel.
TEST(BusLineScale, AnEventLandsOnTheColumnOfItsSampleInTheTrace)
{
    struct Case {
        const char* what;
        double secondsPerDivision;
        double sampleRate;
        int trigPx;
        int64_t windowStart;  // samples from the trigger; stopped: from the centre reference
        double zoomSecondsPerDivision;  // 0: no zoom
        int windowFirstPx;
        int64_t eventNs;
        double column;
    };
    const Case cases[] = {
        {"running, the window at the left edge", 100e-6, 250e6, 350, -175'000, 0, 0, 0, 50},
        {"running, 1 ms later", 100e-6, 250e6, 350, -175'000, 0, 0, 1'000'000, 550},
        {"1 ms/div at 25 MS/s", 1e-3, 25e6, 350, -175'000, 0, 0, 10'000'000, 550},
        {"1 us/div at 1 GS/s", 1e-6, 1e9, 350, -7'000, 0, 0, 2'000, 150},
        {"stopped, the trigger moved to pixel 100", 100e-6, 250e6, 100, -175'000, 0, 0, 1'000'000, 300},
        {"stopped, the window's start left of the screen", 100e-6, 250e6, 100, -175'000, 0, 0, 0, -200},
        {"zoom x5 centred: the trigger in the middle", 100e-6, 250e6, 350, -175'000, 20e-6, 280, 700'000, 400},
        {"zoom x5 centred: 20 us after the trigger", 100e-6, 250e6, 350, -175'000, 20e-6, 280, 720'000, 450},
        {"zoom x5 moved left by 80 pixels", 100e-6, 250e6, 350, -175'000, 20e-6, 200, 660'000, 700},
    };
    for (const Case& c : cases) {
        const std::optional<BusLineScale> scale =
            c.zoomSecondsPerDivision > 0
                ? MakeZoomBusLineScale(c.secondsPerDivision, c.zoomSecondsPerDivision, c.sampleRate, c.trigPx,
                                       c.windowFirstPx, c.windowStart)
                : MakeBusLineScale(c.secondsPerDivision, c.sampleRate, c.trigPx, c.windowStart);
        ASSERT_TRUE(scale.has_value()) << c.what;
        EXPECT_NEAR(scale->ColumnOf(c.eventNs), c.column, 1e-6) << c.what;
    }
    EXPECT_FALSE(MakeZoomBusLineScale(100e-6, 0, 250e6, 350, 280, 0).has_value());
    EXPECT_FALSE(MakeZoomBusLineScale(0, 20e-6, 250e6, 350, 280, 0).has_value());
}

TEST(BusLineScale, ColumnsFollowTheTraceAndAnUnusableScaleGivesNone)
{
    // 100 us/div at 250 MS/s: 500 samples a column; the trigger at pixel 350.
    const auto scale = MakeBusLineScale(100e-6, 250e6, 350, -175'000);
    ASSERT_TRUE(scale.has_value());
    EXPECT_DOUBLE_EQ(scale->ColumnOf(0), 50 + 350 - 350);
    EXPECT_DOUBLE_EQ(scale->ColumnOf(2'000'000), 50 + 350 - 350 + 1000);
    EXPECT_FALSE(MakeBusLineScale(0, 250e6, 350, 0).has_value());
    EXPECT_FALSE(MakeBusLineScale(100e-6, 0, 350, 0).has_value());
    EXPECT_FALSE(MakeBusLineScale(100e-6, -1, 350, 0).has_value());
}

}  // namespace
