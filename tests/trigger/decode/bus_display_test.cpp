// The Trigger page's overlay on the real drawer: the bus line and the CAN event table from
// decoded rows, and the bus line without a usable scale.

#include <gtest/gtest.h>

#include <algorithm>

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
