#pragma once
// The language list: one row of name and font family per language, in language-index order.

#include <span>
#include <string>
#include <vector>

#include "tools/generated_file.h"
#include "tools/text_table.h"

// False with `error` naming the row for a row that is not two cells of letters and digits
// that fit the instrument's 20-byte list slots, for a name listed twice (both would share
// their files), or for more languages than the list holds.
bool ReadLanguages(const TextTable& table, std::vector<Language>& languages, std::string& error);

// Menu/Language.txt: "[LANGUAGE] <name>,<family>" CR LF per language, 8-bit.
GeneratedFile LanguageListFile(std::span<const Language> languages);
