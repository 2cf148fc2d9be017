// The Acquire page's generated menu files in every language.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/menu/menu_file_check.h"
#include "pages/acquire/acquire_page.h"

namespace {

// Builds the Acquire menu block and checks the menu files in the data directory against it,
// expecting 4 modes, 7 depths and 2 roll choices.
TEST(AcquireMenuFiles, FitInEveryLanguage)
{
    constexpr std::array<ExpectedOptionCount, 3> kLists{
        {{acquire_item::kMode, 4}, {acquire_item::kDepth, 7}, {acquire_item::kRoll, 2}}};
    const std::unique_ptr<MenuBlock> block = MakeAcquireMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Acquire", *block, kLists);
}

}  // namespace
