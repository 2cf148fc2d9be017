#pragma once
// A page's menu table, resources/menu/<Page>.tsv: the header "kind" and the language names,
// then one row per line of the menu file, its kind first. Kinds and their cells:
//   page     one text per language: the title of the next menu page
//   item     one text per language: a slot's label; its options follow as option rows
//   lines    one text per language: a multi-line label, lines split at the two characters \n
//   empty    no texts: a slot whose label, options and value stay as the page built them
//   option   one text per language: an option of the item or lines slot above
//   tail     one text per language: a line after the last page, for pages whose own readers
//            scan the file
//   reserve  one cell of characters that the page's reader scans for, which no page, item,
//            lines or option text may hold
// Every page has exactly 7 slots (item, lines or empty), and a table at most 60 pages.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/generated_file.h"
#include "tools/text_table.h"

inline constexpr std::string_view kMenuTableKey = "kind";

// `table` as ReadLanguageTable leaves it. Appends Menu/<language>/<Page><language>.txt per
// language, <Page> being the table's file name without its extension. False with `error` naming the row of the first fault.
bool BuildMenuFiles(const TextTable& table, std::span<const Language> languages,
                    std::vector<GeneratedFile>& files, std::string& error);
