/*
 * Pins the matching of one header level against a pattern, and the search of keyword tables built
 * on the same short and long forms. Both parts are tables of inputs with the expected result,
 * where -1 means no match.
 */
#include <gtest/gtest.h>

#include "framework/scpi/scpi.h"

namespace {

TEST(ScpiMatch, LevelsAndKeywords)
{
    struct Case {
        const char* pattern;
        const char* input;
        int expected;
    };
    // The capitals of a pattern are its short form, taken in upper case only, while the long form
    // is taken in any case: chan1 fails but channel1 matches. '#' stands for one character, so
    // CHAN12 fails. The suffix can be left out after the short form, not after the long one: CHAN
    // gives 1, CHANNEL gives -1.
    const Case cases[] = {
        {"CHANnel#", "CHAN1", 1},
        {"CHANnel#", "CHANNEL1", 1},
        {"CHANnel#", "channel1", 1},
        {"CHANnel#", "CHAN", 1},
        {"CHANnel#", "CHANNELX", 1},
        {"CHANnel#", "chan1", -1},
        {"CHANnel#", "CHANN1", -1},
        {"CHANnel#", "CHAN12", -1},
        {"CHANnel#", "CHANNEL", -1},
        {"CHANnel#", "CHANNEL12", -1},
        {"CHANnel1", "CHAN2", -1},
        {"CHANnel1", "CHAN1", 1},
        {"*IDN?", "*idn?", 1},
        {"*IDN?", "*IDN", -1},
        {"POSition?", "POS", 1},
        {"POSition?", "POS?", 1},
        {"POSition", "POS?", -1},
        {"POSition", "POSITION", 1},
        {"POSition", "POSI", -1},
        {"AUTO ", "AUTO", 1},
        {"TIMebase#", "TIM2", 1},
        {"", "CHAN1", -1},
        {"CHANnel#", "", -1},
        // An omitted suffix means 1: it stands for '#' or a literal 1, never another digit.
        {"CHANnel1", "CHAN", 1},
        {"CHANnel2", "CHAN", -1},
        {"CHANnel2", "CHANnel", -1},
        {"MEAS2", "MEAS", -1},
        // A number cut short is not an omitted suffix.
        {"20M", "2", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scpi::Match(c.pattern, c.input), c.expected) << c.pattern << " <- " << c.input;
}

TEST(ScpiMatch, FindKeywordTakesTheFirstMatchingRow)
{
    // The search is given no row count, so the row with the empty name has to end the table.
    const ScpiKeywordRow rows[] = {{"20M", 0}, {"OFF", 1}, {"ON", 2}, {"NEGative", 3}, {"FULL", 4}, {"", -1}};
    struct Case {
        const char* text;
        int plain;
        int noDigit;
    };
    // The two searches differ here only for "2": the plain one takes it as the start of "20M", the
    // other refuses it. "O" finds neither OFF nor ON, as it is not a full short form.
    const Case cases[] = {
        {"2", 0, -1},
        {"20M", 0, 0},
        {"ON", 2, 2},
        {"on", 2, 2},
        {"NEG", 3, 3},
        {"negative", 3, 3},
        {"neg", -1, -1},
        {"O", -1, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scpi::FindKeyword(rows, c.text), c.plain) << c.text;
        EXPECT_EQ(scpi::FindKeywordNoDigit(rows, c.text), c.noDigit) << c.text;
    }
    const ScpiKeywordRow empty[] = {{"", -1}};
    EXPECT_EQ(scpi::FindKeyword(empty, "ON"), -1);
    EXPECT_EQ(scpi::FindKeyword(nullptr, "ON"), -1);
    EXPECT_EQ(scpi::FindKeyword(rows, nullptr), -1);
}

}  // namespace
