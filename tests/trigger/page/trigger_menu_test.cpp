// The Trigger page's static menu against the trigger tables: labels, parameters, storage,
// the Type and source items and the knob lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/menu/menu_value_text.h"
#include "trigger/page/trigger_knob_lists.h"
#include "trigger/page/trigger_page.h"

namespace {

// Compares the built menu block and the knob lists with the trigger tables, without starting an
// instrument. Items are found by id alone: the quotient by the items per page selects the page and
// the remainder the slot, so with seven a page item 183 is slot 1 of page 26. The id must lie
// inside the block, as nothing here checks it. The tables refer to each other by these ids, so
// renumbering an item affects the menu, the type rows and the knob lists together.
const MenuItemDef& ItemOf(const MenuBlock& block, int32_t id)
{
    return block.pages[static_cast<size_t>(id / kItemsPerMenuPage)].items[static_cast<size_t>(id % kItemsPerMenuPage)];
}

TEST(TriggerMenu, ItemsCarryTheirLabelParameterAndStorage)
{
    // An option count of 0 marks an item that holds a number instead of a choice, and
    // kItemNotStored one that has no parameter of its own.
    struct Case {
        int32_t itemId;
        const char* label;
        uint16_t param;
        uint32_t storage;
        uint32_t options;
    };
    // Items of different trigger types can share one parameter: 2 and 16 both use 0x104, and 82,
    // 115, 147 and 164 all use 0x164. Such items must also agree on the storage type, as they do
    // here.
    const Case cases[] = {
        {0, "Type", 0x102, menu_storage::kU8, 17},        {1, "Source", 0x103, menu_storage::kU8, 4},
        {2, "Slope", 0x104, menu_storage::kU8, 3},         {16, "Polarity", 0x104, menu_storage::kU8, 2},
        {30, "Standard", 0x109, menu_storage::kU8, 3},     {31, "Sync", 0x10a, menu_storage::kU8, 4},
        {32, "Line Num", 0x10b, menu_storage::kI16, 0},    {82, "Setting", 0x164, menu_storage::kF64, 0},
        {115, "TimeOut", 0x164, menu_storage::kF64, 0},    {147, "Time", 0x164, menu_storage::kF64, 0},
        {164, "IdleTime", 0x164, menu_storage::kF64, 0},   {165, "Edge Num", 0x16c, menu_storage::kI16, 0},
        {175, "Mode", 0x100, menu_storage::kU8, 3},        {176, "Coupling", 0x101, menu_storage::kU8, 5},
        {182, "WhenSel", kItemNotStored, menu_storage::kU8, 4}, {183, "LowLimit", 0x154, menu_storage::kF64, 0},
        {184, "UppLimit", 0x15c, menu_storage::kF64, 0},   {198, "BaudRate", 0x8077, menu_storage::kU8, 15},
        {199, "SpecialBPS", 0x8078, menu_storage::kU32, 0}, {207, "Data(Hex)", 0x807D, menu_storage::kU8, 0},
        {239, "Addr Hex", 0x8083, menu_storage::kI16, 0},  {255, "VerPos", kItemNotStored, menu_storage::kI16, 0},
        {287, "IdleTime", 0x8091, menu_storage::kF64, 0},  {288, "Data_len", 0x8090, menu_storage::kU32, 0},
        {319, "When", kItemNotStored, menu_storage::kU8, 11}, {323, "BaudRate", kItemNotStored, menu_storage::kU8, 20},
        {365, "DataLengValue", kItemNotStored, menu_storage::kU8, 8}, {392, "Type", kItemNotStored, menu_storage::kU8, 3},
    };
    const std::unique_ptr<MenuBlock> block = MakeTriggerMenuBlock();
    // This is the index of the last page, not a count: item 392, the highest in the table above,
    // is at 392 / 7 = 56.
    EXPECT_EQ(block->lastPage, 56);
    for (const Case& c : cases) {
        const MenuItemDef& def = ItemOf(*block, c.itemId);
        EXPECT_STREQ(def.label, c.label) << c.itemId;
        EXPECT_EQ(def.paramId, c.param) << c.itemId;
        EXPECT_EQ(def.storageType, c.storage) << c.itemId;
        EXPECT_EQ(def.optionCount, c.options) << c.itemId;
        EXPECT_NE(def.handler, nullptr) << c.itemId;
    }
    // Time values are typed on the number keyboard; bound texts show instead of a value.
    EXPECT_TRUE(menu_flag::Has(ItemOf(*block, 183).flags, menu_flag::kNumberEntry));
    for (const int32_t text : {239, 246, 259, 289, 330, 337, 371, 379})
        EXPECT_TRUE(menu_value_flag::ShowsBoundText(ItemOf(*block, text).flags)) << text;
}

TEST(TriggerMenu, EveryTypeItemIsAListOfTheSeventeenTypes)
{
    const std::unique_ptr<MenuBlock> block = MakeTriggerMenuBlock();
    std::vector<int32_t> typeItems;
    for (const TriggerItemRow& row : TriggerItemRows())
        if (row.kind == TriggerItemKind::kType)
            typeItems.push_back(row.itemId);
    std::vector<int32_t> listed;
    for (const std::span<const int16_t> list : {std::span<const int16_t>(kMainTypeItems), std::span<const int16_t>(kParaTypeItems)}) {
        for (const int16_t id : list) {
            // Negative entries are gaps in the lists and name no item.
            if (id >= 0)
                listed.push_back(id);
        }
    }
    // Only this side is sorted, so the comparison also requires the item rows to be in ascending
    // id order. An id listed twice would fail as well.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(typeItems, listed);
    // The rows of each type must point to items of the right kind: its two Type items to type
    // lists and its source to an ordinary list.
    for (int type = 0; type < trigger_type::kCount; ++type) {
        const TriggerTypeRow& row = TypeRow(type);
        EXPECT_EQ(FindTriggerItem(row.mainType)->kind, TriggerItemKind::kType) << type;
        EXPECT_EQ(FindTriggerItem(row.paraType)->kind, TriggerItemKind::kType) << type;
        EXPECT_EQ(FindTriggerItem(row.source)->kind, TriggerItemKind::kList) << type;
        EXPECT_EQ(ItemOf(*block, row.mainType).optionCount, 17u) << type;
    }
}

// A knob list gives ids in the order the knob visits them, which need not be numeric: SPI goes
// 283, 287, 282. Each list ends with -1, so a type with nothing to visit has a list holding just
// that entry.
TEST(TriggerMenu, KnobListsWalkItemsOfTheirType)
{
    struct Case {
        size_t list;
        std::vector<int32_t> items;
    };
    // Trigger lists are indexed by type; decode lists follow from kDecodeKnobListBase, here at
    // offset 1.
    const Case cases[] = {
        {trigger_type::kEdge, {}},
        {trigger_type::kPulse, {15, 16, 182, 183, 184}},
        {trigger_type::kTimeOut, {}},
        {trigger_type::kPattern, {}},
        {trigger_type::kSpi, {283, 287, 282, 288, 289}},
        {trigger_type::kCount, {}},
        {kDecodeKnobListBase + 1, {225, 226, 252, 253, 254, 255}},
    };
    for (const Case& c : cases) {
        const std::span<const int32_t> items = KnobListItems(c.list);
        // This has to stop the test, since the last entry is read and cut off below.
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back(), -1) << c.list;
        EXPECT_EQ(std::vector<int32_t>(items.begin(), items.end() - 1), c.items) << c.list;
    }
    // Every listed item exists in the menu.
    for (size_t list = 0; list < kDecodeKnobListBase + 3; ++list) {
        for (const int32_t id : KnobListItems(list)) {
            // The closing -1 is not an item and is skipped.
            if (id >= 0) {
                EXPECT_TRUE(FindTriggerItem(id).has_value()) << list << " " << id;
            }
        }
    }
}

}  // namespace
