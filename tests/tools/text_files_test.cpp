/*
 * Runs BuildTextFiles over small tables that the helpers assemble in memory and the fixture writes
 * to a temporary directory. The helpers stack up: Row makes one line, MessageRows and PageRows
 * make runs of lines, and the page helpers put a header on top, so a test states only the row that
 * differs. The fixture starts with three tables that are accepted together, and a test overwrites
 * one of them before it builds. Accepted input is judged by the paths of the generated files, in
 * order. Refused input is judged by the whole error text: path, line and reason.
 */
#include "tools/text_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using namespace std::literals;

// The exact number of rows a message table must have. The cases with 176 and 178 rows sit one
// below and one above it, and their expected texts spell the numbers out, so a change here has to
// be carried over to them.
constexpr size_t kMessages = 177;

// Each line is a language name, a TAB and its family. The order of the lines sets the column order
// that the headers of the other two tables must follow, and the order of the generated files.
const std::string kLanguages =
    "English\tWestern\nChinese\tChinese\nGerman\tWestern\nPolish\tCentralEuropean\nFrench\tWestern\n"
    "Spanish\tWestern\nItalian\tWestern\n";
// The same seven names in the same order as the language table; a header with two of them swapped
// is refused. It must stay above the two headers, because strings at namespace scope are
// initialized in order of definition.
const std::string kLanguageNames = "English\tChinese\tGerman\tPolish\tFrench\tSpanish\tItalian";
const std::string kMessageHeader = "id\t" + kLanguageNames + "\n";
const std::string kMenuHeader = "kind\t" + kLanguageNames + "\n";

// A row of `first` and seven texts: those given, then "T" for the remaining languages.
std::string Row(const std::string& first, std::initializer_list<std::string> texts = {})
{
    // Row("item", {"I", ""}) gives "item", "I", an empty cell and five times "T": eight cells, of
    // which just the Chinese one is faulty.
    std::string row = first;
    size_t count = 0;
    for (const std::string& text : texts) {
        row += "\t" + text;
        ++count;
    }
    // Counts the texts given, not the cells they turn into. A text holding a TAB therefore still
    // gets six "T" cells after it, which makes 1 + 2 + 6 = 9 cells.
    for (; count < 7; ++count)
        row += "\tT";
    return row + "\n";
}

// Ids count from 0, so the row for id n stands on line n + 2 of the table, below the header.
std::string MessageRow(size_t id) { return Row(std::to_string(id)); }

std::string MessageRows(size_t count)
{
    // A count other than kMessages is allowed and gives a table that is too short or too long but
    // otherwise in order.
    std::string rows = kMessageHeader;
    for (size_t id = 0; id < count; ++id)
        rows += MessageRow(id);
    return rows;
}

// The message table with row `id` replaced.
std::string MessagesWith(size_t id, const std::string& row)
{
    std::string rows = MessageRows(id) + row;
    for (size_t next = id + 1; next < kMessages; ++next)
        rows += MessageRow(next);
    return rows;
}

const std::string kPageRow = Row("page");
const std::string kItemRow = Row("item");

// The rows of a page with `slots` plain items.
std::string PageRows(size_t slots = 7)
{
    // A page is its own row plus the slots, so the default of seven slots takes eight lines. There
    // is no header here, which lets pages be joined before Menu adds one.
    std::string rows = kPageRow;
    for (size_t slot = 0; slot < slots; ++slot)
        rows += kItemRow;
    return rows;
}

// Menu tables: the header and the given rows.
std::string Menu(const std::string& rows) { return kMenuHeader + rows; }
std::string Page(size_t slots = 7) { return Menu(PageRows(slots)); }
// A page whose first slot row is `first`, then six plain items.
std::string PageStartingWith(const std::string& first) { return Menu(kPageRow + first + PageRows(6).substr(kPageRow.size())); }

std::string Pages(size_t count)
{
    std::string rows;
    for (size_t page = 0; page < count; ++page)
        rows += PageRows();
    return Menu(rows);
}

// Names the table that a case replaces, and through PathOf also the file its error must name.
enum class Source { kLanguages, kMessages, kMenu };

// Holds one complete set of input tables. GoogleTest builds a new fixture for each test, so tables
// changed in one test do not reach the next.
class TextFilesTest : public ::testing::Test {
protected:
    TextFilesTest()
    {
        sources_.languages = dir_.Path() / "languages.tsv";
        sources_.messages = dir_.Path() / "messages.tsv";
        // The stem of this name reappears in the generated menu files, as in
        // Menu/German/SampleGerman.txt.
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
        // Binary mode keeps CR and LF as given, which the line-ending cases depend on. The
        // temporary stream is closed at the end of the statement, so the bytes are in the file
        // before BuildTextFiles opens it.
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
    // One list, seven message files and seven menu files make 15 paths. The vectors are compared
    // element by element, so the order counts as well: all message files come before the first
    // menu file.
    std::vector<std::string> expected{"Menu/Language.txt"};
    for (const char* name : {"English", "Chinese", "German", "Polish", "French", "Spanish", "Italian"})
        expected.push_back(std::string("Message/Message") + name + ".txt");
    for (const char* name : {"English", "Chinese", "German", "Polish", "French", "Spanish", "Italian"})
        expected.push_back(std::string("Menu/") + name + "/Sample" + name + ".txt");
    EXPECT_EQ(paths, expected);
}

TEST_F(TextFilesTest, RefusesEachRuleNamingFileRowAndReason)
{
    // The line counts from 1 and includes the header. The rule is only a label for the failure
    // trace, while source, line and reason together make up the expected error.
    struct Case {
        const char* rule;
        Source source;
        std::string table;
        size_t line;
        std::string reason;
    };
    const std::string names = kLanguageNames;
    const std::vector<Case> cases = {
        {"page with 6 slots", Source::kMenu, Menu(PageRows(6) + PageRows()), 2, "the page has 6 slots, expected 7"},
        {"last page with 8 slots", Source::kMenu, Menu(PageRows() + PageRows(8)), 10, "the page has 8 slots, expected 7"},
        {"61 pages", Source::kMenu, Pages(61), 482, "more than 60 pages"},
        {"empty menu cell", Source::kMenu, PageStartingWith(Row("item", {"I", ""})), 3, "empty Chinese text"},
        {"empty message cell", Source::kMessages, MessagesWith(3, Row("3", {"E", "Z", "G", ""})), 5,
         "empty Polish text"},
        {"CR in a text", Source::kMenu, Menu("page\tP\tP\tP\tP\tP\tP\tP\r\n" + PageRows().substr(kPageRow.size())), 2,
         "Italian: a CR in a text"},
        {"LF in a text", Source::kMenu, PageStartingWith(Row("item", {"A\nB"})), 3, "2 cells, expected 8"},
        {"TAB in a text", Source::kMenu, PageStartingWith(Row("item", {"A\tB"})), 3, "9 cells, expected 8"},
        {"NUL in a text", Source::kMenu, PageStartingWith(Row("item", {"A\0B"s})), 3, "English: a NUL in a text"},
        {"'#' in a text", Source::kMessages, MessagesWith(9, Row("9", {"E", "#Z"})), 11, "Chinese: '#' in a text"},
        {"'$' in a text", Source::kMenu, PageStartingWith(Row("item", {"A$"})), 3, "English: '$' in a text"},
        {"'@' in a text", Source::kMenu, PageStartingWith(Row("item", {"I", "I", "A@B"})), 3, "German: '@' in a text"},
        {"reserved character in a menu text", Source::kMenu,
         kMenuHeader + "reserve\t%*\n" + PageStartingWith(Row("item", {"I", "I*"})).substr(kMenuHeader.size()), 4,
         "reserved character '*' in a menu text"},
        {"label starting with '0'", Source::kMenu, PageStartingWith(Row("item", {"0V"})), 3,
         "a label must not start with '0'"},
        {"label starting with '^'", Source::kMenu, PageStartingWith(Row("item", {"I", "I", "^V"})), 3,
         "a label must not start with '^'"},
        {"option \"0\"", Source::kMenu, PageStartingWith(kItemRow + Row("option", {"A", "0"})), 4,
         "an option \"0\" would end the option list"},
        {"character above U+FFFF", Source::kMenu, PageStartingWith(Row("item", {"I", "I\xF0\x9F\x98\x80"})), 3,
         "Chinese: character U+1F600 is above U+FFFF"},
        {"combining mark", Source::kMessages, MessagesWith(7, Row("7", {"E", "Z", "G", "P", "e\xCC\x81t\xC3\xA9"})), 9,
         "French: combining mark U+0301; write the precomposed letter"},
        {"soft hyphen", Source::kMenu, PageStartingWith(Row("item", {"I", "I", "I", "Wy\xC2\xADzwalanie"})), 3,
         "Polish: soft hyphen U+00AD"},
        {"zero-width space", Source::kMenu, PageStartingWith(Row("item", {"I", "I", "I", "I", "I", "a\xE2\x80\x8B" "b"})),
         3, "Spanish: invisible character U+200B"},
        {"line separator", Source::kMessages, MessagesWith(2, Row("2", {"E\xE2\x80\xA8"})), 4,
         "English: invisible character U+2028"},
        {"word joiner", Source::kMenu, PageStartingWith(Row("item", {"I", "I", "I", "I", "I", "I", "a\xE2\x81\xA0"})), 3,
         "Italian: invisible character U+2060"},
        {"byte-order mark inside a text", Source::kMessages, MessagesWith(0, Row("0", {"\xEF\xBB\xBF" "E"})), 2,
         "English: invisible character U+FEFF"},
        {"message id out of order", Source::kMessages, MessagesWith(5, MessageRow(6)), 7, "id '6', expected 5"},
        {"176 messages", Source::kMessages, MessageRows(176), 178, "ends after 176 messages, expected 177"},
        {"178 messages", Source::kMessages, MessageRows(178), 179, "more than 177 messages"},
        {"unknown kind", Source::kMenu, PageStartingWith(Row("label")), 3, "unknown kind 'label'"},
        {"option after an empty slot", Source::kMenu, PageStartingWith("empty\n" + Row("option")), 4,
         "an option without an item or lines slot above"},
        {"slot before the first page", Source::kMenu, Menu(kItemRow + PageRows()), 2, "a slot outside a page"},
        {"page after the tail", Source::kMenu, Menu(PageRows() + Row("tail") + PageRows()), 11,
         "a page after the tail"},
        {"empty line of a multi-line label", Source::kMenu, PageStartingWith(Row("lines", {"A\\n"})), 3,
         "an empty line in a multi-line label"},
        {"UTF-8 broken", Source::kMenu, PageStartingWith(Row("item", {"I\xC3"})), 3,
         "English: not UTF-8 at byte 2 of the cell"},
        {"no header", Source::kMessages, MessageRows(kMessages).substr(kMessageHeader.size()), 1,
         "the header has '0' where id belongs"},
        {"header of another table", Source::kMenu, "id\t" + names + "\n" + PageRows(), 1,
         "the header has 'id' where kind belongs"},
        {"header without Italian", Source::kMessages,
         "id\tEnglish\tChinese\tGerman\tPolish\tFrench\tSpanish\n" + MessageRows(kMessages).substr(kMessageHeader.size()),
         1, "the header lacks Italian"},
        {"header with a language more", Source::kMenu, "kind\t" + names + "\tDutch\n" + PageRows(), 1,
         "the header adds 'Dutch'"},
        {"header with French and Spanish swapped", Source::kMessages,
         "id\tEnglish\tChinese\tGerman\tPolish\tSpanish\tFrench\tItalian\n" +
             MessageRows(kMessages).substr(kMessageHeader.size()),
         1, "the header has 'Spanish' where French belongs"},
        {"empty table", Source::kMenu, "", 1, "no header row"},
        {"language name with a space", Source::kLanguages, "English\tWestern\nSimple Chinese\tChinese\n", 2,
         "name and family must be 1 to 19 letters or digits"},
        {"language listed twice", Source::kLanguages, "English\tWestern\nGerman\tWestern\nGerman\tWestern\n", 3,
         "German is listed twice"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.rule);
        // All three tables are restored before the case's own one is written, so a broken table
        // from the previous case cannot cause this refusal. The faulty table must be written last,
        // or the good one would replace it.
        Write(Source::kLanguages, kLanguages);
        Write(Source::kMessages, MessageRows(kMessages));
        Write(Source::kMenu, Page());
        Write(test.source, test.table);
        std::vector<GeneratedFile> files;
        std::string error;
        EXPECT_FALSE(BuildTextFiles(sources_, files, error));
        // The full text is compared, so an error that is right in its reason but names the wrong
        // file or row still fails.
        EXPECT_EQ(error, PathOf(test.source).string() + ":" + std::to_string(test.line) + ": " + test.reason);
    }
}

TEST_F(TextFilesTest, ReservedCharactersMayStandInTheTail)
{
    // The reserve row bars '*' from menu texts, and the same character in an item row is refused
    // above. Here it stands in the English, Chinese and German cells of the tail, and the table is
    // accepted.
    Write(Source::kMenu, kMenuHeader + "reserve\t*\n" + PageRows() + Row("tail", {"*A", "*B", "*C"}));
    std::vector<GeneratedFile> files;
    std::string error;
    EXPECT_TRUE(BuildTextFiles(sources_, files, error)) << error;
}

}  // namespace
