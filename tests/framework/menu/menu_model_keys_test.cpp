// The option pop-up of list items and the key routing of a page's menu.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "menu_rig.h"
#include "platform/clock.h"

namespace {

// Sends key codes to the menu at two levels. The ApplyKey tests hand a key straight to one list
// item and check its value, the pop-up's cursor and the stored parameter. The HandleKey tests
// start from the page and check which item and page handlers run, and in which order, from the
// recorded calls. Both levels work on the pop-up state in the block, which lasts from one key to
// the next, so table-driven tests set up the state they depend on before each case.
constexpr int32_t kItem = 9;  // page 1, slot 2: its own soft key is 35
constexpr uint16_t kOwnKey = 35;
constexpr uint16_t kParam = 200;
// Parameters are set to this before a case, and no case stores it, so finding it afterwards means
// nothing was written.
constexpr uint8_t kBlank = 0xFF;
constexpr KeyArg Key(uint16_t code) { return {code, 1, 0}; }
// The count is the number of steps turned; it takes effect only with the knob flag, and a plain
// key has count 1.
constexpr KeyArg Knob(uint16_t code, uint16_t count) { return {code, count, kKeyFromKnob}; }

// One row gives an item and pop-up before the keys, the keys themselves, and the state expected
// after the last of them.
struct ApplyCase {
    const char* what;
    uint64_t flags;
    uint32_t options;
    // Bit n disables option n. With 0b0100 the item's own key steps from option 1 over option 2 to
    // option 3.
    uint32_t mask;
    // For a plain list this is the index of the chosen option. A bit-field item keeps one on/off
    // bit per option in the upper 32 bits, so 0b0101 shifted up by 32 has options 0 and 2 on.
    MenuValue value;
    bool popupOpen;
    uint32_t cursor;
    // The keys are applied in this order without a reset in between.
    std::vector<KeyArg> keys;
    MenuValue valueAfter;
    uint32_t cursorAfter;
    bool popupAfter;
    uint8_t storedAfter;  // parameter byte; kBlank when never written
};

class ApplyKeyTest : public MenuRig {};

TEST_F(ApplyKeyTest, StepsListToggleAndBitFieldItems)
{
    constexpr uint64_t kList = 0x2000'0006;
    // The own key steps the value and the cursor together, while left (83, forward) and right (84,
    // back) move only the cursor and store the unchanged value. Select (85) takes the cursor as
    // the value. A knob count is added first and a masked target skipped afterwards: from 1 by 3
    // reaches option 4, which is masked, so the cursor wraps to 0. Flipping a bit-field option
    // stores nothing, but key 255 stores the low byte, which is 0 there.
    const ApplyCase cases[] = {
        {"the first key only opens the pop-up", kList, 4, 0, 2, false, 0, {Key(kOwnKey)}, 2, 2, true, kBlank},
        {"the own key skips a masked option", kList, 4, 0b0100, 1, true, 1, {Key(kOwnKey)}, 3, 3, true, 3},
        {"the own key wraps past a masked option 0", kList, 4, 0b0001, 3, true, 3, {Key(kOwnKey)}, 1, 1, true, 1},
        {"all options but one masked", kList, 4, 0b1011, 2, true, 2, {Key(kOwnKey), Key(kOwnKey)}, 2, 2, true, 2},
        {"right at cursor 0 goes to the last enabled option", kList, 5, 0b10000, 1, true, 0, {Key(84)}, 1, 3, true, 1},
        {"left moves one option for a key", kList, 5, 0, 1, true, 1, {Key(83)}, 1, 2, true, 1},
        {"left moves by the knob's count", kList, 5, 0, 1, true, 1, {Knob(83, 3)}, 1, 4, true, 1},
        {"a knob's count lands past a masked option", kList, 5, 0b10000, 1, true, 1, {Knob(83, 3)}, 1, 0, true, 1},
        {"select takes the cursor and closes", kList, 5, 0, 1, true, 3, {Key(85)}, 3, 3, false, 3},
        {"toggle flips bit 0", kList | 0x800, 2, 0, 0, true, 0, {Key(kOwnKey)}, 1, 0, true, 1},
        {"toggle of 3 gives 0", kList | 0x800, 2, 0, 3, true, 0, {Key(kOwnKey)}, 0, 0, true, 0},
        {"bit field: the own key flips the cursor's bit, clearing the low word", kList | 0x400, 4, 0,
         (0b0101ull << 32) | 7, true, 1, {Key(kOwnKey)}, 0b0111ull << 32, 1, true, kBlank},
        {"bit field: select flips and stays open", kList | 0x400, 4, 0, 0b0101ull << 32, true, 0, {Key(85)},
         0b0100ull << 32, 0, true, kBlank},
        {"bit field: option 32 is never flipped", kList | 0x400, 40, 0, 0b0101ull << 32, true, 32, {Key(85)},
         0b0101ull << 32, 32, true, kBlank},
        {"greyed: nothing moves", kList | 0x80, 4, 0, 1, true, 1, {Key(kOwnKey), Key(85)}, 1, 1, true, kBlank},
        {"key 255 stores the value without opening", kList, 4, 0, 2, false, 0, {Key(255)}, 2, 0, false, 2},
        {"key 255 keeps a bit field's options", kList | 0x400, 4, 0, 0b11ull << 32, false, 0, {Key(255)},
         0b11ull << 32, 0, false, 0},
        {"another key changes nothing", kList, 4, 0, 2, true, 3, {Key(50)}, 2, 3, true, 2},
    };
    // The cases share one item, one block and one parameter, so all of them are set again here.
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        params_->PutU8(kParam, kBlank);
        MenuItemDef& item = ListItem(kItem, c.options, kParam);
        item.flags = c.flags;
        item.disabledOptions = c.mask;
        item.value = c.value;
        // The fields are the open state, the item id, the cursor and the time in milliseconds. The
        // item id is filled in even while the pop-up is closed.
        block_->popup = {c.popupOpen ? 1u : 0u, kItem, c.cursor, 0};
        block_->menuFlags = 0;

        for (const KeyArg key : c.keys)
            menu_.ApplyKey(key, kItem);

        EXPECT_EQ(item.value, c.valueAfter);
        EXPECT_EQ(block_->popup.cursor, c.cursorAfter);
        EXPECT_EQ(menu_.IsPopupShownFor(kItem), c.popupAfter);
        EXPECT_EQ(params_->GetU8(kParam), c.storedAfter);
    }
}

TEST_F(ApplyKeyTest, AStepClearsTheLowByteOfTheMenuFlagsAndStampsThePopup)
{
    ListItem(kItem, 3);
    // Only the low byte 03 may go; the upper three bytes belong to other state and must stay.
    block_->menuFlags = 0x1234'5603;
    // The time starts at -1 so that a stamp taken from the clock can be told apart.
    block_->popup = {1, kItem, 0, -1};
    EXPECT_EQ(menu_.ApplyKey(Key(83), kItem), 0u);
    EXPECT_EQ(block_->menuFlags, 0x1234'5600u);
    EXPECT_GE(block_->popup.timeMs, 0);
}

TEST_F(ApplyKeyTest, TheOwnersClockStampsOpeningAndStepping)
{
    // With a clock that moves only on request, the stamps can be compared exactly: 123000 on
    // opening, 123500 after the step.
    ManualClock clock(123'000);
    owner_.clock = &clock;
    ListItem(kItem, 3);
    menu_.ApplyKey(Key(kOwnKey), kItem);
    ASSERT_TRUE(menu_.IsPopupShownFor(kItem));
    EXPECT_EQ(block_->popup.timeMs, 123'000);
    clock.Advance(500);
    menu_.ApplyKey(Key(kOwnKey), kItem);
    EXPECT_EQ(block_->popup.timeMs, 123'500);
}

TEST_F(ApplyKeyTest, LinkedItemsFollowAndThePopupMovesOnlyInsideTheList)
{
    ListItem(kItem, 4, kParam);
    // The linked item has its own storage type and parameter, so the shared value has to be stored
    // once for each item in that item's own form.
    MenuItemDef& twin = Item(30);
    twin.storageType = menu_storage::kI16;
    twin.paramId = 210;
    // The list is indexed by the chosen option, and the entry found there is the item the pop-up
    // moves to.
    const std::array<int16_t, 3> linked{kItem, 30, -1};  // shorter than the 4 options

    // Closed: a key only opens the pop-up.
    EXPECT_EQ(menu_.ApplyKeyLinked(Key(kOwnKey), kItem, linked), 0u);
    EXPECT_TRUE(menu_.IsPopupShownFor(kItem));

    // Choosing option 1 gives both items the value 1 and moves the pop-up to linked[1], item 30.
    block_->popup.cursor = 1;
    EXPECT_EQ(menu_.ApplyKeyLinked(Key(85), kItem, linked), 1u);
    EXPECT_EQ(twin.value, 1u);
    EXPECT_EQ(params_->GetI16(210), 1);
    EXPECT_EQ(block_->popup.itemId, 30u);

    // The pop-up has moved to item 30, so it is put back on kItem before the next select.
    block_->popup = {1, kItem, 3, 0};
    EXPECT_EQ(menu_.ApplyKeyLinked(Key(85), kItem, linked), 3u);
    EXPECT_EQ(twin.value, 3u);
    EXPECT_EQ(params_->GetU8(kParam), 3);
    EXPECT_EQ(block_->popup.itemId, static_cast<uint32_t>(kItem));  // linked[3] does not exist
}

class HandleKeyTest : public MenuRig {
protected:
    // On page 2 slot n is item 14 + n, so the pop-up item 15 used in these tests is slot 1.
    HandleKeyTest()
    {
        block_->currentPage = 2;
        block_->pages[2].pageHandler = RecordPage<2>;
    }

    // The recorded names count slots, not item ids: slot 2 is item 16 but is recorded as "item2".
    MenuItemDef& Slot(int slot, uint64_t flags)
    {
        MenuItemDef& item = Item(2 * kItemsPerMenuPage + slot);
        item.flags = flags;
        item.handler = kSlotHandlers[static_cast<size_t>(slot)];
        return item;
    }

    // The number is a template argument and must be known at compile time, so a slot chosen at run
    // time has to look its handler up here.
    static constexpr std::array<MenuHandler, 7> kSlotHandlers{
        RecordItem<0>, RecordItem<1>, RecordItem<2>, RecordItem<3>, RecordItem<4>, RecordItem<5>, RecordItem<6>};
};

TEST_F(HandleKeyTest, MenuKeyOnAnOpenPopupOnlyClosesIt)
{
    // The first press is used up by closing the pop-up and returns 1. The second finds it closed,
    // returns 0 and reaches the page handler.
    block_->popup = {1, 15, 0, 0};
    EXPECT_EQ(menu_.HandleKey(Key(32)), 1);
    EXPECT_FALSE(menu_.IsPopupShown());
    EXPECT_TRUE(HandlerCalls().empty());

    EXPECT_EQ(menu_.HandleKey(Key(32)), 0);
    EXPECT_EQ(HandlerNames(), std::vector<std::string>{"page2"});
}

TEST_F(HandleKeyTest, AnEmptySoftKeySlotReturnsMinusOneWithoutHandlers)
{
    // Key 34 belongs to slot 1, which was never filled. The page handler is skipped as well, and
    // no menu page is stored.
    EXPECT_EQ(menu_.HandleKey(Key(34)), -1);
    EXPECT_TRUE(HandlerCalls().empty());
    EXPECT_EQ(params_->GetU8(kParamMenuPage), kBlank);
}

TEST_F(HandleKeyTest, SoftKeysRunTheItemThenThePageAndStoreTheMenuPage)
{
    struct Case {
        const char* what;
        uint16_t code;
        uint64_t flags;
        uint8_t storedPage;
        std::vector<std::string> calls;
    };
    // The stored page is normally the current one, 2. The return slot stores 0 and the next-page
    // slot 2 + 1 = 3, whereas a greyed item (0x80) loses its own handler but not the page's.
    const Case cases[] = {
        {"plain item", 35, 0x1, 2, {"item2", "page2"}},
        {"return slot", 33, 0x100'0000, 0, {"item0", "page2"}},
        {"next-page slot on page down", 39, 0x80'0000, 3, {"item6", "page2"}},
        {"greyed item runs no item handler", 36, 0x81, 2, {"page2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandlerCalls().clear();
        params_->PutU8(kParamMenuPage, kBlank);
        // Soft keys 33 to 39 stand for slots 0 to 6, so code 35 is slot 2.
        Slot(c.code - 33, c.flags);
        EXPECT_EQ(menu_.HandleKey(Key(c.code)), 0);
        EXPECT_EQ(HandlerNames(), c.calls);
        EXPECT_EQ(params_->GetU8(kParamMenuPage), c.storedPage);
    }
}

TEST_F(HandleKeyTest, ASoftKeyClosesOnlyAnotherItemsPopup)
{
    Slot(1, 0x1);
    block_->popup = {1, 15, 0, 0};  // slot 1 of page 2
    // Key 34 belongs to the item that owns the pop-up, so it stays open; key 35 belongs to slot 2
    // and closes it.
    menu_.HandleKey(Key(34));
    EXPECT_TRUE(menu_.IsPopupShownFor(15));
    Slot(2, 0x1);
    menu_.HandleKey(Key(35));
    EXPECT_FALSE(menu_.IsPopupShown());
}

TEST_F(HandleKeyTest, KnobKeysGoToTheKnobTargetThenThePage)
{
    struct Case {
        const char* what;
        std::array<uint64_t, 7> slotFlags;
        std::string target;  // empty: no item handler
    };
    // The search runs from slot 0 to 5 and remembers the latest slot with 0x10. It stops at once
    // at 0x10 with 0x20, or at 0x200, so in the first row slot 4 is not reached, and in the second
    // neither is the 0x30 in slot 3.
    const Case cases[] = {
        {"0x10 with 0x20 wins at once", {0x10, 0, 0x30, 0, 0x10, 0, 0}, "item2"},
        {"0x200 ends the search", {0x10, 0, 0x200, 0x30, 0x10, 0, 0}, "item2"},
        {"otherwise the last 0x10", {0, 0x10, 0, 0, 0x10, 0, 0}, "item4"},
        {"slot 6 is not searched", {0, 0, 0, 0, 0, 0, 0x30}, ""},
        {"no knob item", {0x1, 0x1, 0, 0, 0, 0, 0}, ""},
    };
    for (const uint16_t code : {83, 84, 85, 92, 93, 43}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " / key " + std::to_string(code));
            HandlerCalls().clear();
            // Slots with no flags are written too, or marks from the previous case would remain.
            for (int slot = 0; slot < 7; ++slot)
                Slot(slot, c.slotFlags[static_cast<size_t>(slot)]);
            EXPECT_EQ(menu_.HandleKey(Knob(code, 2)), 0);
            std::vector<std::string> expected;
            if (!c.target.empty())
                expected.push_back(c.target);
            expected.push_back("page2");
            EXPECT_EQ(HandlerNames(), expected);
            // The count reaches the first handler unchanged, which is the page's own when no item
            // is the target.
            EXPECT_EQ(HandlerCalls().front().key.count, 2);
        }
    }
}

TEST_F(HandleKeyTest, AnOpenPopupTakesTheKnobAndOtherKeysCloseIt)
{
    Slot(4, 0x30);
    // The pop-up's item is found by its id even on another page, and it goes ahead of slot 4,
    // which would otherwise be the knob target.
    Item(8).handler = RecordItem<8>;  // page 1, slot 1: not on the current page
    block_->popup = {1, 8, 0, 0};
    menu_.HandleKey(Key(85));
    EXPECT_EQ(HandlerNames(), (std::vector<std::string>{"item8", "page2"}));
    EXPECT_TRUE(menu_.IsPopupShown());

    HandlerCalls().clear();
    // This key closes the pop-up without reaching item 8, yet the page handler still runs.
    menu_.HandleKey(Key(50));
    EXPECT_FALSE(menu_.IsPopupShown());
    EXPECT_EQ(HandlerNames(), std::vector<std::string>{"page2"});
}

TEST_F(HandleKeyTest, TheKnobHasAnItemOnlyWhenOneIsUsable)
{
    struct Case {
        uint64_t flags;
        int slot;
        bool popup;
        bool has;
    };
    // An item counts only with 0x10 set, in slots 0 to 5, and without 0x08 or 0x80. An open pop-up
    // rules out every item, and 0x20 alone is not enough.
    const Case cases[] = {
        {0x10, 0, false, true}, {0x10, 5, false, true}, {0x10, 6, false, false}, {0x18, 0, false, false},
        {0x90, 0, false, false}, {0x10, 0, true, false}, {0x20, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        for (int slot = 0; slot < 7; ++slot)
            Slot(slot, 0);
        Slot(c.slot, c.flags);
        block_->popup.state = c.popup ? 1 : 0;
        EXPECT_EQ(menu_.HasKnobItem(), c.has);
    }
}

}  // namespace
