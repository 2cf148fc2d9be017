#pragma once
// The check every page's tests run on its generated menu files: the file of each language
// loads into a copy of the page's static block, ends at the block's last page, and every
// list item has the option count the page expects.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/text/language_list.h"
#include "framework/menu/menu_model.h"

struct ExpectedOptionCount {
    int32_t itemId;
    uint32_t options;
};

// `dataDir` is the generated Data/ folder, `pageFile` the page's file name ("Display").
inline void ExpectMenuFilesFit(const std::filesystem::path& dataDir, const std::string& pageFile,
                               const MenuBlock& staticBlock, std::span<const ExpectedOptionCount> lists)
{
    std::array<uint8_t, kLanguageListBytes> languages{};
    ASSERT_EQ(LoadLanguageList(languages, (dataDir / "Menu" / "Language.txt").c_str()), 0);
    const int count = LanguageCount(languages);
    ASSERT_GT(count, 0);
    for (int index = 0; index < count; ++index) {
        std::array<char, kLanguageTextBytes> name{};
        ASSERT_GT(GetLanguageName(languages, index, name), 0);
        const std::filesystem::path path = dataDir / "Menu" / name.data() / (pageFile + name.data() + ".txt");
        SCOPED_TRACE(path.string());

        // The loader rewrites counts, values and the current page: a copy keeps the page's own.
        const auto block = std::make_unique<MenuBlock>(staticBlock);
        MenuModel menu;
        ASSERT_EQ(menu.LoadMenuFile(path.c_str(), block.get()), 0);
        EXPECT_EQ(block->lastPage, staticBlock.lastPage);
        for (const ExpectedOptionCount& list : lists)
            EXPECT_EQ(menu.GetOptionCount(list.itemId), static_cast<int32_t>(list.options)) << "item " << list.itemId;
    }
}
