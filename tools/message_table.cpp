/*
 * Checks that the table holds exactly one row per prompt, with ids that match the row positions,
 * and then writes one UTF-16 file per language. The files carry no ids, so a text's place in the
 * file is all that ties it to its prompt.
 */
#include "tools/message_table.h"

#include "framework/prompts/prompt_table.h"
#include "tools/utf16_lines.h"

namespace {

constexpr size_t kMessageCount = kPromptCount;

bool CheckMessageRow(const TextTable& table, size_t index, std::span<const Language> languages, std::string& error)
{
    const TableRow& row = table.rows[index];
    // Tested before the id, because a surplus row may well carry the next number in sequence.
    if (index >= kMessageCount) {
        error = RowError(table, row.line, "more than " + std::to_string(kMessageCount) + " messages");
        return false;
    }
    if (!HasCellCount(table, row, 1 + languages.size(), error))
        return false;
    // Compared as text, so 07 is refused where 7 is expected.
    if (Utf8Of(row.cells[0]) != std::to_string(index)) {
        error = RowError(table, row.line, "id '" + Utf8Of(row.cells[0]) + "', expected " + std::to_string(index));
        return false;
    }
    return HasLanguageTexts(table, row, 1, languages, error);
}

}  // namespace

bool BuildMessageFiles(const TextTable& table, std::span<const Language> languages,
                       std::vector<GeneratedFile>& files, std::string& error)
{
    for (size_t index = 0; index < table.rows.size(); ++index)
        if (!CheckMessageRow(table, index, languages, error))
            return false;
    if (table.rows.size() < kMessageCount) {
        // The header stands on line 1.
        error = RowError(table, table.rows.size() + 2,
                         "ends after " + std::to_string(table.rows.size()) + " messages, expected " +
                             std::to_string(kMessageCount));
        return false;
    }
    for (size_t n = 0; n < languages.size(); ++n) {
        GeneratedFile& file = files.emplace_back();
        file.path = std::filesystem::path("Message") / ("Message" + languages[n].name + ".txt");
        file.bytes = Utf16FileStart();
        for (const TableRow& row : table.rows)
            AppendUtf16Line(file.bytes, u"#", row.cells[1 + n]);
    }
    return true;
}
