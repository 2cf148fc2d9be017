/*
 * Checks small text helpers: splitting, erasing, suffix removal, reading a digit, and scanning a
 * file for language tags. Most tests walk a table of inputs and expected results, while the
 * splitter is also compared with std::getline over a generated set of texts.
 */
#include "core/text/text_helpers.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Pieces = std::vector<std::string>;

TEST(SplitText, PiecesBetweenDelimiters)
{
    struct Case {
        std::string text;
        char delimiter;
        Pieces expected;
    };
    // A delimiter ends a piece rather than parting two, so "a,,b," gives three pieces with no
    // empty one at the end, "," gives one empty piece and an empty text gives none.
    const Case cases[] = {
        {"a,,b,", ',', {"a", "", "b"}},
        {"", ',', {}},
        {",", ',', {""}},
        {",a", ',', {"", "a"}},
        {"abc", ',', {"abc"}},
        {"en de zh", ' ', {"en", "de", "zh"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitText(c.text, c.delimiter), c.expected) << '"' << c.text << '"';
}

TEST(SplitText, ReadsLikeGetlineOnEveryShortText)
{
    std::vector<std::string> texts = {""};
    // Each round extends the texts of the previous length by 'a' and by ',', so after six rounds
    // all 127 texts of up to six of these characters are there.
    for (size_t begin = 0, length = 0; length < 6; ++length) {
        // The end is fixed before the loop, because the vector grows inside it and would otherwise
        // never be finished.
        const size_t end = texts.size();
        for (size_t i = begin; i < end; ++i) {
            texts.push_back(texts[i] + 'a');
            texts.push_back(texts[i] + ',');
        }
        begin = end;
    }
    for (const auto& text : texts) {
        std::istringstream stream(text);
        Pieces expected;
        for (std::string piece; std::getline(stream, piece, ',');)
            expected.push_back(piece);
        ASSERT_EQ(SplitText(text, ','), expected) << '"' << text << '"';
    }
}

TEST(EraseAllText, RemovesEveryOccurrenceLeftToRight)
{
    struct Case {
        std::string text;
        std::string pattern;
        std::string expected;
    };
    // Text that closes up after a removal is not searched again: taking "ab" out of "aabb" leaves
    // "ab". Matches do not overlap, so "aaa" without "aa" is "a", and an empty pattern changes
    // nothing.
    const Case cases[] = {
        {"a.b.c", ".", "abc"},   {"aaa", "aa", "a"}, {"aabb", "ab", "ab"}, {"abc", "", "abc"},
        {"abc", "x", "abc"},     {"xx", "xx", ""},   {"", "a", ""},       {"\r\nline\r\n", "\r\n", "line"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EraseAllText(c.text, c.pattern), c.expected) << '"' << c.text << "\" - \"" << c.pattern << '"';
}

TEST(StripSuffixText, RemovesOnlyATrailingSuffix)
{
    struct Case {
        std::string text;
        std::string suffix;
        std::string expected;
    };
    // A suffix longer than the text must leave it alone, and a text equal to the suffix becomes
    // empty.
    const Case cases[] = {
        {"file.csv", ".csv", "file"},
        {"file.csv.bak", ".csv", "file.csv.bak"},
        {"csv", "file.csv", "csv"},
        {"a", "", "a"},
        {".csv", ".csv", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripSuffixText(c.text, c.suffix), c.expected) << c.text << " " << c.suffix;
}

TEST(CharToLong, DigitsReadAsNumbersOthersAsZero)
{
    struct Case {
        char c;
        long expected;
    };
    const Case cases[] = {{'0', 0}, {'7', 7}, {'9', 9}, {'a', 0}, {'-', 0}, {' ', 0}, {'\0', 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CharToLong(c.c), c.expected) << int{c.c};
}

TEST(ScanLanguageTags, MinusOneOnlyWhenTheFileCannotBeRead)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("scan_tags_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "lang.txt") << "[LANGUAGE] English Deutsch\nother line\n[LANGUAGE]\n";
    // The result tells only whether the file could be read; a keyword with no tags behind it is
    // still 0.
    EXPECT_EQ(ScanLanguageTags((dir / "lang.txt").string()), 0);
    EXPECT_EQ(ScanLanguageTags((dir / "missing.txt").string()), -1);
    EXPECT_EQ(ScanLanguageTags(dir.string()), -1);
    fs::remove_all(dir);
}

}  // namespace
