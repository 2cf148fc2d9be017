/*
 * These tests pin the fixed table of timebase labels that TimebaseTextOf looks up by row index.
 * Sampled rows check the text, and every row is checked for its padding. Rows 0 and 41 are the
 * ends.
 */
#include "core/text/timebase_texts.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TimebaseTexts, EachRowIsInTheLargestUnitThatKeepsTheValueAtOneOrMore)
{
    struct Case {
        int index;
        std::string text;
    };
    // The micro sign is the single byte 0xB5, not a UTF-8 pair.
    const Case cases[] = {
        {0, "100.00ps"},       {2, "500.00ps"},      {3, "1.00ns"},  {7, "25.00ns"},  {11, "500.00ns"},
        {12, "1.00\xB5s"},     {20, "500.00\xB5s"},  {21, "1.00ms"}, {29, "500.00ms"}, {30, "1.00s"},
        {38, "500.00s"},       {39, "1.00ks"},       {41, "5.00ks"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(TimebaseTextOf(c.index)), c.text) << "index " << c.index;
}

TEST(TimebaseTexts, RowsAreZeroPaddedAndIndicesOutsideTheTableGiveNothing)
{
    for (const auto& row : TimebaseTexts) {
        const auto end = std::find(row.begin(), row.end(), '\0');
        // Stops here if a row has no terminator.
        ASSERT_NE(end, row.end());
        EXPECT_TRUE(std::all_of(end, row.end(), [](char c) { return c == '\0'; }));
    }
    EXPECT_TRUE(TimebaseTextOf(-1).empty());
    EXPECT_TRUE(TimebaseTextOf(42).empty());
}

}  // namespace
