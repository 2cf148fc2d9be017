#pragma once
// The status-prompt texts: the header "id" and the language names, then rows "id, one text
// per language", ids 0..176 in order.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/generated_file.h"
#include "tools/text_table.h"

inline constexpr std::string_view kMessageTableKey = "id";

// `table` as ReadLanguageTable leaves it. Appends Message/Message<language>.txt per language:
// the byte-order mark, then "#<text>" CR LF per prompt. False with `error` naming the row when the table is not ids 0..176 in
// order, a row has the wrong number of cells, or a text is empty.
bool BuildMessageFiles(const TextTable& table, std::span<const Language> languages,
                       std::vector<GeneratedFile>& files, std::string& error);
