// The multipurpose knob walking a knob list: moving, editing, handing keys to an item, hold.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/menu/knob_list.h"
#include "menu_rig.h"

namespace {

// Sends keys to a knob list, an array of item ids ended by -1, and follows its position, edit
// state and handler calls. Outside an edit, left and right move the position. Select starts an
// edit, in which they move a cursor over the options or go to an item that takes the knob itself,
// and a further select applies the cursor and leaves. This state lives in the KnobList between
// keys, and ApplyKnobKey also publishes it in the block's menuFlags.
constexpr KeyArg Key(uint16_t code) { return {code, 1, 0}; }
constexpr KeyArg Knob(uint16_t code, uint16_t count) { return {code, count, kKeyFromKnob}; }

// Items of page 0: 0 a list of 3 options, 1 hidden, 2 takes the knob itself, 3 a
// number-entry item with hold; the list also reaches item 8 on page 1.
class KnobListTest : public MenuRig {
protected:
    KnobListTest()
    {
        ListItem(0, 3).handler = RecordItem<0>;
        Item(1).flags = 0x8;
        Item(2).flags = 0x10;
        Item(2).handler = RecordItem<2>;
        ListItem(3, 4).flags = 0x40 | 0x2'0000;
        Item(3).handler = RecordItem<3>;
        ListItem(8, 2);
        block_->pages[0].pageHandler = RecordPage<0>;
        block_->pages[1].pageHandler = RecordPage<1>;
        // The list only points at the ids, so the array is a member too and lives as long as the
        // list.
        list_.items = ids_.data();
    }

    // A failing ASSERT leaves only this helper; the calling test goes on.
    void Press(std::initializer_list<KeyArg> keys)
    {
        for (const KeyArg key : keys)
            ASSERT_EQ(menu_.ApplyKnobKey(&list_, key), 0);
    }

    // Positions and item ids differ after the gap: position 4 is item 8. The -1 is not an entry,
    // so the size is 5.
    std::array<int32_t, 6> ids_{0, 1, 2, 3, 8, -1};
    KnobList list_;
};

TEST_F(KnobListTest, WalkingSkipsHiddenEntriesAndWrapsBothWays)
{
    struct Case {
        const char* what;
        uint8_t from;
        KeyArg key;
        uint8_t to;
    };
    // Hidden entries do not use up steps: three to the left from position 4 go through 3 and 2 to
    // 0, passing over 1.
    const Case cases[] = {
        {"right skips the hidden entry", 0, Key(84), 2},
        {"right wraps from the last entry", 4, Key(84), 0},
        {"left wraps from the first entry", 0, Key(83), 4},
        {"left skips the hidden entry", 2, Key(83), 0},
        {"a knob moves by its count of enabled entries", 4, Knob(83, 3), 0},
        {"a knob count of 0 moves nothing", 3, Knob(84, 0), 3},
        {"a key ignores the count", 0, {84, 3, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        list_.position = c.from;
        Press({c.key});
        EXPECT_EQ(list_.position, c.to);
    }
    EXPECT_TRUE(HandlerCalls().empty());
}

TEST_F(KnobListTest, EnteringAndApplyingAnEditSetsTheValue)
{
    // The cursor starts at the item's value, 1, and bit 2 of the mask disables the last of the
    // three options.
    Item(0).value = 1;
    Item(0).disabledOptions = 0b100;
    Press({Key(85)});
    EXPECT_EQ(list_.editing, 1);
    EXPECT_EQ(list_.cursor, 1);
    EXPECT_EQ(HandlerNames(), (std::vector<std::string>{"item0", "page0"}));
    // On entry the item's handler receives code 255, not the select key that was pressed.
    EXPECT_EQ(HandlerCalls().front().key.code, 255);

    // Directions turn round inside an edit: 83 goes forward through the options, though it goes
    // back through the list.
    Press({Key(83)});  // forward past the disabled option 2, wrapping to 0
    EXPECT_EQ(list_.cursor, 0);
    Press({Key(84)});  // back from 0 to the last option, disabled, so on to 1
    EXPECT_EQ(list_.cursor, 1);
    Press({Key(84)});
    EXPECT_EQ(list_.cursor, 0);
    // Moving the cursor does not touch the value; that happens at the select below.
    EXPECT_EQ(Item(0).value, 1u);

    Press({Key(85)});
    EXPECT_EQ(list_.editing, 0);
    EXPECT_EQ(Item(0).value, 0u);
    EXPECT_EQ(list_.entryFlag, 0);
}

TEST_F(KnobListTest, AnItemTakingTheKnobGetsTheKeysAndTheSelectedMark)
{
    list_.position = 2;
    Item(2).value = 7;
    Press({Key(85)});
    EXPECT_EQ(list_.editing, 1);
    EXPECT_EQ(Item(2).value, 7u);
    // The edit adds 0x20 to the item's own 0x10 as the mark of being selected.
    EXPECT_EQ(Item(2).flags, 0x30u);

    HandlerCalls().clear();
    // Outside an edit this would move the list position by 4. Here the item gets the key with its
    // count and the position stays.
    Press({Knob(83, 4)});
    ASSERT_EQ(HandlerNames(), (std::vector<std::string>{"item2", "page0"}));
    EXPECT_EQ(HandlerCalls().front().key.count, 4);
    EXPECT_EQ(list_.position, 2);
}

TEST_F(KnobListTest, PauseHoldsANumberEntryItemAndHeldSelectGoesToTheHandlers)
{
    list_.position = 3;
    Press({Key(85)});
    EXPECT_EQ(list_.editing, 1);
    EXPECT_EQ(list_.pauseEnabled, 1);
    EXPECT_EQ(list_.entryFlag, 1);

    HandlerCalls().clear();
    // Key 43 switches the hold on and a second press switches it off. Item and page handlers are
    // told as well.
    Press({Key(43)});
    EXPECT_EQ(list_.hold, 1);
    EXPECT_EQ(HandlerNames(), (std::vector<std::string>{"item3", "page0"}));

    HandlerCalls().clear();
    // While held, select does not end the edit: it clears the entry flag and goes to the handlers
    // with its own code.
    Press({Key(85)});
    EXPECT_EQ(list_.editing, 1);
    EXPECT_EQ(list_.entryFlag, 0);
    ASSERT_EQ(HandlerCalls().size(), 2u);
    EXPECT_EQ(HandlerCalls().front().key.code, 85);

    HandlerCalls().clear();
    Press({Key(92), Key(93)});
    EXPECT_EQ(HandlerNames(), (std::vector<std::string>{"item3", "page0", "item3", "page0"}));

    // The order matters, because select leaves the edit only once the hold is released.
    Press({Key(43), Key(85)});  // release the hold, then leave the edit
    EXPECT_EQ(list_.hold, 0);
    EXPECT_EQ(list_.editing, 0);
    EXPECT_EQ(list_.pauseEnabled, 0);
}

TEST_F(KnobListTest, PauseAndLeftRightNeedAnEditOfAFittingItem)
{
    list_.position = 3;
    Press({Key(43), Key(92)});  // not editing
    list_.position = 0;
    // Setting the state directly avoids the handler calls a select would cause, so the call list
    // can be expected to stay empty.
    list_.editing = 1;
    Press({Key(43), Key(93)});  // item 0 has neither hold nor number entry
    EXPECT_TRUE(HandlerCalls().empty());
    EXPECT_EQ(list_.hold, 0);
}

TEST_F(KnobListTest, TheMenuFlagsWordPublishesTheState)
{
    block_->menuFlags = 0;
    Press({Key(33)});  // toggle on
    list_.position = 4;  // item 8 on page 1
    Item(8).value = 1;
    Press({Key(85), Key(83)});
    // The page handler called is that of the item's own page, and 8 / 7 gives page 1.
    EXPECT_EQ(HandlerNames(), std::vector<std::string>{"page1"});  // item 8 has no handler
    // From the low byte up: the toggle and editing bits (03), position 4, size 5 and cursor 0. The
    // cursor started at value 1 and one step forward wrapped it in a list of two options.
    EXPECT_EQ(block_->menuFlags, 0x0005'0403u);  // toggle, editing, position 4, 5 entries, cursor 0
    EXPECT_EQ(block_->knobItems, ids_.data());
    EXPECT_EQ(menu_.GetKnobList(), &list_);
    EXPECT_EQ(menu_.KnobListSize(), 5);
    EXPECT_EQ(menu_.KnobItemOptionCount(), 2);
    EXPECT_FALSE(menu_.KnobItemActive());
    // The argument is a position in the list: 1 is the hidden item, 4 is item 8, and 5 is already
    // past the end.
    EXPECT_FALSE(menu_.KnobItemEnabled(1));
    EXPECT_TRUE(menu_.KnobItemEnabled(4));
    EXPECT_FALSE(menu_.KnobItemEnabled(5));

    Press({Key(34)});  // toggle off ends the edit
    EXPECT_EQ(block_->menuFlags & 0xFFu, 0u);
    EXPECT_EQ(list_.editing, 0);
}

TEST_F(KnobListTest, ListsAreBoundedAndMissingListsRefused)
{
    EXPECT_EQ(menu_.ApplyKnobKey(nullptr, Key(84)), -1);
    KnobList noIds;
    EXPECT_EQ(menu_.ApplyKnobKey(&noIds, Key(84)), -1);
    // With no usable list the answer is 255 rather than 0, which could be mistaken for an item
    // without options.
    EXPECT_EQ(menu_.KnobItemOptionCount(), 255);

    // Only 255 of the 300 entries count, so the size fits the single byte it has in menuFlags.
    // Position 254 is therefore the last, and a step right returns to 0.
    std::vector<int32_t> long_(300, 0);
    long_.push_back(-1);
    KnobList longList;
    longList.items = long_.data();
    longList.position = 254;
    ASSERT_EQ(menu_.ApplyKnobKey(&longList, Key(84)), 0);
    EXPECT_EQ(longList.position, 0);  // the 255th entry wraps
    EXPECT_EQ(menu_.KnobListSize(), 255);
    EXPECT_EQ((block_->menuFlags >> 16) & 0xFFu, 255u);
}

}  // namespace
