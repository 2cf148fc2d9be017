// The Trigger page's generated menu files in every language.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/menu/menu_file_check.h"
#include "trigger/page/trigger_page.h"

namespace {

// Collects the option count of each trigger row that has a list of options, then checks the menu
// files against the built menu block and those counts.
TEST(TriggerMenuFiles, FitInEveryLanguage)
{
    std::vector<ExpectedOptionCount> lists;
    for (const TriggerItemRow& row : TriggerItemRows())
        if (row.options != 0)
            lists.push_back({row.itemId, row.options});
    const std::unique_ptr<MenuBlock> block = MakeTriggerMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Trigger", *block, lists);
}

}  // namespace
