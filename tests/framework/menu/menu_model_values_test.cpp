// Item values, flags, masks and option counts: the parameter store mirror, other pages'
// items, bad ids, and the values block of a settings save.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <vector>

#include "core/store/param_store.h"
#include "menu_rig.h"

namespace {

// Covers reading and writing of item fields through the menu model, for the model's own block and
// for other tasks' pages found through the task manager. SetItemValue updates the item and then
// has to show up in the parameter store in a layout chosen by storage type, whereas the half-word
// setters leave the store alone. Bad ids must return fixed failure values without touching the
// block. The last tests cover saving and loading a block's values and two static helpers that need
// no fixture.
class MenuValuesTest : public MenuRig {};

// Eight bytes are compared whatever the storage type, so a write wider than the type shows up as a
// changed 0xFF.
struct MirrorCase {
    const char* what;
    uint32_t storageType;
    uint16_t paramId;
    MenuValue value;
    std::array<uint8_t, 8> eepromAfter;  // bytes at ids 100..107; 0xFF is blank
};

TEST_F(MenuValuesTest, SetItemValueMirrorsIntoTheStoreByStorageType)
{
    constexpr uint8_t B = 0xFF;
    // The integer types go in high byte first, but the double keeps its little-endian bytes: 1.5
    // is 0x3FF8'0000'0000'0000, so F8 3F come last.
    const MirrorCase cases[] = {
        {"u8 keeps the low byte", menu_storage::kU8, 100, 0x1234'5678'9ABC'DE42, {0x42, B, B, B, B, B, B, B}},
        {"i16 keeps the low 16 bits, high byte first", menu_storage::kI16, 100, 0xABCD'FFFE,
         {0xFF, 0xFE, B, B, B, B, B, B}},
        {"u32 keeps the low word", menu_storage::kU32, 100, 0x1'1234'5678, {0x12, 0x34, 0x56, 0x78, B, B, B, B}},
        {"f64 keeps all bytes", menu_storage::kF64, 100, std::bit_cast<MenuValue>(1.5),
         {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
        {"type 3 is not stored", 3, 100, 7, {B, B, B, B, B, B, B, B}},
        {"type 4 is not stored", 4, 100, 7, {B, B, B, B, B, B, B, B}},
        {"parameter 0xFFFF is not stored", menu_storage::kU8, kItemNotStored, 7, {B, B, B, B, B, B, B, B}},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Blanking the range again keeps bytes from the previous case from passing for this one's.
        for (uint16_t id = 100; id < 108; ++id)
            params_->PutU8(id, 0xFF);
        MenuItemDef& item = Item(10);
        item.storageType = c.storageType;
        item.paramId = c.paramId;

        // Narrowing affects the stored copy alone: the u8 case stores 0x42, yet the item and the
        // return value keep all 64 bits.
        EXPECT_EQ(menu_.SetItemValue(10, c.value), c.value);

        EXPECT_EQ(item.value, c.value);
        for (uint16_t id = 100; id < 108; ++id)
            EXPECT_EQ(params_->GetU8(id), c.eepromAfter[id - 100u]) << "id " << id;
    }
}

// Setting one half zeroes the other, so two calls can't build a 64-bit value: after the low half
// the item is 0xAAAA'BBBB, and setting the high half then clears that low word. The item has a
// storable type and parameter, so a mirror write would be seen in the store.
TEST_F(MenuValuesTest, HalvesAreSetUnderTheLockWithoutTheStore)
{
    MenuItemDef& item = Item(3);
    item.storageType = menu_storage::kU32;
    item.paramId = 100;
    item.value = 0x1111'2222'3333'4444;

    EXPECT_EQ(menu_.SetValueLow(3, 0xAAAA'BBBB), 0);
    EXPECT_EQ(item.value, 0xAAAA'BBBBu);
    EXPECT_EQ(menu_.SetValueHigh(3, 0xCCCC'DDDD), 0);
    EXPECT_EQ(item.value, 0xCCCC'DDDD'0000'0000u);
    EXPECT_EQ(menu_.GetValueHigh(3), 0xCCCC'DDDDu);
    EXPECT_EQ(menu_.GetValueLow(3), 0u);
    EXPECT_EQ(params_->GetU32(100), 0xFFFF'FFFFu);  // never written
}

TEST_F(MenuValuesTest, BadIdsAndAModelWithoutABlockChangeNothing)
{
    MenuModel bare;
    bare.Init(&owner_);
    // Item 0 gets known contents because a bad id wrongly reduced to 0 would change them; they are
    // checked at the end.
    Item(0).value = 5;
    Item(0).flags = 1;
    for (const int32_t id : {-1, INT32_MIN, kMenuItemCount, INT32_MAX}) {
        SCOPED_TRACE(id);
        // Both models must answer alike: one has a block and refuses the id, the other has no
        // block at all. Failure is 0xFFFF for values, all ones for flags, -1 for counts and
        // status, and null for pointers.
        for (MenuModel* model : {&menu_, &bare}) {
            EXPECT_EQ(model->SetItemValue(id, 9), 0xFFFFu);
            EXPECT_EQ(model->GetItemValue(id), 0xFFFFu);
            EXPECT_EQ(model->GetItemValuePtr(id), nullptr);
            EXPECT_EQ(model->GetItemFlags(id), ~uint64_t{0});
            EXPECT_EQ(model->SetItemFlags(id, 1), -1);
            EXPECT_EQ(model->GetOptionCount(id), -1);
            EXPECT_EQ(model->SetOptionCount(id, 2), -1);
            EXPECT_EQ(model->GetOptionMask(id), -1);
            EXPECT_EQ(model->SetOptionMask(id, 1), -1);
            EXPECT_EQ(model->SetValueLow(id, 1), -1);
            EXPECT_EQ(model->SetValueHigh(id, 1), -1);
            EXPECT_EQ(model->PageOfItem(id), -1);
            EXPECT_EQ(model->ItemToKey(id), -1);
            EXPECT_EQ(model->GetItemText(id), nullptr);
            EXPECT_EQ(model->GetItemOptions(id), nullptr);
            EXPECT_EQ(model->BindItemData(id, u"x"), -1);
            EXPECT_EQ(model->ApplyKey({33, 1, 0}, id), 0xFFFFu);
            EXPECT_EQ(model->StepRealValue({84, 1, 0}, id), -1.0);
        }
    }
    // Every id is bad for a model without a block.
    EXPECT_EQ(bare.GetItemValue(0), 0xFFFFu);
    EXPECT_EQ(bare.HandleKey({33, 1, 0}), -1);
    EXPECT_EQ(bare.GetPageTitle(), nullptr);
    MenuPopup popup{};
    EXPECT_EQ(bare.GetPopupInfo(popup), -1);
    EXPECT_FALSE(bare.HasKnobItem());
    EXPECT_EQ(Item(0).value, 5u);
    EXPECT_EQ(Item(0).flags, 1u);
}

// The item id is resolved within the other task's block: 15 is page 2, slot 1. A value written
// this way is mirrored under that item's own parameter id, here 120. The option count setter
// returns the new count, the mask and flag setters return 0.
TEST_F(MenuValuesTest, OtherPagesAreReachedThroughTheTaskManager)
{
    FakePage& trigger = AddPage(8, "Trigger");
    MenuItemDef& item = trigger.Block().pages[2].items[1];
    item.paramId = 120;
    item.storageType = menu_storage::kU8;

    EXPECT_EQ(menu_.SetOtherItemValue(8, 15, 3), 3u);
    EXPECT_EQ(item.value, 3u);
    EXPECT_EQ(params_->GetU8(120), 3);
    EXPECT_EQ(menu_.GetOtherItemValue(8, 15), 3u);
    EXPECT_EQ(menu_.SetOtherOptionMask(8, 15, 4), 0);
    EXPECT_EQ(item.disabledOptions, 4u);
    EXPECT_EQ(menu_.SetOtherOptionCount(8, 15, 6), 6);
    EXPECT_EQ(item.optionCount, 6u);
    EXPECT_EQ(menu_.SetOtherItemFlags(8, 15, static_cast<int32_t>(0x8000'0010)), 0);
    EXPECT_EQ(item.flags, 0xFFFF'FFFF'8000'0010u);  // sign-extended
    EXPECT_EQ(menu_.GetOtherItemFlags(8, 15), 0xFFFF'FFFF'8000'0010u);
    // Id 16 is again on page 2 (16 / 7), and the page number is what comes back.
    EXPECT_EQ(menu_.SetOtherTaskPage(8, 16), 2);
    EXPECT_EQ(trigger.Menu().GetPage(), 2);

    for (const int32_t taskId : {-1, 9, 20, 63}) {  // 9 is not registered
        SCOPED_TRACE(taskId);
        EXPECT_EQ(menu_.GetOtherItemValue(taskId, 15), 0xFFFFu);
        EXPECT_EQ(menu_.SetOtherItemValue(taskId, 15, 1), 0xFFFFu);
        EXPECT_EQ(menu_.SetOtherTaskPage(taskId, 15), -1);
        EXPECT_EQ(menu_.SetOtherOptionMask(taskId, 15, 1), -1);
    }
    EXPECT_EQ(item.value, 3u);
}

TEST_F(MenuValuesTest, ValuesOfEveryPageRoundTripLittleEndian)
{
    // The last page is inclusive, so 3 means four pages: 4 * 7 items * 8 bytes = 224.
    block_->lastPage = 3;
    // Multiplying by id + 1 repeats that number in all eight bytes with no carry, as it is at most
    // 28. Any single saved byte then tells which item it came from.
    for (int32_t id = 0; id < 4 * kItemsPerMenuPage; ++id)
        Item(id).value = 0x0101'0101'0101'0101u * static_cast<uint64_t>(id + 1);
    std::vector<uint8_t> saved(300, 0xEE);

    EXPECT_EQ(MenuModel::SaveValues(block_.get(), saved), 224);
    EXPECT_EQ(saved[0], 0x01);
    // Byte 223 is the last one of item 27; the 0xEE after it shows that saving stops there.
    EXPECT_EQ(saved[8 * 27 + 7], 28);
    EXPECT_EQ(saved[224], 0xEE);

    for (int32_t id = 0; id < 4 * kItemsPerMenuPage; ++id)
        Item(id).value = 0;
    EXPECT_EQ(menu_.LoadValues(block_.get(), saved), 224);
    EXPECT_EQ(Item(27).value, 0x1C1C'1C1C'1C1C'1C1Cu);
    EXPECT_EQ(Item(28).value, 0u);  // page 4 is past the last page

    // One byte less than the 224 needed is refused in both directions.
    EXPECT_EQ(MenuModel::SaveValues(block_.get(), std::span(saved).first(223)), -1);
    EXPECT_EQ(menu_.LoadValues(block_.get(), std::span(saved).first(223)), -1);
    EXPECT_EQ(MenuModel::SaveValues(nullptr, saved), -1);
    // With -1 as the last page there are no pages, so nothing is written and 0 is a success.
    block_->lastPage = -1;
    EXPECT_EQ(MenuModel::SaveValues(block_.get(), saved), 0);
}

TEST(MenuModelStatics, CopyTextToWideStopsOneShortOfTheCapacity)
{
    struct Case {
        const char* text;
        size_t capacity;
        int32_t result;
        std::u16string widened;
    };
    // With room for 4, "abcdef" becomes "abc" plus the terminator and gives 3. A capacity of 0 or
    // a null text gives -1 and must leave the filler in place, hence the expected "?". A
    // sign-extended 0xB5 would come out as 0xFFB5.
    const Case cases[] = {
        {"abc", 8, 3, u"abc"},
        {"abcdef", 4, 3, u"abc"},
        {"\xB5V", 8, 2, u"\u00B5V"},  // bytes widen unsigned
        {"", 1, 0, u""},
        {"abc", 0, -1, u"?"},
        {nullptr, 4, -1, u"?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::array<char16_t, 8> buffer;
        buffer.fill(u'?');
        EXPECT_EQ(MenuModel::CopyTextToWide(c.text, std::span(buffer).first(c.capacity)), c.result);
        EXPECT_EQ(std::u16string(buffer.data(), c.widened.size()), c.widened);
        // On success the result is also the terminator's index.
        if (c.result >= 0) {
            EXPECT_EQ(buffer[static_cast<size_t>(c.result)], u'\0');
        }
        EXPECT_EQ(buffer[7], u'?');
    }
}

TEST(MenuModelStatics, IndexOfValueLooksOnlyInsideTheRangeAndTheArray)
{
    const std::array<int16_t, 5> values{4, 7, 9, 7, 2};
    struct Case {
        int32_t from, to;
        int16_t value;
        int32_t index;
    };
    // The range includes from and excludes to, and is cut to the array: -3..2 searches indexes 0
    // and 1, 3..99 searches 3 and 4. Value 7 occurs twice, so the start decides between 1 and 3. A
    // reversed range such as 5..2 finds nothing.
    const Case cases[] = {
        {0, 5, 7, 1}, {2, 5, 7, 3}, {0, 1, 7, -1}, {0, 5, 3, -1}, {-3, 2, 4, 0}, {3, 99, 2, 4}, {5, 2, 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuModel::IndexOfValue(values, c.from, c.to, c.value), c.index) << c.from << ".." << c.to;
}

}  // namespace
