// The Horizontal page's generated menu files in every language.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/menu/menu_file_check.h"
#include "pages/horizontal/hori_page.h"

namespace {

TEST(HoriMenuFiles, FitInEveryLanguage)
{
    // Each row pairs an item with the number of options its list must have in every language. The
    // array size has to grow with the table: a row too many does not compile, while a size too
    // large leaves zeroed rows at the end. The two items after kAdc1 are reached by adding to its
    // id.
    constexpr std::array<ExpectedOptionCount, 37> kLists{{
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
        {hori_item::kTemperature, 2},
        {hori_item::kPrintfKeo, 2},
        {hori_item::kTimeBaseMsg, 2},
        {hori_item::kGainSource, 2},
        {hori_item::kTest2, 2},
        {hori_item::kTest4, 2},
        {hori_item::kTest5, 2},
        {hori_item::kDataRes, 8},
        {hori_item::kDataCurr, 8},
        {hori_item::kClkRes, 8},
        {hori_item::kClkCur, 8},
        {hori_item::kAdcType, 2},
        {hori_item::kOpKeyRec, 2},
        {hori_item::kKeyPlay, 2},
        {hori_item::kFileMode, 2},
        {hori_item::kInitPhase1, 8},
        {hori_item::kInitPhase2, 8},
        {hori_item::kDacChSel, 4},
        {hori_item::kAdc1, 8},
        {hori_item::kAdc1 + 1, 8},
        {hori_item::kAdc1 + 2, 8},
        {hori_item::kAdc4, 8},
        {hori_item::kAdcSel, 2},
        {hori_item::kVinp, 2},
        {hori_item::kGainAdcSel, 2},
        {hori_item::kLinkage, 2},
    }};
    // The menu block is made on its own, without a page or a started instrument, so a failure here
    // points to the files or to the block's item table.
    const std::unique_ptr<MenuBlock> block = MakeHoriMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Hori", *block, kLists);
}

}  // namespace
