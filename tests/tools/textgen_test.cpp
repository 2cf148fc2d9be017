/*
 * Starts the textgen executable as a child process on the real resource tables and checks what it
 * leaves behind: exit code, standard error and the output tree. The fixture's Run builds the
 * command line, waits for the process and keeps the error text, so a test calls it first and then
 * reads the files. Generated files are read back both as raw bytes and through the project's own
 * readers, which ties the tool's output to the code that loads it. Exit code 0 stands for success,
 * 1 for a refused table and 2 for wrong arguments.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/text/language_list.h"
#include "framework/prompts/prompt_table.h"
#include "support/child_process.h"
#include "support/message_entries.h"
#include "support/temp_dir.h"

namespace {

const std::filesystem::path kResources = SCOPE_RESOURCES_PATH;

// Binary mode keeps the CR LF pairs that the tests compare. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file below `root` by its relative path.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root)
{
    // The map sorts by path, so two trees compare equal whatever order the directory iterator
    // visits them in. Relative paths leave out the root, which differs between the runs being
    // compared.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    return files;
}

class TextgenTest : public ::testing::Test {
protected:
    // textgen's exit code; its standard error lands in `error_`.
    int Run(const std::filesystem::path& output, const std::filesystem::path& menuTable = TEST_MENU_TABLE_PATH)
    {
        ChildProcess child;
        const std::filesystem::path errFile = dir_.Path() / "textgen.err";
        // Clears what an earlier run in the same test left, so error_ cannot show old text.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(errFile);
        // On a failed start the function returns before error_ is set, so error_ keeps its
        // previous value.
        if (!child.Start({TEXTGEN_PATH, "--output", output.string(), "--languages",
                          (kResources / "text/languages.tsv").string(), "--messages",
                          (kResources / "text/messages.tsv").string(), menuTable.string()},
                         dir_.Path(), {}, dir_.Path() / "textgen.out", errFile))
            return -1;
        // A wait that ends without an exit code gives an empty optional, which becomes -1, a value
        // no test here expects.
        const auto code = child.WaitFor(10000);
        error_ = ReadBytes(errFile);
        return code.value_or(-1);
    }

    TempDir dir_;
    std::string error_;
};

// The index order is that of the language command's keywords.
constexpr std::array<const char*, 7> kLanguageNames{"English", "Chinese", "German", "Polish",
                                                    "French",  "Spanish", "Italian"};

TEST_F(TextgenTest, LanguageListNamesSevenLanguagesWithChineseAndPolishWide)
{
    ASSERT_EQ(Run(dir_.Path() / "Data"), 0) << error_;
    const std::filesystem::path file = dir_.Path() / "Data/Menu/Language.txt";
    // Compares the whole file, so the CR LF after the last entry and the absence of a byte-order
    // mark are checked too.
    EXPECT_EQ(ReadBytes(file),
              "[LANGUAGE] English,Western\r\n[LANGUAGE] Chinese,Chinese\r\n[LANGUAGE] German,Western\r\n"
              "[LANGUAGE] Polish,CentralEuropean\r\n[LANGUAGE] French,Western\r\n[LANGUAGE] Spanish,Western\r\n"
              "[LANGUAGE] Italian,Western\r\n");

    std::array<uint8_t, kLanguageListBytes> list{};
    ASSERT_EQ(LoadLanguageList(list, file.c_str()), 0);
    ASSERT_EQ(LanguageCount(list), 7);
    // The ones stand at index 1 and 3, Chinese and Polish, the two languages whose family in the
    // file is not Western.
    const std::array<int, 7> nonWestern{0, 1, 0, 1, 0, 0, 0};
    for (int index = 0; index < 7; ++index) {
        std::array<char, kLanguageTextBytes> name{};
        // One call gives both results: the return value is the flag, and the name is written into
        // the buffer that the next check reads.
        EXPECT_EQ(IsLanguageNonWestern(list, index, name), nonWestern[static_cast<size_t>(index)]);
        EXPECT_STREQ(name.data(), kLanguageNames[static_cast<size_t>(index)]);
    }
}

TEST_F(TextgenTest, MessageFilesHoldEveryPromptAndEnglishMatchesTheBuiltInTable)
{
    ASSERT_EQ(Run(dir_.Path() / "Data"), 0) << error_;
    for (const char* language : kLanguageNames) {
        SCOPED_TRACE(language);
        const std::filesystem::path file = dir_.Path() / "Data/Message" / (std::string("Message") + language + ".txt");
        // The raw bytes must open with the UTF-16 little-endian mark FF FE, while the first
        // decoded unit must already be '#'.
        EXPECT_TRUE(ReadBytes(file).starts_with("\xFF\xFE"));
        EXPECT_TRUE(ReadUtf16Units(file).starts_with(u'#'));
        const std::vector<std::u16string> entries = MessageEntries(file);
        // Must stop the test on a mismatch, because the loop below uses the entry index to read
        // kPromptTable.
        ASSERT_EQ(entries.size(), static_cast<size_t>(kPromptCount));
        for (size_t id = 0; id < entries.size(); ++id) {
            SCOPED_TRACE(id);
            // The line ending is checked before two units are cut off, so the cut removes nothing
            // but CR LF and an empty prompt shows up as empty text.
            ASSERT_TRUE(entries[id].ends_with(u"\r\n"));
            const std::u16string text = entries[id].substr(0, entries[id].size() - 2);
            EXPECT_FALSE(text.empty());
            // The conversion to std::string makes this a comparison of characters; two plain
            // pointers would be compared by address.
            if (std::string(language) == "English") {
                EXPECT_EQ(text, std::u16string(kPromptTable[id].text.begin(), kPromptTable[id].text.end()));
            }
        }
    }
}

TEST_F(TextgenTest, SecondRunWritesTheSameBytesAndLeavesNoTemporaries)
{
    ASSERT_EQ(Run(dir_.Path() / "first"), 0) << error_;
    ASSERT_EQ(Run(dir_.Path() / "second"), 0) << error_;
    const auto first = FilesBelow(dir_.Path() / "first");
    EXPECT_EQ(first.size(), 15u);  // the list, seven message files, seven menu files
    // Compares paths and contents at once. A leftover temporary file would already raise the count
    // above 15.
    EXPECT_EQ(first, FilesBelow(dir_.Path() / "second"));
}

// The language list and message files come before the menu table, so they show whether
// anything was written ahead of the refusal.
TEST_F(TextgenTest, RefusedTableIsNamedAndNothingIsWritten)
{
    const std::filesystem::path broken = dir_.Path() / "Broken.tsv";
    std::ofstream(broken, std::ios::binary) << "kind\tEnglish\tChinese\tGerman\tPolish\tFrench\tSpanish\tItalian\n"
                                               "page\tA\tB\tC\tD\tE\tF\tG\nitem\tA\tB\tC\tD\tE\tF\tG\n";

    // Code 1 shows that the table was refused. The directory itself must be missing afterwards,
    // not merely empty.
    EXPECT_EQ(Run(dir_.Path() / "Data", broken), 1);
    EXPECT_EQ(error_, "textgen: " + broken.string() + ":2: the page has 1 slots, expected 7\n");
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "Data"));
}

TEST_F(TextgenTest, MissingArgumentsAreAUsageError)
{
    // Starts the process directly, because Run always passes the complete set of arguments.
    ChildProcess child;
    ASSERT_TRUE(child.Start({TEXTGEN_PATH, "--output", dir_.Path().string()}, dir_.Path(), {},
                            dir_.Path() / "out", dir_.Path() / "err"));
    // Compares the optional itself with 2, so a wait without a result counts as a mismatch.
    EXPECT_EQ(child.WaitFor(10000), 2);
    EXPECT_TRUE(ReadBytes(dir_.Path() / "err").starts_with("usage: textgen"));
}

}  // namespace
