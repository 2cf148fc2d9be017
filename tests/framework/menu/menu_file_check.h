#pragma once
// The check every page's tests run on its generated menu files. For each language of
// Data/Menu/Language.txt the file loads into a copy of the page's static block, ends at the
// block's last page, and gives every list item the option count the page expects; every text
// fits the room the soft-key column gives it (labels, titles, option texts, see below); and
// the menu pages are drawn side by side into contact-sheets/menu-<Page>-<Language>.png of the
// build tree for a person to read.
//
// Widths in the generated wide fonts, by the item's static flags:
//   page title                                       size 3, at most 125 px
//   value item label (flag bit 1)                    size 3, at most 125 px, 108 px with flag bit 6
//   button label (flag bit 0), each of its lines     size 3, at most 124 px, at most 2 lines
//   Next, Back and Return labels                     size 1, at most 114 px
//   option texts of list items                       size 1, clear of the list mark and inside
//                                                    an option row of the pop-up

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "framework/menu/menu_block.h"

struct ExpectedOptionCount {
    int32_t itemId;
    uint32_t options;
};

// `dataDir` is the generated Data/ folder, `pageFile` the page's file name ("Display").
void ExpectMenuFilesFit(const std::filesystem::path& dataDir, const std::string& pageFile,
                        const MenuBlock& staticBlock, std::span<const ExpectedOptionCount> lists);
