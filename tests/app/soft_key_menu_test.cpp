// A page with a generated menu file on the whole instrument: its soft-key column, a soft key
// from the key ring opening the item's option list, and the list closing on the manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "support/build_picture_catalog.h"
#include "support/instrument_rig.h"
#include "support/menu_test_page.h"
#include "support/text_colour.h"

namespace {

// The frame the pass composed in layer 1 and showed.
constexpr int kShownLayer = 5;
constexpr int32_t kTestPageId = task_id::kAcquire;
constexpr uint16_t kSoftKey2 = 34;
constexpr uint16_t kRedrawKey = 255;
constexpr int16_t kMenuNeverHides = 3;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kListValueColour = 0x3399FF;
// "Level", the list item of the second slot: its value row, and the cursor row of its option
// list below the list's head at column 553.
constexpr int kLevelItem = 1;
constexpr int kLevelValueRows[] = {120, 160};
constexpr int kCursorRow = 28 + 71 + 13;
constexpr int kListColumn = 553;
constexpr int kCursorPicture = 144;
constexpr int kPictureRowsAboveText = 4;
constexpr int kBelowTopBar = 26;
constexpr int kAboveBottomBar = 440;

class SoftKeyMenuTest : public ::testing::Test {
protected:
    SoftKeyMenuTest()
    {
        EXPECT_EQ(rig_.startError, "");
        rig_.fonts.LoadAsciiFonts(SCOPE_HARMONY_FONT_DIR);
        rig_.fonts.LoadFonts(SCOPE_HARMONY_FONT_DIR);
        rig_.StartUp();
        // The drawer's start set the catalog of the installed Data/ tree; this build's instead.
        rig_.pictures.SetCatalog(catalog_.Rows());
        const TaskTableRow row{kTestPageId, "TestPage", &page_, nullptr};
        SysMutexLock lock(_SysMutex());
        rig_.tasks.Register(row, TaskMessage{});
        rig_.tasks.SwitchTo(kTestPageId);
        // A prompt of the start would end the passes before the column while it shows.
        rig_.prompts.Clear();
        // The column stays, so that it is the list's own time that closes it.
        rig_.state.SetMenuTimeout(kMenuNeverHides);
        if (!rig_.state.IsMenuShown())
            rig_.state.ToggleMenuShown();
        rig_.state.RequestRedraw();
    }

    uint32_t At(int row, int col) { return rig_.drawer.GetBuffer(kShownLayer)[row * keo_draw::kColumns + col]; }

    // First and last column of the rows' pixels in the text colour; -1, -1 for none.
    std::pair<int, int> InkColumns(int row0, int row1, int col0, int col1, uint32_t colour)
    {
        std::pair<int, int> ink{-1, -1};
        for (int r = row0; r < row1; ++r)
            for (int c = col0; c < col1; ++c)
                if (TextColoured(At(r, c), colour)) {
                    ink.first = ink.first < 0 ? c : std::min(ink.first, c);
                    ink.second = std::max(ink.second, c);
                }
        return ink;
    }

    // Every pixel of the picture's top rows, above the text drawn over it, but its key colour
    // stands on the frame at (row, col).
    bool PictureAt(int row, int col, uint32_t id)
    {
        const PictureSlot* slot = rig_.pictures.Get(id);
        if (slot == nullptr || slot->pixels == nullptr)
            return false;
        for (int r = 0; r < std::min<int>(slot->height, kPictureRowsAboveText); ++r)
            for (int c = 0; c < slot->width; ++c) {
                const uint32_t pixel = slot->pixels[r * slot->width + c];
                if (pixel != kTransparentColor && At(row + r, col + c) != pixel)
                    return false;
            }
        return true;
    }

    bool RedrawKeyWaits()
    {
        uint16_t code = 0;
        int16_t value = -1;
        return rig_.panel.PeekKeyEvent(code, value) == 1 && code == kRedrawKey && value == 0;
    }

    BuildPictureCatalog catalog_;
    InstrumentRig rig_;
    MenuTestPage page_{SCOPE_MENU_FIXTURE_DIR};
};

TEST_F(SoftKeyMenuTest, TheColumnShowsThePagesTitleAndListValue)
{
    ASSERT_EQ(page_.LoadResult(), 0);
    rig_.Pass();
    const auto [titleFirst, titleLast] = InkColumns(2, 24, 660, keo_draw::kColumns, kWhite);
    EXPECT_GE(titleFirst, 673);
    EXPECT_GT(titleLast, titleFirst);
    const auto [valueFirst, valueLast] =
        InkColumns(kLevelValueRows[0], kLevelValueRows[1], 700, keo_draw::kColumns, kListValueColour);
    EXPECT_GE(valueFirst, 740);
    EXPECT_LE(valueLast, 792);
    EXPECT_GE(valueLast, 775);
    // Below the top bar nothing of the column spills left of column 667.
    EXPECT_EQ(InkColumns(kBelowTopBar, kAboveBottomBar, 600, 667, kWhite).first, -1);
    EXPECT_EQ(InkColumns(kBelowTopBar, kAboveBottomBar, 600, 667, kListValueColour).first, -1);
}

TEST_F(SoftKeyMenuTest, ASoftKeyFromTheRingOpensTheListUntilSixSecondsPass)
{
    rig_.Pass();
    ASSERT_FALSE(PictureAt(kCursorRow, kListColumn, kCursorPicture));
    ASSERT_EQ(rig_.panel.PostKeyEvent(kSoftKey2, 1), 0);
    rig_.Pass();
    EXPECT_TRUE(page_.Menu().IsPopupShownFor(kLevelItem));
    EXPECT_TRUE(PictureAt(kCursorRow, kListColumn, kCursorPicture));

    rig_.clock.Advance(5000);
    rig_.Pass();
    EXPECT_TRUE(PictureAt(kCursorRow, kListColumn, kCursorPicture));
    EXPECT_FALSE(RedrawKeyWaits());

    rig_.clock.Advance(2000);
    rig_.Pass();
    EXPECT_FALSE(page_.Menu().IsPopupShown());
    EXPECT_TRUE(RedrawKeyWaits());
    rig_.Pass();
    EXPECT_FALSE(PictureAt(kCursorRow, kListColumn, kCursorPicture));
}

}  // namespace
