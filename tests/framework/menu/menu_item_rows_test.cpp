// A page's static item table written into its menu block.

#include "framework/menu/menu_item_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Checks how FillMenuItems writes rows of a static table into a menu block. A row starts with a
// running item id, and with seven items to a page, id 17 is page 2, slot 3. The empty function
// only supplies an address to compare.
void Handler(KeyArg) {}

TEST(MenuItemRows, EachRowLandsOnItsPageAndSlotAndReplacesWhatWasThere)
{
    auto block = std::make_unique<MenuBlock>();
    // Row 17 names no mask, so this one must be gone afterwards: a row replaces the whole item.
    block->pages[2].items[3].disabledOptions = 0x5;
    const MenuItemRow rows[] = {
        {0, "Coupling", 0x20000006, menu_storage::kU8, 3, 0x10, &Handler},
        {17, "Offset", 0x20020072, menu_storage::kF64, 0, kItemNotStored, nullptr, 0x4000},
    };
    FillMenuItems(*block, rows);

    const MenuItemDef& first = block->pages[0].items[0];
    EXPECT_STREQ(first.label, "Coupling");
    EXPECT_EQ(first.optionCount, 3u);
    EXPECT_EQ(first.paramId, 0x10);
    EXPECT_EQ(first.handler, &Handler);
    const MenuItemDef& second = block->pages[2].items[3];
    EXPECT_STREQ(second.label, "Offset");
    EXPECT_EQ(second.storageType, menu_storage::kF64);
    EXPECT_EQ(second.value, 0x4000u);
    EXPECT_EQ(second.disabledOptions, 0u);
}

TEST(MenuItemRows, ALongLabelIsCutAndRowsOutsideTheBlockAreSkipped)
{
    auto block = std::make_unique<MenuBlock>();
    // The first two ids lie just outside either end of the block; id 8 is page 1, slot 1.
    const MenuItemRow rows[] = {
        {-1, "Before", 1, 0, 0, 0, nullptr},
        {kMenuItemCount, "After", 1, 0, 0, 0, nullptr},
        {8, "ALabelFarTooLongForTheField", 1, 0, 0, 0, nullptr},
    };
    FillMenuItems(*block, rows);
    // The cut leaves room for the terminating zero.
    EXPECT_EQ(std::strlen(block->pages[1].items[1].label), sizeof(MenuItemDef::label) - 1);
    // An id clamped into range instead of skipped would leave its flag 1 in the first or last
    // item.
    EXPECT_EQ(block->pages[0].items[0].flags, 0u);
    EXPECT_EQ(block->pages[kMenuPageCount - 1].items[kItemsPerMenuPage - 1].flags, 0u);
}

}  // namespace
