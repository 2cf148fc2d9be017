/*
 * Checks the list of options that opens beside a menu item: where it lands, how it scrolls, how
 * its options look and when it closes by itself. OpenList fills an item and the block's popup
 * state, DrawOptionList draws from that state on layer 1, and GetMenuViewState reports the same
 * layout as a little-endian record that View and Entries decode. The fixture's own front panel
 * receives the key event that a closing list posts.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/panel/front_panel.h"
#include "core/util/le_bytes.h"
#include "framework/draw/widget_records.h"
#include "menu_widget_rig.h"

namespace {

namespace wr = widget_record;

constexpr uint64_t kListItem = 0x2000'0002;

struct ViewEntry {
    int row;
    int column;
    int code;
    bool operator==(const ViewEntry&) const = default;
};

class OptionListTest : public ::testing::Test {
protected:
    // Puts panel_ among the drawer's inputs, so that the timeout test can read what the drawer
    // posts there.
    OptionListTest() { rig_.drawer->SetReadoutInputs(Inputs()); }

    ReadoutInputs Inputs()
    {
        return {&rig_.vertical, &rig_.horizontal, &rig_.trigger, &panel_, nullptr};
    }

    // A list item of `count` options named "O<n>", open with the cursor on `cursor` since
    // `ageMs` before now.
    void OpenList(int itemId, int count, int cursor, int64_t ageMs = 0)
    {
        rig_.AddItem(itemId, kListItem, u"List");
        for (int i = 0; i < count; ++i)
            names_.push_back(u"O" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        std::vector<const char16_t*> texts;
        // names_ gathers the names of every call, so a list takes the last `count` of them: after
        // one list of 3, the next starts at index 3.
        for (int i = 0; i < count; ++i)
            texts.push_back(names_[names_.size() - static_cast<size_t>(count) + static_cast<size_t>(i)].c_str());
        rig_.SetOptions(itemId, texts);
        // Setting the opening time back makes the list old while the clock stands still.
        rig_.block->popup = {1, static_cast<uint32_t>(itemId), static_cast<uint32_t>(cursor), rig_.clock.NowMs() - ageMs};
    }

    std::array<uint8_t, keo_draw::kMenuViewBytes> View()
    {
        std::array<uint8_t, keo_draw::kMenuViewBytes> view{};
        EXPECT_EQ(rig_.drawer->GetMenuViewState(view.data(), &rig_.menu), 0);
        return view;
    }

    std::vector<ViewEntry> Entries(const std::array<uint8_t, keo_draw::kMenuViewBytes>& view)
    {
        std::vector<ViewEntry> entries;
        const int count = LoadLe<uint16_t>(view, wr::kViewCount);
        // The second bound keeps a wrong count from reading past the record's entries.
        for (int i = 0; i < count && i < static_cast<int>(wr::kViewMaxEntries); ++i) {
            const size_t at = wr::kViewEntries + wr::kEntryBytes * static_cast<size_t>(i);
            entries.push_back({LoadLe<int16_t>(view, at + wr::kEntryRow), LoadLe<int16_t>(view, at + wr::kEntryColumn),
                               LoadLe<int16_t>(view, at + wr::kEntryCode)});
        }
        return entries;
    }

    // Must stay ahead of panel_, whose initialiser uses this rig's clock.
    MenuWidgetRig rig_;
    FrontPanel panel_{rig_.clock, [](std::string_view) { return std::string("/nonexistent/port"); }};
    // A deque leaves its elements in place as it grows. The options hold bare pointers into these
    // strings, and a vector would move the short ones when it reallocates.
    std::deque<std::u16string> names_;
};

TEST_F(OptionListTest, ALongListScrollsToKeepTheCursorShown)
{
    OpenList(0, 15, 12);
    EXPECT_EQ(rig_.drawer->DrawOptionList(1, &rig_.menu), 0);
    const auto view = View();
    EXPECT_EQ(LoadLe<uint16_t>(view, wr::kViewPopupState), 1);
    EXPECT_EQ(LoadLe<uint16_t>(view, wr::kViewCount), 12);
    EXPECT_EQ(LoadLe<uint16_t>(view, wr::kViewWidth), 114);
    EXPECT_EQ(LoadLe<uint16_t>(view, wr::kViewHeight), 28);
    EXPECT_EQ(LoadLe<uint16_t>(view, wr::kViewCursor), 12);
    // Ten options fit, so cursor 12 scrolls the list to options 3 to 12 with the cursor in the
    // last place. With head and foot that makes the 12 entries counted above; the options start at
    // row 41 and the foot at 28 + 13 + 280 = 321.
    std::vector<ViewEntry> expected{{28, 553, wr::kListHeadCode}};
    for (int option = 3; option <= 12; ++option)
        expected.push_back({28 + 13 + 28 * (option - 3), 553, option});
    expected.push_back({28 + 13 + 280, 553, wr::kListFootCode});
    EXPECT_EQ(Entries(view), expected);
    EXPECT_TRUE(rig_.PictureAt(1, 28, 553, 142));
    // Option texts start 5 rows down.
    EXPECT_TRUE(rig_.PictureAt(1, 28 + 13 + 28 * 9, 553, 144, 0, 5));
    EXPECT_TRUE(rig_.PictureAt(1, 28 + 13, 553, 141, 0, 5));
}

TEST_F(OptionListTest, ListsLowInTheColumnMoveUpAndSlotSixOpensNone)
{
    struct Case {
        int itemId;
        int count;
        int head;  // -1: nothing drawn
    };
    // A list starts level with its item at 28 + 71 * slot unless it would run past row 444. Item 2
    // with two options starts at 170 and fits. Item 5 would start at 383, but head and foot take
    // 26 rows and four options 112, so it moves up to 306.
    const Case cases[] = {{5, 4, 444 - 26 - 4 * 28}, {2, 2, 28 + 142}, {4, 10, 444 - 26 - 10 * 28}, {6, 3, -1}, {12, 3, 444 - 26 - 3 * 28}};
    for (const Case& c : cases) {
        rig_.ClearLayers();
        OpenList(c.itemId, c.count, 0);
        EXPECT_EQ(rig_.drawer->DrawOptionList(1, &rig_.menu), 0) << c.itemId;
        if (c.head < 0) {
            EXPECT_FALSE(rig_.HasInk(1, 0, 480, 553, 667, 0xE6E6E6)) << c.itemId;
            continue;
        }
        EXPECT_TRUE(rig_.PictureAt(1, c.head, 553, 142)) << c.itemId;
        EXPECT_EQ(Entries(View()).front(), (ViewEntry{c.head, 553, wr::kListHeadCode})) << c.itemId;
    }
}

TEST_F(OptionListTest, MaskedOptionsAreGreyAndBitOptionsShowTheirBits)
{
    OpenList(0, 3, 0);
    rig_.Item(0).disabledOptions = 0b010;
    rig_.Item(0).flags |= 0x400;
    // The upper half of the value holds one bit per option: 0b101 sets options 0 and 2, which show
    // picture 147, and leaves option 1 with 148.
    rig_.Item(0).value = uint64_t{0b101} << 32;
    rig_.drawer->DrawOptionList(1, &rig_.menu);
    const int row1 = 28 + 13 + 28;
    EXPECT_TRUE(rig_.HasInk(1, row1 + 5, row1 + 25, 572, 660, 0x555555));
    EXPECT_FALSE(rig_.HasInk(1, row1 + 5, row1 + 25, 570, 660, 0xE6E6E6));
    EXPECT_TRUE(rig_.HasInk(1, row1 - 23, row1 - 3, 570, 660, 0xE6E6E6));
    EXPECT_TRUE(rig_.PictureAt(1, 28 + 13 + 8, 558, 147));
    EXPECT_TRUE(rig_.PictureAt(1, row1 + 8, 558, 148));
    EXPECT_TRUE(rig_.PictureAt(1, row1 + 28 + 8, 558, 147));
}

TEST_F(OptionListTest, AListOpenSixSecondsClosesAndAsksForARedraw)
{
    struct Case {
        int64_t ageMs;
        bool closes;
    };
    // Exactly 6000 ms still counts as open. The closing case comes last, so the earlier ones find
    // the panel's queue empty.
    for (const Case& c : {Case{5900, false}, Case{6000, false}, Case{7000, true}}) {
        OpenList(0, 3, 0, c.ageMs);
        rig_.drawer->DrawOptionList(1, &rig_.menu);
        EXPECT_EQ(rig_.menu.IsPopupShown(), !c.closes) << c.ageMs;
        uint16_t code = 0;
        int16_t value = -1;
        EXPECT_EQ(panel_.PeekKeyEvent(code, value), c.closes ? 1 : -1) << c.ageMs;
        if (c.closes) {
            EXPECT_EQ(code, 255);
            EXPECT_EQ(value, 0);
        }
    }
    // The list is closed by now, and drawing a closed list answers -1.
    EXPECT_EQ(rig_.drawer->DrawOptionList(1, &rig_.menu), -1);
}

TEST_F(OptionListTest, WithoutPopupInformationTheViewIsRefused)
{
    std::array<uint8_t, keo_draw::kMenuViewBytes> view{};
    MenuModel empty;
    EXPECT_EQ(rig_.drawer->GetMenuViewState(view.data(), &empty), -1);
    EXPECT_EQ(rig_.drawer->GetMenuViewState(view.data(), nullptr), -1);
    EXPECT_EQ(rig_.drawer->GetMenuViewState(nullptr, &rig_.menu), -1);
    // A bound menu with no list open is accepted and reports popup state 0.
    EXPECT_EQ(rig_.drawer->GetMenuViewState(view.data(), &rig_.menu), 0);
    EXPECT_EQ(LoadLe<uint16_t>(view, wr::kViewPopupState), 0);
}

}  // namespace
