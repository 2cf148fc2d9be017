/*
 * Checks the soft key column on layer 4, the knob panel on layer 1 and the texts that values turn
 * into. The menu tests fill the rig's items and its block of flags, call DrawSoftKeyMenu and then
 * probe the layers for pictures or for ink of a given colour. The last two tests need no rig, as
 * they call the static formatters directly with flags, values and steps.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>

#include "framework/menu/sys_tools.h"
#include "menu_widget_rig.h"

namespace {

constexpr uint64_t kValueItem = 0x2;
constexpr uint64_t kListItem = 0x2000'0002;
constexpr uint32_t kText = 0xE6E6E6;

class MenuColumnTest : public ::testing::Test {
protected:
    MenuWidgetRig rig_;
};

TEST_F(MenuColumnTest, BoxesStopAtTheFirstHiddenItem)
{
    rig_.AddItem(0, kValueItem, u"One");
    rig_.AddItem(1, kValueItem, u"Two");
    // Flag 0x8 hides this item and also ends the column, so the fourth item gets no box though its
    // own flag is clear. Boxes are 71 rows apart: 26, 97, 168, 239.
    rig_.AddItem(2, kValueItem | 0x8, u"Three");
    rig_.AddItem(3, kValueItem, u"Four");
    EXPECT_EQ(rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu), 0);
    // Labels are drawn over the boxes from 4 rows down.
    EXPECT_TRUE(rig_.PictureAt(4, 26, 668, 89, 0, 4));
    EXPECT_TRUE(rig_.PictureAt(4, 97, 668, 89, 0, 4));
    EXPECT_FALSE(rig_.PictureAt(4, 168, 668, 89, 0, 4));
    EXPECT_FALSE(rig_.PictureAt(4, 239, 668, 89, 0, 4));
    EXPECT_FALSE(rig_.HasInk(4, 168 + 4, 168 + 24, 673, 790, kText));
}

TEST_F(MenuColumnTest, TitleColourFollowsTheTask)
{
    rig_.block->pages[0].titleText = u"CH1";
    rig_.AddItem(0, kValueItem, u"One");
    struct Case {
        int task;
        uint32_t colour;
    };
    for (const Case& c : {Case{6, 0xFFCC00}, Case{7, 0x00CCCC}, Case{1, 0xFFFFFF}}) {
        rig_.ClearLayers();
        rig_.drawer->DrawSoftKeyMenu(c.task, &rig_.menu);
        const auto [first, last] = rig_.InkColumns(4, 2, 24, 667, 799, c.colour);
        EXPECT_GE(first, 673) << c.task;
        EXPECT_GT(last, first) << c.task;
    }
}

TEST_F(MenuColumnTest, ListValueIsBlueAndEndsAtColumn792DisabledLabelsGrey)
{
    // Flag 0x80 greys the label but leaves the value blue, so the two are probed by colour in
    // separate row ranges.
    rig_.AddItem(0, kListItem | 0x80, u"Coupling");
    rig_.SetOptions(0, {u"DC", u"AC", u"GND"});
    rig_.Item(0).value = 1;
    rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu);
    const auto [first, last] = rig_.InkColumns(4, 58, 80, 700, 799, 0x3399FF);
    EXPECT_GE(first, 740);
    EXPECT_LE(last, 792);
    // Together with the upper bound this shows right alignment: the text must end between columns
    // 775 and 792.
    EXPECT_GE(last, 775);
    EXPECT_TRUE(rig_.HasInk(4, 30, 52, 673, 790, 0x555555));
    EXPECT_FALSE(rig_.HasInk(4, 30, 52, 673, 790, kText));
    EXPECT_TRUE(rig_.PictureAt(4, 61, 680, 100));
}

TEST_F(MenuColumnTest, TogglesShowTheirState)
{
    rig_.AddItem(0, 0x800, u"On");
    rig_.AddItem(1, 0x800, u"Off");
    // Item 1 keeps the value it was added with and shows the other toggle picture, one box pitch
    // lower.
    rig_.Item(0).value = 1;
    rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu);
    EXPECT_TRUE(rig_.PictureAt(4, 57, 672, 145));
    EXPECT_TRUE(rig_.PictureAt(4, 57 + 71, 672, 146));
}

TEST_F(MenuColumnTest, HiddenMenusAndMissingModels)
{
    EXPECT_EQ(rig_.drawer->DrawSoftKeyMenu(1, nullptr), -1);
    MenuModel empty;
    EXPECT_EQ(rig_.drawer->DrawSoftKeyMenu(1, &empty), -1);
    rig_.AddItem(0, kValueItem, u"One");
    rig_.state->ToggleMenuShown();
    // A hidden menu counts as success with nothing drawn, while a null model or one with nothing
    // bound answers -1.
    EXPECT_EQ(rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu), 0);
    EXPECT_FALSE(rig_.PictureAt(4, 26, 668, 89));
}

TEST_F(MenuColumnTest, AnActiveKnobListAlsoDrawsTheMenuPanel)
{
    rig_.AddItem(0, kValueItem, u"One");
    // The item numbers end with -1, and the block gets a bare pointer to them, so the array must
    // outlive the draws.
    const std::array<int32_t, 3> knobItems{0, 1, -1};
    rig_.block->knobItems = knobItems.data();
    // menuFlags packs the panel's state: bit 0 makes it active, bit 1 opens the focused button for
    // editing, and the fields from bits 8, 16 and 24 hold the focused button, the number of
    // buttons and the option under the knob. Here two buttons are set while bit 0 is clear, so the
    // panel stays away.
    rig_.block->menuFlags = 2u << 16;
    rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu, "Limits");
    EXPECT_EQ(rig_.At(1, 150, 400), 0u);
    rig_.block->menuFlags |= 1;
    rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu, "Limits");
    EXPECT_NE(rig_.At(1, 150, 400), 0u);
    EXPECT_TRUE(rig_.HasInk(1, 140, 200, 158, 252, 0x3399FF));  // focused first button
}

TEST_F(MenuColumnTest, PanelValuesSitInsideTheirButtonsAndBoundTextsShow)
{
    constexpr uint64_t kKnobActive = 0x10;
    constexpr uint64_t kBoundText = 0x1000;
    rig_.AddItem(0, kListItem, u"Coupling");
    rig_.SetOptions(0, {u"DC", u"AC"});
    rig_.AddItem(1, kListItem | kKnobActive | kBoundText, u"ID");
    rig_.SetOptions(1, {u"7FF"});
    const std::array<int32_t, 3> knobItems{0, 1, -1};
    rig_.block->knobItems = knobItems.data();
    // Focus 5 lies past the two buttons, so both value texts keep the plain colour probed below.
    rig_.block->menuFlags = 1u | 2u << 16 | 5u << 8;  // no button focused
    rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu);
    // Buttons of the first row span rows 140..200, from columns 158 and 257.
    EXPECT_TRUE(rig_.HasInk(1, 175, 201, 158, 252, kText));
    EXPECT_TRUE(rig_.HasInk(1, 175, 201, 257, 351, kText));
    EXPECT_FALSE(rig_.HasInk(1, 201, 212, 158, 351, kText));  // nothing runs into the second row
}

TEST_F(MenuColumnTest, TheFocusedButtonOpenForEditingShowsItsOptionsBesideIt)
{
    rig_.AddItem(0, kListItem, u"Baud");
    rig_.SetOptions(0, {u"10000", u"20000", u"50000"});
    const std::array<int32_t, 2> knobItems{0, -1};
    rig_.block->knobItems = knobItems.data();
    rig_.block->menuFlags = 1u | 1u << 16;  // active, first button focused, not editing
    rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu);
    // Rows of the list from the button's row 140: head, then 13 + 28 per option.
    const int cursorRow = 140 + 13 + 28;
    // The button starts at column 158 and is 94 wide; a gap of 2 puts its list at 254.
    const int listColumn = 158 + 94 + 2;
    EXPECT_FALSE(rig_.PictureAt(1, cursorRow, listColumn, 144, 0, 5));
    rig_.ClearLayers();
    rig_.block->menuFlags |= 2u | 1u << 24;  // editing, the knob on the second option
    rig_.drawer->DrawSoftKeyMenu(1, &rig_.menu);
    EXPECT_TRUE(rig_.PictureAt(1, cursorRow, listColumn, 144, 0, 5));  // above the text
    EXPECT_TRUE(rig_.PictureAt(1, cursorRow - 28, listColumn, 141, 0, 5));
}

TEST(ItemValueText, TheFirstMatchingFormatWins)
{
    // Fractional values travel in the same 64-bit field as integers, as the bit pattern of a
    // double.
    const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    struct Case {
        uint64_t flags;
        uint64_t value;
        std::string text;
    };
    // Rows with two format flags fix the precedence: percent before plain decimal, decimal before
    // hex, time before V/A, volts before the X factor. The V/A value is in thousandths, so 500.0
    // stays in mV/A and 2500.0 becomes 2.500V/A.
    const Case cases[] = {
        {0x10000 | 0x4000, 42, "42%"},
        {0x4000 | 0x8000, 42, "42"},
        {0x8000, 10, "0x0a"},
        {0x8000, 31, "0x1f"},
        {0x20000 | 0x100000, bits(0.0025), "2.50 ms"},
        {0x100000, bits(500.0), "  500.000mV/A"},
        {0x100000, bits(2500.0), "  2.500V/A"},
        {0x40000 | 0x80000, bits(1.5), "  1.500 V"},
        {0x80000, bits(10.0), "  10.000X"},
        {0x200000, bits(-3.0), "-3.000 dB"},
        {0x2000'0012, 5, "NULL"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keo_draw::FormatItemValue(c.flags, c.value), c.text) << std::hex << c.flags;
}

TEST(ItemValueText, StepTextsMarkTheDigitTheStepChangesOrTheUnit)
{
    struct Case {
        double value;
        double step;
        uint8_t fine;
        std::string text;
        int before;
        int marked;
    };
    // `before` counts the characters ahead of the mark and `marked` those under it. For 0.0025 a
    // step of 1e-4 is a tenth of a millisecond, so the mark skips "2." and covers the 5; with
    // `fine` set it skips the six characters of 2.5000 and covers the unit.
    const Case cases[] = {
        {0.0025, 1e-3, 0, "2ms", 0, 1},
        {0.0025, 1e-4, 0, "2.5000ms", 2, 1},
        {0.0025, 1e-4, 1, "2.5000ms", 6, 2},
        {0.025, 1e-3, 0, "25ms", 1, 1},
    };
    for (const Case& c : cases) {
        ItemStep step;
        step.currentStep = c.step;
        step.fine = c.fine;
        const StepText text = keo_draw::FormatStepText(step, c.value);
        EXPECT_EQ(text.text, c.text) << c.value << " " << c.step;
        EXPECT_EQ(text.before, c.before) << c.value << " " << c.step;
        EXPECT_EQ(text.marked, c.marked) << c.value << " " << c.step;
    }
}

}  // namespace
