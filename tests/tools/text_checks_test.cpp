// The glossary and untranslated checks, on the project's own tables and on a small table that
// breaks them.

#include "support/text_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/language_table.h"
#include "tools/menu_table.h"
#include "tools/message_table.h"
#include "support/temp_dir.h"

namespace {

const std::filesystem::path kResources = SCOPE_RESOURCES_PATH;

// Polish, French, Spanish and Italian follow the first three languages; their texts are never
// left in English.
constexpr size_t kFirstAddedLanguage = 3;

// Loads the project's languages and glossary for each test. The tests then read further tables
// against that language list.
class TextChecksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The languages come first because the glossary is read against them. A failed assertion
        // here also keeps the test body from running, so the tests can rely on both being loaded.
        TextTable table;
        ASSERT_TRUE(ReadTextTable(kResources / "text/languages.tsv", table, error_)) << error_;
        ASSERT_TRUE(ReadLanguages(table, languages_, error_)) << error_;
        ASSERT_TRUE(ReadLanguageTable(kResources / "text/glossary.tsv", kGlossaryTableKey, languages_, glossary_, error_))
            << error_;
    }

    // The message table and every menu table of resources/.
    std::vector<TextTable> TranslatedTables()
    {
        // The message table always takes index 0, and the test for untranslated messages counts on
        // that. Menu tables follow in whatever order the directory yields them.
        std::vector<TextTable> tables(1);
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A table that fails to read stays in the list, but the test is already
        // marked as failed.
        EXPECT_TRUE(ReadLanguageTable(kResources / "text/messages.tsv", kMessageTableKey, languages_, tables[0], error_))
            << error_;
        const std::filesystem::path menus = kResources / "menu";
        // With no menu folder the message table is the whole result, and that is not a failure.
        if (!std::filesystem::is_directory(menus))
            return tables;
        for (const auto& entry : std::filesystem::directory_iterator(menus)) {
            if (entry.path().extension() == ".tsv") {
                EXPECT_TRUE(ReadLanguageTable(entry.path(), kMenuTableKey, languages_, tables.emplace_back(), error_))
                    << error_;
            }
        }
        return tables;
    }

    std::vector<Language> languages_;
    TextTable glossary_;
    std::string error_;
};

TEST_F(TextChecksTest, EveryGlossaryTermHasAFormInEveryLanguage)
{
    for (const TableRow& row : glossary_.rows) {
        // Fatal, because the lines below index the cells. A row needs the key plus one cell per
        // language, so eight cells for seven languages.
        ASSERT_TRUE(HasCellCount(glossary_, row, 1 + languages_.size(), error_)) << error_;
        EXPECT_TRUE(HasLanguageTexts(glossary_, row, 1, languages_, error_)) << error_;
        // The key in column 0 has to be one of the forms in the English column: a key "Channel"
        // passes with "Channel|CH" but not with "Channels".
        EXPECT_TRUE(IsForm(GlossaryForms(row.cells[1]), row.cells[0])) << Utf8Of(row.cells[0]);
    }
}

TEST_F(TextChecksTest, TheTablesUseTheGlossarysTerms)
{
    // Each miss becomes a failure of its own, so one run lists them all with file and line.
    for (const TextTable& table : TranslatedTables())
        for (const std::string& miss : GlossaryMisses(glossary_, table, languages_))
            ADD_FAILURE() << miss;
}

TEST_F(TextChecksTest, NoAddedLanguageLeavesAMessageInEnglish)
{
    // Only the message table is checked here; the menu tables are read along with it but not
    // examined.
    const std::vector<TextTable> tables = TranslatedTables();
    // Guards the access to tables[0] below.
    ASSERT_FALSE(tables.empty());
    for (const std::string& fault : UntranslatedTexts(tables[0], languages_, kFirstAddedLanguage))
        ADD_FAILURE() << fault;
}

TEST_F(TextChecksTest, TheChecksFindATermWrittenOtherwiseAndAnEnglishText)
{
    TempDir dir;
    const std::filesystem::path file = dir.Path() / "Sample.tsv";
    std::ofstream(file) << "kind\tEnglish\tChinese\tGerman\tPolish\tFrench\tSpanish\tItalian\n"
                           "item\tCoupling\t\xE8\x80\xA6\xE5\x90\x88\tKopplung\tSprz\xC4\x99\xC5\xBC.\tCouplage\t"
                           "Acopl.\tAccoppiamento\n"
                           "item\tChannel\t\xE9\x80\x9A\xE9\x81\x93\tKanal\tKanal\tVoie\tCanal\tChannel\n"
                           "item\tChannels\tX\tKan\xC3\xA4le\tKana\xC5\x82y\tVoies\tCanales\tChannels\n";
    TextTable table;
    ASSERT_TRUE(ReadLanguageTable(file, kMenuTableKey, languages_, table, error_)) << error_;

    // Short forms pass; a Polish letter written plain and an English text do not.
    EXPECT_EQ(GlossaryMisses(glossary_, table, languages_),
              (std::vector<std::string>{file.string() + ":3: Polish 'Kanal' is not the glossary's 'Kana\xC5\x82'",
                                        file.string() + ":3: Italian 'Channel' is not the glossary's 'Canale'"}));
    EXPECT_EQ(UntranslatedTexts(table, languages_, kFirstAddedLanguage),
              (std::vector<std::string>{file.string() + ":3: Italian text is the English one",
                                        file.string() + ":4: Italian text is the English one"}));
}

}  // namespace
