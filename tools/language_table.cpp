/*
 * Checks the language list and formats it as the 8-bit list file. ReadLanguages keeps the row
 * order, so a language's index is its position among the rows. On failure the vector still holds
 * the rows accepted before the faulty one, so callers must go by the return value.
 */
#include "tools/language_table.h"

#include <algorithm>
#include <cctype>

#include "core/text/language_list.h"

namespace {

// Names are folder and file-name parts, and both texts go into an 8-bit file whose reader
// keeps at most 19 bytes of each.
bool IsListText(const std::u16string& text)
{
    // The range test comes before isalnum, which is defined only for unsigned char values and EOF.
    // With ASCII alone, the number of units is also the number of bytes in the file.
    return !text.empty() && text.size() < kLanguageTextBytes &&
           std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80 && std::isalnum(unit); });
}

}  // namespace

bool ReadLanguages(const TextTable& table, std::vector<Language>& languages, std::string& error)
{
    languages.clear();
    for (const TableRow& row : table.rows) {
        if (!HasCellCount(table, row, 2, error))
            return false;
        if (languages.size() == kLanguageSlots) {
            error = RowError(table, row.line, "more than " + std::to_string(kLanguageSlots) + " languages");
            return false;
        }
        if (!IsListText(row.cells[0]) || !IsListText(row.cells[1])) {
            error = RowError(table, row.line,
                             "name and family must be 1 to " + std::to_string(kLanguageTextBytes - 1) +
                                 " letters or digits");
            return false;
        }
        const std::string name = Utf8Of(row.cells[0]);
        // Only names must differ; several languages may share a font family.
        if (std::any_of(languages.begin(), languages.end(), [&](const Language& l) { return l.name == name; })) {
            error = RowError(table, row.line, name + " is listed twice");
            return false;
        }
        languages.push_back({name, Utf8Of(row.cells[1])});
    }
    return true;
}

GeneratedFile LanguageListFile(std::span<const Language> languages)
{
    GeneratedFile file{std::filesystem::path("Menu") / "Language.txt", {}};
    // Names and families hold only letters and digits, so the comma cannot be mistaken for part of
    // either.
    for (const Language& language : languages)
        file.bytes += "[LANGUAGE] " + language.name + "," + language.family + "\r\n";
    return file;
}
