#pragma once
// Checks of the translated tables that no builder makes: a term of the glossary is written the
// same way everywhere, and a language's text is not left in English.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/text_table.h"

inline constexpr std::string_view kGlossaryTableKey = "term";

// The forms a glossary cell allows: "term|short form|...".
inline std::vector<std::u16string> GlossaryForms(std::u16string_view cell)
{
    std::vector<std::u16string> forms;
    for (size_t start = 0;;) {
        const size_t bar = cell.find(u'|', start);
        forms.emplace_back(cell.substr(start, bar == std::u16string_view::npos ? bar : bar - start));
        if (bar == std::u16string_view::npos)
            return forms;
        start = bar + 1;
    }
}

inline bool IsForm(const std::vector<std::u16string>& forms, std::u16string_view text)
{
    for (const std::u16string& form : forms)
        if (form == text)
            return true;
    return false;
}

// "file:line: <language> '<text>' is not the glossary's '<forms>'" for every text column of a
// row whose whole English text (column 1) is a form of a glossary term and whose text in
// another language is none of that term's forms. Rows without language columns are skipped.
inline std::vector<std::string> GlossaryMisses(const TextTable& glossary, const TextTable& table,
                                               std::span<const Language> languages)
{
    std::vector<std::string> misses;
    for (const TableRow& row : table.rows) {
        if (row.cells.size() != 1 + languages.size())
            continue;
        for (const TableRow& term : glossary.rows) {
            if (term.cells.size() != 1 + languages.size() || !IsForm(GlossaryForms(term.cells[1]), row.cells[1]))
                continue;
            for (size_t n = 1; n < languages.size(); ++n) {
                if (IsForm(GlossaryForms(term.cells[1 + n]), row.cells[1 + n]))
                    continue;
                misses.push_back(RowError(table, row.line,
                                          languages[n].name + " '" + Utf8Of(row.cells[1 + n]) +
                                              "' is not the glossary's '" + Utf8Of(term.cells[1 + n]) + "'"));
            }
        }
    }
    return misses;
}

// "file:line: <language> text is the English one" for every column from `firstNew` on that
// holds the row's English text (column 1).
inline std::vector<std::string> UntranslatedTexts(const TextTable& table, std::span<const Language> languages,
                                                  size_t firstNew)
{
    std::vector<std::string> faults;
    for (const TableRow& row : table.rows)
        for (size_t n = firstNew; n < languages.size() && 1 + n < row.cells.size(); ++n)
            if (row.cells[1 + n] == row.cells[1])
                faults.push_back(RowError(table, row.line, languages[n].name + " text is the English one"));
    return faults;
}
