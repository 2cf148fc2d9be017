/*
 * Fills menu slots from a flat list of rows; a later row with the same item id replaces an earlier
 * one.
 */
#include "framework/menu/menu_item_rows.h"

#include <algorithm>

void FillMenuItems(MenuBlock& block, std::span<const MenuItemRow> rows)
{
    for (const MenuItemRow& row : rows) {
        if (row.itemId < 0 || row.itemId >= kMenuItemCount)
            continue;
        // Id 15 is page 2, slot 1.
        MenuItemDef& def = block.pages[static_cast<size_t>(row.itemId / kItemsPerMenuPage)]
                               .items[static_cast<size_t>(row.itemId % kItemsPerMenuPage)];
        // The reset also clears fields no row sets, such as disabledOptions and the text pointers.
        def = MenuItemDef{};
        // At most 15 characters, so a zero from the reset still ends the label.
        std::copy_n(row.label.begin(), std::min(row.label.size(), sizeof(def.label) - 1), def.label);
        def.flags = row.flags;
        def.storageType = row.storage;
        def.optionCount = row.options;
        def.paramId = row.param;
        def.handler = row.handler;
        def.value = row.value;
    }
}
