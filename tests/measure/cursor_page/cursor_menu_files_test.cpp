// The Cursor page's generated menu files fit the soft-key column in every language.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/menu/menu_block.h"
#include "framework/menu/menu_file_check.h"
#include "measure/cursor_page/cursor_items.h"
#include "measure/cursor_page/cursor_page.h"

namespace {

namespace ci = cursor_item;
namespace opt = cursor_options;

// Pairs each Cursor menu item with the number of options the page code expects, builds the page's
// real menu block, and hands both to ExpectMenuFilesFit, which checks them against the files under
// SCOPE_DATA_DIR.
TEST(CursorMenuFiles, FitInEveryLanguage)
{
    // The size is fixed by hand. A fourteenth row does not compile until 13 is raised, while a
    // removed row leaves a zero-filled entry at the end.
    constexpr std::array<ExpectedOptionCount, 13> kLists{{
        {ci::kEnable, opt::kOnOff},     {ci::kSource, opt::kSource},       {ci::kHoriUnit, opt::kUnit},
        {ci::kMode, opt::kMode},        {ci::kEnableXy, opt::kOnOff},      {ci::kTypeXy, opt::kTypeXy},
        {ci::kModeXy, opt::kMode},      {ci::kSourceXy, opt::kSourceXy},   {ci::kHoriUnitXy, opt::kUnit},
        {ci::kMsEnable, opt::kOnOff},   {ci::kMsSource, opt::kMsSource},   {ci::kMsMode, opt::kMode},
        {ci::kTime, 0},
    }};
    const std::unique_ptr<MenuBlock> block = MakeCursorMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Cursor", *block, kLists);
}

}  // namespace
