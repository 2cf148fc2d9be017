// The shared menu-file check, on the generated files of the test page.

#include "menu_file_check.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/menu_test_page.h"
#include "support/temp_dir.h"

namespace {

// Runs the shared check on the generated test page and on altered inputs, and examines the
// failures it reports instead of letting them fail the test. Each test calls Check, which passes
// the fixture's block to ExpectMenuFilesFit inside FailuresOf and returns the messages. A fault
// present in every language gives one message per language, which is why some tests expect seven
// and others a single one.
constexpr size_t kLanguages = 7;
// Each pair is an item id and the option count expected for it. Item 2 gets its 5 from the block,
// where the fixture's constructor puts it, because its slot in the files is empty.
constexpr std::array<ExpectedOptionCount, 5> kTestPageLists{{{0, 2}, {1, 2}, {2, 5}, {3, 0}, {7, 0}}};

// The messages of the failures `check` reports, kept from the running test.
std::vector<std::string> FailuresOf(const std::function<void()>& check)
{
    ::testing::TestPartResultArray results;
    {
        // Failures are diverted only while this object lives and only on this thread, so the inner
        // braces restore normal reporting before the results are read.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

std::string Utf16Bytes(std::u16string_view text)
{
    std::string bytes;
    // The low byte goes first and no byte-order mark is added, so the result can be searched for
    // inside a file: u"C" becomes 43 00.
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

class MenuFileCheckTest : public ::testing::Test {
protected:
    MenuFileCheckTest() { block_->pages[0].items[2].optionCount = 5; }  // an empty slot keeps the page's count

    std::vector<std::string> Check(const std::filesystem::path& dataDir, const std::string& page,
                                   std::span<const ExpectedOptionCount> lists)
    {
        return FailuresOf([&] { ExpectMenuFilesFit(dataDir, page, *block_, lists); });
    }

    std::unique_ptr<MenuBlock> block_ = MakeTestPageBlock();
};

TEST_F(MenuFileCheckTest, TheTestPageFitsInEveryLanguage)
{
    EXPECT_EQ(Check(SCOPE_MENU_FIXTURE_DIR, "TestPage", kTestPageLists), std::vector<std::string>{});
    EXPECT_EQ(block_->pages[0].items[0].optionCount, 2u);  // the static block is left alone
    EXPECT_EQ(block_->pages[0].items[0].text, nullptr);
}

TEST_F(MenuFileCheckTest, EachLanguageReportsAWrongCountOrLastPage)
{
    // The page gives item 0 two options, so asking for three causes exactly one failure in each
    // language.
    const std::array<ExpectedOptionCount, 1> wrong{{{0, 3}}};
    const std::vector<std::string> counts = Check(SCOPE_MENU_FIXTURE_DIR, "TestPage", wrong);
    ASSERT_EQ(counts.size(), kLanguages);
    for (const std::string& message : counts)
        EXPECT_NE(message.find("item 0"), std::string::npos) << message;

    // The option counts are right again here, which leaves the last page as the only mismatch.
    block_->lastPage = 2;
    const std::vector<std::string> pages = Check(SCOPE_MENU_FIXTURE_DIR, "TestPage", kTestPageLists);
    ASSERT_EQ(pages.size(), kLanguages);
    EXPECT_NE(pages[0].find("lastPage"), std::string::npos) << pages[0];
}

TEST_F(MenuFileCheckTest, ALabelWiderThanItsBoxIsNamedWithItsLanguage)
{
    // The copy keeps the shared fixture files unchanged, and only its Spanish file is edited,
    // hence the single failure expected below.
    TempDir dir;
    std::filesystem::copy(SCOPE_MENU_FIXTURE_DIR, dir.Path(), std::filesystem::copy_options::recursive);
    const std::filesystem::path file = dir.Path() / "Menu/Spanish/TestPageSpanish.txt";
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    in.close();
    const std::string label = Utf16Bytes(u"Cuenta");
    // If the label is not in the file, find gives npos and replace throws, so a changed fixture
    // cannot let this test pass unnoticed.
    bytes.replace(bytes.find(label), label.size(), Utf16Bytes(u"Cuenta de adquisiciones"));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Check reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    const std::vector<std::string> failures = Check(dir.Path(), "TestPage", kTestPageLists);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Spanish item 3 label: 'Cuenta de adquisiciones' is "), std::string::npos)
        << failures[0];
}

TEST_F(MenuFileCheckTest, AMissingFileStopsTheCheck)
{
    const std::vector<std::string> failures = Check(SCOPE_MENU_FIXTURE_DIR, "NoSuchPage", kTestPageLists);
    // One failure rather than seven: the check gives up at the first file that does not load.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("LoadMenuFile"), std::string::npos) << failures[0];
}

}  // namespace
