/*
 * Writes small tab-separated help tables to a temporary folder, runs them through the table reader
 * and the help builder, and checks what comes out. One test compares the complete generated text
 * of a good table; the other feeds in tables with one defect each and looks for a telling part of
 * the error. Both go through the fixture's Build, which leaves the reason for a refusal in a
 * member that the assertions print.
 */
#include "tools/help_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/message_entries.h"
#include "support/temp_dir.h"

namespace {

const std::vector<Language> kLanguages{{"English", "Western"}, {"German", "Western"}};
const std::string kHeader = "kind\tEnglish\tGerman\n";
const std::string kGoodTopic =
    "topic\tCH1\ntitle\tChannel one\tKanal eins\nentry\tProbe\tTastkopf\ntext\tSet it.\tStellen.\n";

class HelpTableTest : public ::testing::Test {
protected:
    // The table's files, or none with `error_` set.
    std::vector<GeneratedFile> Build(const std::string& rows)
    {
        // The refusal cases search for this file name in the error text, so renaming it breaks
        // them.
        const std::filesystem::path file = dir_.Path() / "Help.tsv";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the table is read.
        std::ofstream(file, std::ios::binary) << kHeader << rows;
        TextTable table;
        std::vector<GeneratedFile> files;
        error_.clear();
        // The builder runs only on a table that was read. Its refusals and the reader's both end
        // up in error_, so a case need not know which of the two objected.
        if (ReadLanguageTable(file, kHelpTableKey, kLanguages, table, error_))
            BuildHelpFiles(table, kLanguages, files, error_);
        // The error text decides, not the list: files already added before a refusal are dropped.
        return error_.empty() ? files : std::vector<GeneratedFile>{};
    }

    TempDir dir_;
    std::string error_;
};

TEST_F(HelpTableTest, WritesTheSummaryAndEveryTopicsBlockPerLanguage)
{
    const auto files = Build(kGoodTopic + "topic\tMODE\ntitle\tLine one\\nline two\tZeile eins\\nZeile zwei\n");
    ASSERT_EQ(files.size(), 2u) << error_;
    EXPECT_EQ(files[0].path, "Help/KEOHelpEnglish.txt");
    EXPECT_EQ(files[1].path, "Help/KEOHelpGerman.txt");
    EXPECT_TRUE(files[1].bytes.starts_with("\xFF\xFE"));
    // The topic names stay the same in the German file, while titles, entries and texts come from
    // the German column. The two characters \n in a cell become a CR LF inside the title's marks,
    // and a topic without entries has just its title in the block.
    EXPECT_EQ(Utf16Units(files[1].bytes),
              u"<Summary Start>\r\nCH1\r\nMODE\r\n<Summary End>\r\n"
              u"<CH1 Describe Start>\r\n<#Kanal eins#>\r\n$Tastkopf\r\n<!Stellen.!>\r\n<CH1 Describe End>\r\n"
              u"<MODE Describe Start>\r\n<#Zeile eins\r\nZeile zwei#>\r\n<MODE Describe End>\r\n");
}

// Rows for `count` topics named T0, T1 and so on, each with `entries` entry and text pairs.
// Topics(1, 51) makes one topic that is one entry over the limit.
std::string Topics(int count, int entries)
{
    std::string rows;
    for (int n = 0; n < count; ++n) {
        rows += "topic\tT" + std::to_string(n) + "\ntitle\tt\tt\n";
        for (int e = 0; e < entries; ++e)
            rows += "entry\te\te\ntext\tx\tx\n";
    }
    return rows;
}

TEST_F(HelpTableTest, RefusesWhatTheReaderWouldMisreadAndNamesTheRow)
{
    struct Case {
        const char* name;
        std::string rows;
        const char* reason;
    };
    // The bad text sits in the English column in some cases and in the German one in others, so a
    // check that looked at a single language would be caught. Each reason is only a part of the
    // message, enough to show that the intended rule refused the table and not another one.
    const Case cases[] = {
        {"entry mark in a text", kGoodTopic + "topic\tX\ntitle\tcosts $5\tt\n", "Help.tsv:7:"},
        {"title opening", kGoodTopic + "topic\tX\ntitle\ta <# b\tt\n", "Help.tsv:7:"},
        {"title closing", kGoodTopic + "topic\tX\ntitle\tt\ta #> b\n", "Help.tsv:7:"},
        {"entry opening", kGoodTopic + "topic\tX\ntitle\tt\tt\nentry\te\te\ntext\ta <! b\tx\n", "marker '<!'"},
        {"entry closing", kGoodTopic + "topic\tX\ntitle\tt\tt\nentry\te !>\te\ntext\tx\tx\n", "marker '!>'"},
        {"summary marker", kGoodTopic + "topic\tX\ntitle\tt\tsee <Summary End>\n", "marker '<Summary End>'"},
        {"block marker", kGoodTopic + "topic\tX\ntitle\t<CH1 Describe End>\tt\n", "marker ' Describe End>'"},
        {"non-ASCII topic name", "topic\tKanał\ntitle\tt\tt\n", "printable ASCII"},
        {"marker characters in a topic name", "topic\tA>B\ntitle\tt\tt\n", "printable ASCII"},
        {"long topic name", "topic\t" + std::string(64, 'N') + "\ntitle\tt\tt\n", "printable ASCII"},
        {"repeated topic name", kGoodTopic + "topic\tCH1\ntitle\tt\tt\n", "named twice"},
        {"51 topics", Topics(51, 0), "more than 50 topics"},
        {"51 entries", Topics(1, 51), "more than 50 entries"},
        {"empty text", "topic\tX\ntitle\tt\t\n", "Help.tsv:3:"},
        {"no title", "topic\tX\nentry\te\te\ntext\tx\tx\n", "out of order"},
        {"text without entry", "topic\tX\ntitle\tt\tt\ntext\tx\tx\n", "out of order"},
        {"entry without text", "topic\tX\ntitle\tt\tt\nentry\te\te\n", "not complete"},
        {"topic without title at the end", kGoodTopic + "topic\tX\n", "not complete"},
        {"two-line entry name", "topic\tX\ntitle\tt\tt\nentry\ta\\nb\te\ntext\tx\tx\n", "one line"},
        {"unknown kind", "page\tP\tP\n", "unknown kind 'page'"},
        {"missing cell", "topic\tX\ntitle\tt\n", "Help.tsv:3:"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Build(c.rows).empty()) << c.name;
        EXPECT_NE(error_.find(c.reason), std::string::npos) << c.name << ": " << error_;
    }
    // Exactly 50 topics of 50 entries pass, which together with the cases of 51 pins both limits
    // from either side.
    EXPECT_EQ(Build(Topics(50, 50)).size(), 2u) << error_;
}

}  // namespace
