#pragma once
// The help table, resources/help/Help.tsv: the header "kind" and the language names, then per
// topic a `topic` row (one cell: the topic's name, printable ASCII, the same in every language,
// also the name the help files' markers carry), a `title` row (the topic's own description per
// language), and per entry an `entry` row (its name in the list) followed by a `text` row (its
// description). In title and text cells the two characters \n break the line.
//
// Refused: a cell holding the markers the instrument's reader scans for ('$', "<#", "#>",
// "<!", "!>", "<Summary Start>", "<Summary End>", " Describe Start>", " Describe End>"), a
// topic name that is empty, not printable ASCII, holds '<' or '>', is longer than 63
// characters or repeats another, more than 50 topics or more than 50 entries in a topic, an
// empty text, and rows out of that order.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/generated_file.h"
#include "tools/text_table.h"

inline constexpr std::string_view kHelpTableKey = "kind";

// `table` as ReadLanguageTable leaves it. Appends Help/KEOHelp<language>.txt per language.
// False with `error` naming the row of the first fault.
bool BuildHelpFiles(const TextTable& table, std::span<const Language> languages, std::vector<GeneratedFile>& files,
                    std::string& error);
