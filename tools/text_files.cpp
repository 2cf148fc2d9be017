/*
 * Turns the source tables into generated files in memory, one table after another, and stops at
 * the first failure.
 */
#include "tools/text_files.h"

#include "tools/help_table.h"
#include "tools/language_table.h"
#include "tools/menu_table.h"
#include "tools/message_table.h"
#include "tools/text_table.h"

// After a failure `files` may still hold entries from the tables before it.
bool BuildTextFiles(const TextSources& sources, std::vector<GeneratedFile>& files, std::string& error)
{
    TextTable table;
    std::vector<Language> languages;
    // The languages come first because their names form the header that each later table must
    // match. `table` is then reused, as each read clears its rows.
    if (!ReadTextTable(sources.languages, table, error) || !ReadLanguages(table, languages, error))
        return false;
    files.push_back(LanguageListFile(languages));
    if (!ReadLanguageTable(sources.messages, kMessageTableKey, languages, table, error) ||
        !BuildMessageFiles(table, languages, files, error))
        return false;
    for (const std::filesystem::path& menu : sources.menus)
        if (!ReadLanguageTable(menu, kMenuTableKey, languages, table, error) ||
            !BuildMenuFiles(table, languages, files, error))
            return false;
    if (!sources.help.empty() && (!ReadLanguageTable(sources.help, kHelpTableKey, languages, table, error) ||
                                  !BuildHelpFiles(table, languages, files, error)))
        return false;
    return true;
}
