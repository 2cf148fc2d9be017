// The MEASure parameters: the comma splits with their bounded parts, the threshold fields and
// clamps, and the keyword lists whose value is not their position.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "measure/engine/measure_vocabulary.h"
#include "measure/scpi/measure_scpi_keywords.h"
#include "measure/scpi/measure_scpi_parse.h"

namespace {

namespace kw = measure_keywords;

// Checks the text handling beneath the MEASure commands without an instrument: splitting at a
// comma, reading threshold fields, and looking up keywords. Most checks run a table of texts
// against expected results, with an empty optional standing for refused or absent input. The
// keyword tests also walk the item list itself, so they guard the agreement between that list, the
// item ids and the order in which data is reported.
TEST(MeasureScpiParse, SplitAtFirstCommaKeepsPartsOfAtMostFifteenCharacters)
{
    struct Case {
        const char* text;
        bool accepted;
        std::string first;
        const char* second;  // null: no comma
    };
    // A part may have 15 characters; the sixteenth refuses the whole text, whichever part it is
    // in. Only the first comma splits, so A,B,C gives A and B,C. A trailing comma yields an empty
    // second part, which differs from having none.
    const Case cases[] = {
        {"CHANnel1", true, "CHANnel1", nullptr},
        {"CHANnel1,CHANnel2", true, "CHANnel1", "CHANnel2"},
        {"CHANnel1,", true, "CHANnel1", ""},
        {",CHAN2", true, "", "CHAN2"},
        {"A,B,C", true, "A", "B,C"},
        {"CHANnel1XXXXXXX,CHANnel2", true, "CHANnel1XXXXXXX", "CHANnel2"},
        {"CHANnel1XXXXXXXX,CHANnel2", false, "", nullptr},
        {"CHAN1,CHANnel2XXXXXXXX", false, "", nullptr},
        {"", true, "", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<ParameterParts> parts = SplitAtFirstComma(c.text);
        ASSERT_EQ(parts.has_value(), c.accepted) << c.text;
        if (!parts)
            continue;
        EXPECT_EQ(parts->first, c.first) << c.text;
        ASSERT_EQ(parts->second.has_value(), c.second != nullptr) << c.text;
        if (c.second != nullptr) {
            EXPECT_EQ(*parts->second, c.second) << c.text;
        }
    }
}

TEST(MeasureScpiParse, ThresholdFieldsAreClampedAbsentOrRefused)
{
    // Accepted levels start at 5, so -1 cannot be confused with a real one.
    constexpr int kAbsent = -1;
    struct Case {
        const char* text;
        bool accepted;
        int source;
        int lower;
        int middle;
        int upper;
    };
    // Each level has its own range, 5 to 93, 6 to 94 and 7 to 95, which keeps them in rising order
    // even at the ends: 0,0,0 becomes 5,6,7 and 99,100,200 becomes 93,94,95. Empty fields, -1 and
    // 65535 count as absent, fields after the third are ignored, and a word or a 16-character
    // number refuses the whole text.
    const Case cases[] = {
        {"CHANnel1,20,50,80", true, 0, 20, 50, 80},
        {"CHANnel1,3,,99", true, 0, 5, kAbsent, 95},
        {"CHAN2,-1", true, 1, kAbsent, kAbsent, kAbsent},
        {"MATH,65535,7,94", true, 2, kAbsent, 7, 94},
        {"CHANnel1,5,6,7", true, 0, 5, 6, 7},
        {"CHANnel1,93,94,95", true, 0, 93, 94, 95},
        {"CHANnel1,99,100,200", true, 0, 93, 94, 95},
        {"CHANnel1,0,0,0", true, 0, 5, 6, 7},
        {"CHANnel1,20,50,80,junk,more", true, 0, 20, 50, 80},
        {"CHANnel1,", true, 0, kAbsent, kAbsent, kAbsent},
        {"CHANnel1", true, 0, kAbsent, kAbsent, kAbsent},
        {"CHANnel1,abc", false, 0, 0, 0, 0},
        {"CHANnel1,20,x,80", false, 0, 0, 0, 0},
        {"CHANnel3,20", false, 0, 0, 0, 0},
        {"1,20", false, 0, 0, 0, 0},
        {"CHANnel1,0000000000000020", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::optional<ThresholdArguments> arguments = ParseThresholdArguments(c.text);
        ASSERT_EQ(arguments.has_value(), c.accepted) << c.text;
        if (!arguments)
            continue;
        EXPECT_EQ(arguments->sourceOption, c.source) << c.text;
        const int expected[] = {c.lower, c.middle, c.upper};
        for (size_t level = 0; level < 3; ++level)
            EXPECT_EQ(arguments->levels[level].value_or(kAbsent), expected[level]) << c.text << " level " << level;
    }
    // A null text is refused like any other bad input instead of being read.
    EXPECT_FALSE(ParseThresholdArguments(nullptr).has_value());
}

TEST(MeasureScpiParse, EveryItemKeywordYieldsItsItemIdOnce)
{
    std::set<int16_t> ids;
    size_t rows = 0;
    // The list has no stored length; a row with empty text ends it.
    for (const ScpiKeywordRow* row = kw::kItem; row->text[0] != '\0'; ++row, ++rows) {
        EXPECT_EQ(FindKeywordValue(kw::kItem, row->text), row->value) << row->text;
        ids.insert(row->value);
    }
    // As many rows as items, no repeated id, a smallest id of 0 and a largest of kCount - 1
    // together mean that every id occurs exactly once.
    EXPECT_EQ(rows, static_cast<size_t>(item::kCount));
    EXPECT_EQ(ids.size(), static_cast<size_t>(item::kCount));
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), item::kCount - 1);
    // FindKeyword returns the position in the list, FindKeywordValue the id stored in that row.
    // Mixing them up would select the wrong item wherever the two differ.
    EXPECT_EQ(scpi::FindKeyword(kw::kItem, "VMID"), 3);
    EXPECT_EQ(FindKeywordValue(kw::kItem, "VMID"), item::kMiddle);
    EXPECT_EQ(FindKeywordValue(kw::kItem, "ACRMS"), item::kAcRms);
}

TEST(MeasureScpiParse, KeywordsWithATrailingBlankStillMatchTheirShortAndLongForms)
{
    struct Case {
        const ScpiKeywordRow* list;
        const char* text;
        int value;  // -1: no match
    };
    // A bare digit matches only in the list made for digits, so "2" is a source in one list and
    // nothing in the other.
    const Case cases[] = {
        {kw::kWindow, "SCReen", 0},      {kw::kWindow, "SCR", 0},
        {kw::kWindow, "CURS", 1},        {kw::kQualifier, "GREaterthan", 0},
        {kw::kQualifier, "GRE", 0},      {kw::kQualifier, "LESS", 1},      {kw::kQualifier, "INR", 2},
        {kw::kQualifier, "OUTR", 3},     {kw::kDvmSource, "MATH", -1},     {kw::kDvmMode, "DCRM", 1},
        {kw::kSourceWithDigits, "2", 2}, {kw::kSource, "2", -1},           {kw::kRange, "CYCL", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindKeywordValue(c.list, c.text).value_or(-1), c.value) << c.text;
}

TEST(MeasureScpiParse, TheDataOrderIsTheKeywordOrderWithAcRmsLast)
{
    std::vector<int> fromKeywords;
    for (const ScpiKeywordRow* row = kw::kItem; row->text[0] != '\0'; ++row)
        if (row->value != item::kAcRms)
            fromKeywords.push_back(row->value);
    // AC RMS is skipped where it stands and appended here, so a keyword added or moved without the
    // same change in MeasureDataOrder fails this test.
    fromKeywords.push_back(item::kAcRms);
    EXPECT_EQ(fromKeywords, std::vector<int>(std::begin(MeasureDataOrder), std::end(MeasureDataOrder)));
}

}  // namespace
