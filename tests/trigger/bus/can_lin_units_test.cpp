// The CAN and LIN units' item handlers and pattern editors on the real Trigger page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

// The count is the number of knob steps in one press; the rate limits are tested with counts above
// 1.
constexpr KeyArg Key(uint16_t code, uint16_t count = 1) { return {code, count, 0}; }
constexpr uint16_t kKeyF1 = 33;
constexpr uint16_t kKeyF2 = 34;
constexpr uint16_t kKeyF3 = 35;
constexpr uint16_t kKeyF4 = 36;
constexpr KeyArg kLeft = Key(menu_key::kSelectLeft);
constexpr KeyArg kRight = Key(menu_key::kSelectRight);
constexpr KeyArg kSelect = Key(menu_key::kSelect);

// Works on the page's live state: patterns are written straight into BusPatterns, keys go through
// OnItem, and results are read from the menu's values and texts or from the editor. After a direct
// write to a pattern the tests call LoadBusUnits, because the shown text does not follow by
// itself.
class CanLinUnitsTest : public TriggerPageTest {
protected:
    void Press(int32_t itemId, KeyArg key)
    {
        Locked([&] { Page().OnItem(itemId, key); });
    }
    // Takes the lock anew for each key, so every handler finishes before the next key arrives, as
    // with separate presses.
    void PressAll(int32_t itemId, std::initializer_list<KeyArg> keys)
    {
        for (const KeyArg key : keys)
            Press(itemId, key);
    }
    bool Disabled(int32_t itemId)
    {
        return Locked([&] { return Page().IsItemDisabled(itemId); });
    }
    // The text bound to a value item, in ASCII.
    std::string Shown(int32_t itemId)
    {
        return Locked([&] {
            std::string text;
            const ItemOptionNode* node = Menu().GetItemOptions(itemId);
            // An item without an option node, or a node without text, gives an empty string. The
            // cast keeps only the low part of each unit, which is enough for the hex digits, '$'
            // and dots compared here.
            for (const char16_t* c = node != nullptr ? node->text : u""; c != nullptr && *c != 0; ++c)
                text += static_cast<char>(*c);
            return text;
        });
    }
    // Returns a reference to the live editor, not a copy, so a test that keeps it sees the effect
    // of later keys.
    const TwoAreaEditor& Editor(BusPattern pattern) { return Page().PatternEditor(pattern); }
    // Sets a list item through its own handler, so its dependants follow.
    void Pick(int32_t itemId, uint64_t value)
    {
        Set(itemId, value);
        Press(itemId, kNoKey);
    }
};

TEST_F(CanLinUnitsTest, WhenEnablesTheIdentifierDataAndErrorItems)
{
    struct Case {
        int32_t when;
        uint64_t value;
        std::vector<int32_t> enabled;
        std::vector<int32_t> disabled;
    };
    // Each row names both the items that must be usable and those that must not. For CAN, 7
    // enables identifier and data, 5 the identifier part, 6 the data part and 0 neither. For LIN,
    // 3 enables identifier and data, 6 only the error kind.
    const std::vector<Case> cases{
        {item::kCanWhen, 7,
         {item::kCanFormat, item::kCanIdText, item::kCanDirection, item::kCanBytes, item::kCanDataText}, {}},
        {item::kCanWhen, 5, {item::kCanFormat, item::kCanIdText, item::kCanDirection}, {item::kCanBytes, item::kCanDataText}},
        {item::kCanWhen, 6, {item::kCanBytes, item::kCanDataText}, {item::kCanFormat, item::kCanIdText, item::kCanDirection}},
        {item::kCanWhen, 0, {},
         {item::kCanFormat, item::kCanIdText, item::kCanDirection, item::kCanBytes, item::kCanDataText}},
        {item::kLinWhen, 3, {item::kLinIdText, item::kLinBytes, item::kLinDataText}, {item::kLinErrorKind}},
        {item::kLinWhen, 6, {item::kLinErrorKind}, {item::kLinIdText, item::kLinBytes, item::kLinDataText}},
        {item::kLinWhen, 0, {}, {item::kLinIdText, item::kLinBytes, item::kLinDataText, item::kLinErrorKind}},
        {item::kLinDataLeng, 1, {item::kLinDataLengValue}, {}},
        {item::kLinDataLeng, 0, {}, {item::kLinDataLengValue}},
    };
    for (const Case& c : cases) {
        Pick(c.when, c.value);
        for (const int32_t id : c.enabled)
            EXPECT_FALSE(Disabled(id)) << c.when << "=" << c.value << ": " << id;
        for (const int32_t id : c.disabled)
            EXPECT_TRUE(Disabled(id)) << c.when << "=" << c.value << ": " << id;
    }
    // The last case left kLinDataLeng at 0, so the length value is disabled, and a step right must
    // leave it at 2.
    Set(item::kLinDataLengValue, 2);
    Press(item::kLinDataLengValue, kRight);
    EXPECT_EQ(Value(item::kLinDataLengValue), 2u);
}

TEST_F(CanLinUnitsTest, TheCustomRatesStayInTheirRanges)
{
    struct Case {
        int32_t baud;
        uint64_t custom;
        int32_t rate;
        uint64_t from;
        KeyArg key;
        uint32_t to;
    };
    // Steps past a limit stop at it: 3 less 7 gives 1, and 1,999,999 plus 5 gives 2,000,000 for
    // CAN, while LIN stops at 100,000. The rows with 500 on both sides choose a fixed rate, under
    // which the custom rate does not move.
    for (const Case& c : {Case{item::kCanBaud, 19, item::kCanSpecialBps, 3, Key(menu_key::kSelectLeft, 7), 1},
                          Case{item::kCanBaud, 19, item::kCanSpecialBps, 1'999'999, Key(menu_key::kSelectRight, 5), 2'000'000},
                          Case{item::kCanBaud, 18, item::kCanSpecialBps, 500, kRight, 500},
                          Case{item::kLinBaud, 6, item::kLinSpecialBps, 99'999, Key(menu_key::kSelectRight, 9), 100'000},
                          Case{item::kLinBaud, 6, item::kLinSpecialBps, 2, Key(menu_key::kSelectLeft, 3), 1},
                          Case{item::kLinBaud, 5, item::kLinSpecialBps, 500, kRight, 500}}) {
        Pick(c.baud, c.custom);
        // A case whose value does not change is one where the custom rate is disabled, so
        // comparing the two fields gives the expected state. A new case that stays at its limit
        // would break this shortcut.
        EXPECT_EQ(Disabled(c.rate), c.to == c.from) << c.rate;
        Set(c.rate, c.from);
        Press(c.rate, c.key);
        EXPECT_EQ(Value(c.rate), c.to) << c.rate << " from " << c.from;
    }
}

TEST_F(CanLinUnitsTest, LeavingTheCustomRateClosesItsKeyboard)
{
    Pick(item::kLinBaud, 6);
    Press(item::kLinSpecialBps, Key(kKeyF2));
    EXPECT_TRUE(Page().IsNumberKeyboardOpen());
    // Picking another rate while the keyboard is open must close it, because the item it edits is
    // now disabled.
    Pick(item::kLinBaud, 5);
    EXPECT_FALSE(Page().IsNumberKeyboardOpen());
    EXPECT_TRUE(Disabled(item::kLinSpecialBps));
}

TEST_F(CanLinUnitsTest, TheFirstIdentifierDigitRunsOverTheBitsItHolds)
{
    struct Case {
        BusPattern pattern;
        int32_t geometryItem;
        uint64_t geometry;
        int32_t text;
        uint16_t toggle;
        std::string afterLeft;
    };
    Page().BusPatterns().canId.fill(0);
    Page().BusPatterns().linId.fill(0);
    // The first digit holds the bits left over after the full groups of four. Six bits leave 2, so
    // 0 steps back to 3. Eight bits fill the digit and give F. The 11-bit identifier leaves 3 bits
    // and gives 7, and the 29-bit one leaves a single bit and gives 1.
    for (const Case& c : {Case{BusPattern::kLinId, item::kLinIdParity, 0, item::kLinIdText, kKeyF1, "30"},
                          Case{BusPattern::kLinId, item::kLinIdParity, 1, item::kLinIdText, kKeyF1, "F0"},
                          Case{BusPattern::kCanId, item::kCanFormat, 0, item::kCanIdText, kKeyF2, "700"},
                          Case{BusPattern::kCanId, item::kCanFormat, 1, item::kCanIdText, kKeyF2, "1000000..."}}) {
        Set(c.geometryItem, c.geometry);
        Locked([&] { Page().LoadBusUnits(); });
        // The toggle key opens the editor on the first digit, Select starts editing it, and the
        // step left wraps it from 0 to its highest value.
        PressAll(c.text, {Key(c.toggle), kSelect, kLeft});
        EXPECT_EQ(Shown(c.text), c.afterLeft) << c.geometry;
        // One step down and two up pass the highest value again and wrap to 0. For the two-bit
        // digit that is 3, 2, 3, 0.
        Press(c.text, kLeft);
        Press(c.text, kRight);
        Press(c.text, kRight);
        EXPECT_TRUE(Shown(c.text).starts_with("0")) << c.geometry;
        // The same key that opened the editor closes it, which leaves it closed for the next case.
        Press(c.text, Key(c.toggle));
        EXPECT_EQ(Editor(c.pattern).open, 0);
    }
}

TEST_F(CanLinUnitsTest, ADontCareBitShowsItsDigitAsDollarAndSteppingItGivesZero)
{
    // With this setting the identifier has eight bits, so the last bit is linId[7] and the text
    // has two digits.
    Set(item::kLinIdParity, 1);
    Page().BusPatterns().linId.fill(0);
    Locked([&] { Page().LoadBusUnits(); });
    // Bit area, last bit, one step back: 0 becomes don't care.
    PressAll(item::kLinIdText, {Key(kKeyF1), kLeft, kSelect, kLeft});
    EXPECT_EQ(Page().BusPatterns().linId[7], kDontCareBit);
    EXPECT_EQ(Shown(item::kLinIdText), "0$");
    // Back to the digits: the don't-care digit stepped becomes 0, its own bits only.
    PressAll(item::kLinIdText, {kSelect, kRight, kRight, kSelect, kRight});
    // Select ended the bit editing, two steps right went past the last bit to the first digit and
    // on to the second, and a second Select with a step right turned '$' into 0.
    EXPECT_EQ(Shown(item::kLinIdText), "00");
    EXPECT_EQ(Page().BusPatterns().linId[7], 0);
}

TEST_F(CanLinUnitsTest, DataTextsShowSixDigitsThenCut)
{
    // Zeros in one pattern and ones in the other make the texts differ, so a text built from the
    // wrong pattern would show.
    Page().BusPatterns().linData.fill(0);
    Page().BusPatterns().canData.fill(1);
    // The option is the number of bytes less one. Option 2 is three bytes, whose six digits fit.
    // Option 3 is four bytes, and of their eight digits seven are shown before the dots. Option 0
    // is one byte with two digits.
    for (const auto& [bytes, lin, can] : {std::tuple{2u, "000000", "FFFFFF"}, std::tuple{3u, "0000000...", "FFFFFFF..."},
                                          std::tuple{0u, "00", "FF"}}) {
        Pick(item::kLinBytes, bytes);
        Pick(item::kCanBytes, bytes);
        EXPECT_EQ(Shown(item::kLinDataText), lin) << bytes;
        EXPECT_EQ(Shown(item::kCanDataText), can) << bytes;
    }
}

TEST_F(CanLinUnitsTest, TheCursorRingRunsThroughTheExitPosition)
{
    // One byte gives the shortest ring: two digits, the exit, then eight bits, and from the last
    // bit back to the first digit.
    Set(item::kCanBytes, 0);
    Locked([&] { Page().LoadBusUnits(); });
    Press(item::kCanDataText, Key(kKeyF2));
    const TwoAreaEditor& editor = Editor(BusPattern::kCanData);
    // A step left from the first digit does not stop there but enters the bit area at its far end,
    // bit 7.
    Press(item::kCanDataText, kLeft);
    EXPECT_EQ(editor.area, 1);
    EXPECT_EQ(editor.bitCursor, 7);
    PressAll(item::kCanDataText, {kRight});
    EXPECT_EQ(editor.area, 0);
    EXPECT_EQ(editor.digitCursor, 0);
    // The first step reaches the second digit, the next one the exit, where the digit cursor is -1
    // and so points at no digit.
    PressAll(item::kCanDataText, {kRight, kRight});
    EXPECT_EQ(editor.exitFlag, 1);
    EXPECT_EQ(editor.digitCursor, -1);
    // From the exit a step right enters the bits at 0, and a step left returns to the exit, so the
    // exit lies between the two areas in both directions.
    Press(item::kCanDataText, kRight);
    EXPECT_EQ(editor.area, 1);
    EXPECT_EQ(editor.bitCursor, 0);
    Press(item::kCanDataText, kLeft);
    EXPECT_EQ(editor.exitFlag, 1);
    // F4 on the page's hidden slot switches the area.
    const uint8_t area = editor.area;
    Press(339, Key(kKeyF4));
    EXPECT_NE(editor.area, area);
}

TEST_F(CanLinUnitsTest, SelectOnTheExitClosesTheEditorAndMovesKnobMode)
{
    Choose(type::kCan);
    Press(item::kCanWhen, kNoKey);
    const KnobList& list = Page().TypeKnobList(type::kCan);
    Press(309, Key(kKeyF2));
    Press(item::kCanIdText, Key(kKeyF2));
    PressAll(item::kCanIdText, {kRight, kRight, kRight});  // past the last of 3 digits
    // Select closes the editor only on the exit; on a digit it would start editing, so the rest of
    // the test means nothing if the cursor is elsewhere.
    ASSERT_EQ(Editor(BusPattern::kCanId).exitFlag, 1);
    Press(item::kCanIdText, kSelect);
    EXPECT_EQ(Editor(BusPattern::kCanId).open, 0);
    // The flag on item 309 and the list's toggle are kept apart and have to agree once the editor
    // is closed.
    EXPECT_EQ((Menu().GetItemFlags(309) & menu_flag::kKnobActive) != 0, list.toggle != 0);
}

TEST_F(CanLinUnitsTest, PauseThroughTheKnobListOpensTheIdentifierEditorAndItsExitHandsTheKnobBack)
{
    Choose(type::kCan);
    // Option 7 enables both identifier and data items. The walk's positions counted below depend
    // on which items are enabled.
    Pick(item::kCanWhen, 7);
    const KnobList& list = Page().TypeKnobList(type::kCan);
    const KeyArg pause = Key(menu_key::kPause);
    Press(309, Key(kKeyF2));
    for (int i = 0; i < 4; ++i)  // "ID" is the walk's fifth entry
        Press(309, kRight);
    ASSERT_EQ(list.items[list.position], item::kCanIdText);
    Press(309, pause);  // not yet editing the item: PAUSE has nothing to hold
    EXPECT_EQ(Editor(BusPattern::kCanId).open, 0);

    // Select starts editing the item in the list, and only then does PAUSE open the pattern editor
    // and set hold, which sends the knob's keys to the editor.
    PressAll(309, {kSelect, pause});
    EXPECT_EQ(Editor(BusPattern::kCanId).open, 1);
    EXPECT_EQ(list.hold, 1);
    // The held knob now walks the editor: past the last of 3 digits to its exit.
    PressAll(309, {kRight, kRight, kRight});
    ASSERT_EQ(Editor(BusPattern::kCanId).exitFlag, 1);
    // The three steps moved the editor's cursor and not the list, so the list still stands on the
    // identifier.
    EXPECT_EQ(list.items[list.position], item::kCanIdText);
    // Select on the exit closes the editor and clears hold, but the list is still editing the
    // item, which the next Select ends.
    Press(309, kSelect);
    EXPECT_EQ(Editor(BusPattern::kCanId).open, 0);
    EXPECT_EQ(list.hold, 0);
    // The knob is the list's again: Select ends editing the item, and PAUSE stays idle.
    PressAll(309, {kSelect, pause});
    EXPECT_EQ(list.editing, 0);
    EXPECT_EQ(Editor(BusPattern::kCanId).open, 0);
}

// F3 on the editor's page, or CommonSet leaving the unit's pages, closes an editor the knob
// list opened; the knob's next Select is the list's again.
TEST_F(CanLinUnitsTest, LeavingAHeldEditorGivesTheKnobBackToTheList)
{
    // Both ways close the editor from outside, without going through its exit. They run in turn on
    // the same page, so the second starts from whatever state the first left.
    const std::vector<std::function<void()>> leaves{
        [&] { Locked([&] { Page().TriggerDispatch(Key(kKeyF3)); }); },
        [&] { Press(345, Key(kKeyF3)); },  // CommonSet
    };
    Choose(type::kLin);
    // Option 3 enables the identifier item. Without it the loop that steps through the list would
    // not find the item and would not end.
    Pick(item::kLinWhen, 3);
    const KnobList& list = Page().TypeKnobList(type::kLin);
    Press(344, Key(kKeyF2));
    for (size_t way = 0; way < leaves.size(); ++way) {
        Press(344, Key(menu_key::kPageDown));  // back to the list's start, editing nothing
        ASSERT_NE(list.toggle, 0) << way;
        while (list.items[list.position] != item::kLinIdText)
            Press(344, kRight);
        // Select switches editing on and off, so it is pressed only if the list is not editing
        // yet; PAUSE opens the editor only while it is.
        if (list.editing == 0)
            Press(344, kSelect);
        Press(344, Key(menu_key::kPause));
        ASSERT_EQ(Editor(BusPattern::kLinId).open, 1) << way;
        leaves[way]();
        EXPECT_EQ(Editor(BusPattern::kLinId).open, 0) << way;
        EXPECT_EQ(list.hold, 0) << way;
        // Keeps the old state by value. The check asks only that Select changes it, in either
        // direction, which shows that the key reached the list and not the closed editor.
        const int16_t editing = list.editing;
        Press(344, kSelect);
        EXPECT_NE(list.editing, editing) << way;
    }
}

TEST_F(CanLinUnitsTest, AShrunkGeometryBringsTheCursorBack)
{
    Set(item::kLinIdParity, 1);
    Page().BusPatterns().linId.fill(0);
    Locked([&] { Page().LoadBusUnits(); });
    PressAll(item::kLinIdText, {Key(kKeyF1), kLeft, kSelect});  // last of 8 bits, edit mode
    ASSERT_EQ(Editor(BusPattern::kLinId).bitCursor, 7);
    // The width is changed without running the item's handler, so the editor still has its cursor
    // on bit 7 of an identifier that now has six bits.
    Set(item::kLinIdParity, 0);
    Press(item::kLinIdText, kRight);
    // The next key first brings the cursor back to the last valid bit, 5, and then steps that bit
    // from 0 to 1. Bit 7 must stay untouched although the cursor stood on it.
    EXPECT_EQ(Page().BusPatterns().linId[5], 1);
    EXPECT_EQ(Page().BusPatterns().linId[7], 0);

    // The same for data: eight bytes put the cursor on bit 63, and after the change to one byte
    // the step must land on bit 7.
    Set(item::kCanBytes, 7);
    Page().BusPatterns().canData.fill(0);
    Locked([&] { Page().LoadBusUnits(); });
    PressAll(item::kCanDataText, {Key(kKeyF2), kLeft, kSelect});
    ASSERT_EQ(Editor(BusPattern::kCanData).bitCursor, 63);
    Set(item::kCanBytes, 0);
    Press(item::kCanDataText, kRight);
    EXPECT_EQ(Page().BusPatterns().canData[7], 1);
    EXPECT_EQ(Page().BusPatterns().canData[63], 0);
}

TEST_F(CanLinUnitsTest, ChangingTheFormatClearsTheIdentifier)
{
    Choose(type::kCan);
    Pick(item::kCanWhen, 7);
    // Sets all bits to 1, so whatever is not cleared shows as a digit other than 0. In the short
    // format the 11 bits read 7FF.
    Page().BusPatterns().canId.fill(1);
    Set(item::kCanFormat, 0);
    Locked([&] { Page().LoadBusUnits(); });
    EXPECT_EQ(Shown(item::kCanIdText), "7FF");
    Locked([&] { Menu().SetPage(item::kCanFormat); });
    PressAll(item::kCanFormat, {Key(kKeyF1), Key(kKeyF1)});  // the list opens, then steps
    EXPECT_EQ(Value(item::kCanFormat), 1u);
    EXPECT_EQ(Shown(item::kCanIdText), "0000000...");
    // Bit 28 is the last of the 29 in the long format. Its digit is cut off in the shown text, so
    // it is checked in the pattern.
    EXPECT_EQ(Page().BusPatterns().canId[28], 0);

    // Through the knob list: ParaSet's walk reaches "Format" as its fourth entry.
    Page().BusPatterns().canId.fill(1);
    Locked([&] { Page().LoadBusUnits(); });
    Press(309, Key(kKeyF2));
    for (int i = 0; i < 3; ++i)
        Press(309, kRight);
    // Select starts editing the format, the step left takes it from 1 back to 0, and the second
    // Select ends editing. The identifier must be cleared on this path just as it is on the direct
    // one.
    PressAll(309, {kSelect, kLeft, kSelect});
    EXPECT_EQ(Value(item::kCanFormat), 0u);
    EXPECT_EQ(Shown(item::kCanIdText), "000");
    EXPECT_EQ(Page().BusPatterns().canId[0], 0);
}

TEST_F(CanLinUnitsTest, F3ClosesBothEditorsThroughTheRefreshHook)
{
    // The two types open their identifier editor with different keys, F2 for CAN and F1 for LIN,
    // which is why the key below depends on the type.
    for (const auto& [typeValue, id, data] : {std::tuple{type::kCan, BusPattern::kCanId, BusPattern::kCanData},
                                              std::tuple{type::kLin, BusPattern::kLinId, BusPattern::kLinData}}) {
        Choose(typeValue);
        Locked([&] {
            Page().OnItem(typeValue == type::kCan ? item::kCanIdText : item::kLinIdText,
                          Key(typeValue == type::kCan ? kKeyF2 : kKeyF1));
        });
        // Makes sure that F3 has an open editor to close. The data editor is not opened here and
        // must still be closed afterwards.
        ASSERT_EQ(Editor(id).open, 1);
        Locked([&] { Page().TriggerDispatch(Key(kKeyF3)); });
        EXPECT_EQ(Editor(id).open, 0);
        EXPECT_EQ(Editor(data).open, 0);
    }
}

TEST_F(CanLinUnitsTest, BackReturnsToThePageThatOpenedTheEditorPage)
{
    // Option 7 enables both the identifier and the data items.
    Pick(item::kCanWhen, 7);
    Locked([&] { Menu().SetPage(item::kCanWhen); });
    Press(320, Key(kKeyF1));
    // An item's page is its id divided by the page size, rounded down, so each check names the
    // page through an item that lies on it.
    EXPECT_EQ(Menu().GetPage(), item::kCanFormat / kItemsPerMenuPage);
    Press(335, Key(kKeyF1));
    EXPECT_EQ(Menu().GetPage(), item::kCanWhen / kItemsPerMenuPage);
    // The second round starts from the page of the baud item, so a way back that always led to the
    // page of kCanWhen would fail here.
    Locked([&] { Menu().SetPage(item::kCanBaud); });
    Press(322, Key(kKeyF1));
    EXPECT_EQ(Menu().GetPage(), item::kCanBytes / kItemsPerMenuPage);
    Press(342, Key(kKeyF1));
    EXPECT_EQ(Menu().GetPage(), item::kCanBaud / kItemsPerMenuPage);
}

}  // namespace
