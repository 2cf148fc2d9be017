// The shared menu-file check, on the generated files of the test page.

#include "menu_file_check.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::array<ExpectedOptionCount, 5> kTestPageLists{{{0, 2}, {1, 2}, {2, 5}, {3, 0}, {7, 0}}};

// The messages of the failures `check` reports, kept from the running test.
std::vector<std::string> FailuresOf(const std::function<void()>& check)
{
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.emplace_back(results.GetTestPartResult(i).message());
    return messages;
}

class MenuFileCheckTest : public ::testing::Test {
protected:
    MenuFileCheckTest()
    {
        block_->lastPage = 1;
        block_->pages[0].items[2].optionCount = 5;  // an empty slot keeps the page's count
    }

    std::vector<std::string> Check(const std::string& page, std::span<const ExpectedOptionCount> lists)
    {
        return FailuresOf([&] { ExpectMenuFilesFit(SCOPE_MENU_FIXTURE_DIR, page, *block_, lists); });
    }

    std::unique_ptr<MenuBlock> block_ = std::make_unique<MenuBlock>();
};

TEST_F(MenuFileCheckTest, TheTestPageFitsInEveryLanguage)
{
    EXPECT_TRUE(Check("TestPage", kTestPageLists).empty());
    EXPECT_EQ(block_->pages[0].items[0].optionCount, 0u);  // the static block is left alone
}

TEST_F(MenuFileCheckTest, EachLanguageReportsAWrongCountOrLastPage)
{
    const std::array<ExpectedOptionCount, 1> wrong{{{0, 3}}};
    const std::vector<std::string> counts = Check("TestPage", wrong);
    ASSERT_EQ(counts.size(), 3u);
    for (const std::string& message : counts)
        EXPECT_NE(message.find("item 0"), std::string::npos) << message;

    block_->lastPage = 2;
    const std::vector<std::string> pages = Check("TestPage", kTestPageLists);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("lastPage"), std::string::npos) << pages[0];
}

TEST_F(MenuFileCheckTest, AMissingFileStopsTheCheck)
{
    const std::vector<std::string> failures = Check("NoSuchPage", kTestPageLists);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("LoadMenuFile"), std::string::npos) << failures[0];
}

}  // namespace
