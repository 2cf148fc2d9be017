// The Display page's generated menu files in every language.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/menu/menu_file_check.h"
#include "pages/display/display_page.h"

namespace {

// Checks the generated Display menu files against the page's own menu block and the number of
// options each of its seven list items must have.
TEST(DisplayMenuFiles, FitInEveryLanguage)
{
    namespace item = display_item;
    // A count of 12 means the values 0 to 11, so 12 is the first that a loaded settings block may
    // not carry for kPersist.
    constexpr std::array<ExpectedOptionCount, 7> kLists{{{item::kType, 2},
                                                         {item::kGraticule, 4},
                                                         {item::kPersist, 12},
                                                         {item::kColor, 2},
                                                         {item::kColorInvert, 2},
                                                         {item::kMenuTims, 4},
                                                         {item::kTransparent, 2}}};
    const std::unique_ptr<MenuBlock> block = MakeDisplayMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Display", *block, kLists);
}

}  // namespace
