/*
 * Checks the path helpers in two ways: against real files and against tables of literal text. The
 * tests that need files use a fixture that builds a new directory holding one small file before
 * each test and deletes it afterwards. The tests for splitting, extensions and absolute paths
 * handle text alone and touch no disk. The absolute-path check is also compared with a regular
 * expression over many generated texts and held to a time limit on a long one.
 */
#include "core/util/path_helpers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class PathHelpers : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep directories apart when several test processes run
        // at once.
        root_ = fs::temp_directory_path() /
                ("path_helpers_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a directory of the same name.
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The temporary stream closes at the end of this statement, so the text is written before
        // the test body starts.
        std::ofstream(root_ / "file.txt") << "text";
    }
    void TearDown() override { fs::remove_all(root_); }

    // `relative` must not begin with a slash: joining an absolute path would replace root_ and
    // lead outside the scratch directory.
    std::string In(const std::string& relative) const { return (root_ / relative).string(); }

    fs::path root_;
};

TEST_F(PathHelpers, PathExistsAndFileReadable)
{
    struct Case {
        std::string relative;
        bool exists;
        bool readable;
    };
    const Case cases[] = {
        {"file.txt", true, true},
        {"missing.txt", false, false},
        {"file.txt/below", false, false},  // an error, not an exception
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathExists(In(c.relative)), c.exists) << c.relative;
        EXPECT_EQ(FileReadable(In(c.relative)), c.readable) << c.relative;
    }
    EXPECT_TRUE(PathExists(root_.string()));
}

TEST_F(PathHelpers, EnsureDirectoryMakesMissingParents)
{
    EXPECT_TRUE(EnsureDirectory(In("a/b/c")));
    EXPECT_TRUE(fs::is_directory(In("a/b/c")));
    // std::filesystem::create_directories returns false when it creates nothing, so that result
    // alone would not do as the answer for a folder that already exists.
    EXPECT_TRUE(EnsureDirectory(In("a/b/c")));
    EXPECT_TRUE(EnsureDirectory(In("file.txt")));  // exists, even though not a folder
    EXPECT_FALSE(EnsureDirectory(In("file.txt/sub")));
    EXPECT_FALSE(fs::exists(In("file.txt/sub")));
}

TEST(SplitPathDirFile, ParentAndFileName)
{
    struct Case {
        std::string path;
        std::string dir;
        std::string file;
    };
    // A trailing slash belongs to neither part: "/a/b/" gives "/a/b" and an empty name, while "/"
    // stays its own parent.
    const Case cases[] = {
        {"/udisk/Storage/wave.bin", "/udisk/Storage", "wave.bin"},
        {"file.txt", "", "file.txt"},
        {"/a/b/", "/a/b", ""},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Starting from non-empty text shows that an empty result is really written, not just left
        // over.
        std::string dir = "stale";
        std::string file = "stale";
        SplitPathDirFile(c.path, dir, file);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.file) << c.path;
    }
}

TEST(HasExtension, TheLastDotDecides)
{
    struct Case {
        std::string path;
        std::string extension;
        bool expected;
    };
    // The extension runs from the last dot of the whole path, dot included, even across a slash:
    // "a.b/file" has ".b/file". Case matters.
    const Case cases[] = {
        {"a.b/file", ".b/file", true}, {"a.b/file", ".file", false}, {"file", ".csv", false},
        {"x.csv", ".csv", true},       {"x.csv.bak", ".csv", false}, {"x.CSV", ".csv", false},
        {".csv", ".csv", true},        {"x.", ".", true},            {"x.csv", "csv", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasExtension(c.path, c.extension), c.expected) << c.path << " " << c.extension;
}

TEST(IsAbsolutePathText, SlashThenWordRunsEachWithAtMostOneSlash)
{
    struct Case {
        std::string text;
        bool expected;
    };
    const Case cases[] = {
        {"/udisk/Storage", true}, {"/a", true},       {"/a/", true},    {"/a/b_1", true},
        {"/Z9_/x/", true},        {"/", false},       {"udisk", false}, {"//a", false},
        {"/a//b", false},         {"/a b", false},    {"", false},      {"/a/-", false},
        {"/a\n", false},          {"/\xe9t\xe9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAbsolutePathText(c.text), c.expected) << '"' << c.text << '"';
}

// The scan must accept exactly the language of the expression it replaces.
TEST(IsAbsolutePathText, AgreesWithTheRegularExpressionOnEveryShortText)
{
    const std::regex absolutePath(R"(^\/(\w+\/?)+$)");
    const std::string alphabet = "/a9_ \n\xe9";
    std::vector<std::string> texts = {""};
    // Each round extends the texts of the previous length, which lie in [begin, end), by each of
    // the 7 characters. Five rounds give 1 + 7 + 49 + 343 + 2401 + 16807 = 19608 texts. Indexes
    // are used because push_back may move the elements.
    for (size_t begin = 0, length = 0; length < 5; ++length) {
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i) {
            for (const char c : alphabet)
                texts.push_back(texts[i] + c);
        }
        begin = end;
    }
    for (const auto& text : texts)
        ASSERT_EQ(IsAbsolutePathText(text), std::regex_match(text, absolutePath)) << '"' << text << '"';
}

TEST(IsAbsolutePathText, LongNearMissReturnsAtOnce)
{
    // 7 + 9,992 + 1 characters, wrong only at the last one. A backtracking matcher could try a
    // huge number of ways to split the run of 'w' before giving up, so the time limit calls for a
    // scan that does not backtrack.
    const std::string text = "/udisk/" + std::string(9'992, 'w') + " ";
    ASSERT_EQ(text.size(), 10'000u);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsAbsolutePathText(text));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
