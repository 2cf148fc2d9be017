// The Default page's generated menu files in every language.

#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "framework/menu/menu_file_check.h"
#include "pages/default/default_page.h"

namespace {

TEST(DefaultMenuFiles, FitInEveryLanguage)
{
    const std::unique_ptr<MenuBlock> block = MakeDefaultMenuBlock();
    ExpectMenuFilesFit(SCOPE_DATA_DIR, "Default", *block, std::span<const ExpectedOptionCount>());
}

}  // namespace
