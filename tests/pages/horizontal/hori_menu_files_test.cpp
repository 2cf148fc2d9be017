// The Horizontal page's generated menu files in every language.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/menu/menu_file_check.h"
#include "pages/horizontal/hori_page.h"

namespace {

TEST(HoriMenuFiles, FitInEveryLanguage)
{
    constexpr std::array<ExpectedOptionCount, 11> kLists{{
        {hori_item::kTimeBase, 2},
        {hori_item::kType, 2},
        {hori_item::kMultiScope, 2},
        {hori_item::kSplit, 2},
        {hori_item::kMultiScopeOnPage1, 2},
        {hori_item::kSplitOnPage1, 2},
        {hori_item::kStartTest, 3},
        {hori_item::kDebugMsg, 2},
        {hori_item::kDirection, 3},
        {hori_item::kSpeed, 3},
        {hori_item::kStart, 2},
    }};
    const std::unique_ptr<MenuBlock> block = MakeHoriMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Hori", *block, kLists);
}

}  // namespace
