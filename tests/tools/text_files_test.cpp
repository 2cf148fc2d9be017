#include "tools/text_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using namespace std::literals;

constexpr size_t kMessages = 177;

const std::string kLanguages = "English\tWestern\nChinese\tChinese\nGerman\tWestern\n";

std::string MessageRow(size_t id) { return std::to_string(id) + "\tE\tZ\tG\n"; }

std::string MessageRows(size_t count)
{
    std::string rows;
    for (size_t id = 0; id < count; ++id)
        rows += MessageRow(id);
    return rows;
}

// Rows 0..176 with row `id` replaced.
std::string MessagesWith(size_t id, const std::string& row)
{
    std::string rows = MessageRows(id) + row;
    for (size_t next = id + 1; next < kMessages; ++next)
        rows += MessageRow(next);
    return rows;
}

const std::string kPageRow = "page\tP\tP\tP\n";
const std::string kItemRow = "item\tI\tI\tI\n";

// A page with `slots` plain items, or with `first` as its first slot row and six plain items.
std::string Page(size_t slots = 7)
{
    std::string rows = kPageRow;
    for (size_t slot = 0; slot < slots; ++slot)
        rows += kItemRow;
    return rows;
}
std::string PageStartingWith(const std::string& first) { return kPageRow + first + Page(6).substr(kPageRow.size()); }

std::string Pages(size_t count)
{
    std::string rows;
    for (size_t page = 0; page < count; ++page)
        rows += Page();
    return rows;
}

enum class Source { kLanguages, kMessages, kMenu };

class TextFilesTest : public ::testing::Test {
protected:
    TextFilesTest()
    {
        sources_.languages = dir_.Path() / "languages.tsv";
        sources_.messages = dir_.Path() / "messages.tsv";
        sources_.menus = {dir_.Path() / "Sample.tsv"};
        Write(Source::kLanguages, kLanguages);
        Write(Source::kMessages, MessageRows(kMessages));
        Write(Source::kMenu, Page());
    }

    const std::filesystem::path& PathOf(Source source) const
    {
        return source == Source::kLanguages ? sources_.languages
               : source == Source::kMessages ? sources_.messages
                                             : sources_.menus[0];
    }

    void Write(Source source, const std::string& bytes)
    {
        std::ofstream(PathOf(source), std::ios::binary | std::ios::trunc) << bytes;
    }

    TempDir dir_;
    TextSources sources_;
};

TEST_F(TextFilesTest, SoundTablesGiveTheListAndOneMessageAndMenuFilePerLanguage)
{
    std::vector<GeneratedFile> files;
    std::string error;
    ASSERT_TRUE(BuildTextFiles(sources_, files, error)) << error;
    std::vector<std::string> paths;
    for (const GeneratedFile& file : files)
        paths.push_back(file.path.string());
    EXPECT_EQ(paths, (std::vector<std::string>{"Menu/Language.txt", "Message/MessageEnglish.txt",
                                               "Message/MessageChinese.txt", "Message/MessageGerman.txt",
                                               "Menu/English/SampleEnglish.txt", "Menu/Chinese/SampleChinese.txt",
                                               "Menu/German/SampleGerman.txt"}));
}

TEST_F(TextFilesTest, RefusesEachRuleNamingFileRowAndReason)
{
    struct Case {
        const char* rule;
        Source source;
        std::string table;
        size_t line;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"page with 6 slots", Source::kMenu, Page(6) + Page(), 1, "the page has 6 slots, expected 7"},
        {"last page with 8 slots", Source::kMenu, Page() + Page(8), 9, "the page has 8 slots, expected 7"},
        {"61 pages", Source::kMenu, Pages(61), 481, "more than 60 pages"},
        {"empty menu cell", Source::kMenu, PageStartingWith("item\tI\t\tI\n"), 2, "empty Chinese text"},
        {"empty message cell", Source::kMessages, MessagesWith(3, "3\tE\tZ\t\n"), 4, "empty German text"},
        {"CR in a text", Source::kMenu, "page\tP\tP\tP\r\n" + Page().substr(kPageRow.size()), 1, "a CR in a text"},
        {"LF in a text", Source::kMenu, PageStartingWith("item\tA\nB\tI\tI\n"), 2, "2 cells, expected 4"},
        {"TAB in a text", Source::kMenu, PageStartingWith("item\tA\tB\tI\tI\n"), 2, "5 cells, expected 4"},
        {"NUL in a text", Source::kMenu, PageStartingWith("item\tA\0B\tI\tI\n"s), 2, "a NUL in a text"},
        {"'#' in a text", Source::kMessages, MessagesWith(9, "9\tE\t#Z\tG\n"), 10, "'#' in a text"},
        {"'$' in a text", Source::kMenu, PageStartingWith("item\tA$\tI\tI\n"), 2, "'$' in a text"},
        {"'@' in a text", Source::kMenu, PageStartingWith("item\tI\tI\tA@B\n"), 2, "'@' in a text"},
        {"reserved character in a menu text", Source::kMenu, "reserve\t%*\n" + PageStartingWith("item\tI\tI*\tI\n"),
         3, "reserved character '*' in a menu text"},
        {"label starting with '0'", Source::kMenu, PageStartingWith("item\t0V\tI\tI\n"), 2,
         "a label must not start with '0'"},
        {"label starting with '^'", Source::kMenu, PageStartingWith("item\tI\tI\t^V\n"), 2,
         "a label must not start with '^'"},
        {"option \"0\"", Source::kMenu, PageStartingWith(kItemRow + "option\tA\t0\tB\n"), 3,
         "an option \"0\" would end the option list"},
        {"character above U+FFFF", Source::kMenu, PageStartingWith("item\tI\tI\xF0\x9F\x98\x80\tI\n"), 2,
         "character U+1F600 is above U+FFFF"},
        {"message id out of order", Source::kMessages, MessagesWith(5, MessageRow(6)), 6, "id '6', expected 5"},
        {"176 messages", Source::kMessages, MessageRows(176), 177, "ends after 176 messages, expected 177"},
        {"178 messages", Source::kMessages, MessageRows(178), 178, "more than 177 messages"},
        {"unknown kind", Source::kMenu, PageStartingWith("label\tI\tI\tI\n"), 2, "unknown kind 'label'"},
        {"option after an empty slot", Source::kMenu, PageStartingWith("empty\noption\tA\tB\tC\n"), 3,
         "an option without an item or lines slot above"},
        {"slot before the first page", Source::kMenu, kItemRow + Page(), 1, "a slot outside a page"},
        {"page after the tail", Source::kMenu, Page() + "tail\tT\tT\tT\n" + Page(), 10, "a page after the tail"},
        {"empty line of a multi-line label", Source::kMenu, PageStartingWith("lines\tA\\n\tB\tC\n"), 2,
         "an empty line in a multi-line label"},
        {"language name with a space", Source::kLanguages, "English\tWestern\nSimple Chinese\tChinese\n", 2,
         "name and family must be 1 to 19 letters or digits"},
        {"UTF-8 broken", Source::kMenu, PageStartingWith("item\tI\xC3\tI\tI\n"), 2, "not UTF-8 at byte 2 of the cell"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        Write(Source::kLanguages, kLanguages);
        Write(Source::kMessages, MessageRows(kMessages));
        Write(Source::kMenu, Page());
        Write(test.source, test.table);
        std::vector<GeneratedFile> files;
        std::string error;
        EXPECT_FALSE(BuildTextFiles(sources_, files, error));
        EXPECT_EQ(error, PathOf(test.source).string() + ":" + std::to_string(test.line) + ": " + test.reason);
    }
}

TEST_F(TextFilesTest, ReservedCharactersMayStandInTheTail)
{
    Write(Source::kMenu, "reserve\t*\n" + Page() + "tail\t*A\t*B\t*C\n");
    std::vector<GeneratedFile> files;
    std::string error;
    EXPECT_TRUE(BuildTextFiles(sources_, files, error)) << error;
}

}  // namespace
