// The Math page's generated menu files in every language.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/menu/menu_block.h"
#include "framework/menu/menu_file_check.h"
#include "math/page/math_page.h"

namespace {

// Collects the option count of each item that has a list and has the menu files checked against
// those counts and the block itself.
TEST(MathMenuFiles, FitInEveryLanguage)
{
    const std::unique_ptr<MenuBlock> block = MakeMathMenuBlock();
    std::vector<ExpectedOptionCount> lists;
    for (int32_t itemId = 0; itemId <= math_item::kLastItem; ++itemId) {
        // Ids run on from page to page, so the quotient is the page and the remainder the place on
        // it.
        const MenuItemDef& def = block->pages[static_cast<size_t>(itemId / kItemsPerMenuPage)]
                                     .items[static_cast<size_t>(itemId % kItemsPerMenuPage)];
        // Items without options have no list to compare.
        if (def.optionCount > 0)
            lists.push_back({itemId, def.optionCount});
    }
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Math", *block, lists);
}

}  // namespace
