/*
 * Checks the helpers that turn SYSTEM command text and suffixes into values, called directly with
 * no instrument started. The tests share no state, and most walk a table of inputs with the
 * expected result beside each. For the volts/div keywords the table under test is its own input:
 * VoltsOfKeyword reads the voltage out of each text independently, and the result is compared with
 * the step the row points to. Refused input is expected as an empty optional or as row -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/vertical/vertical_tables.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "pages/system/system_scpi_keywords.h"
#include "pages/system/system_scpi_parse.h"
#include "pages/system/system_scpi_support.h"

namespace {

TEST(SystemScpiParse, CodesAreLimitedBeforeTheConversion)
{
    struct Case {
        double value;
        int32_t code;
    };
    const Case cases[] = {{44.8, 44}, {-44.8, -44}, {1e300, 32767}, {-1e300, -32767}, {32767.9, 32767}, {0.0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ClampedCode(c.value), c.code) << c.value;
}

TEST(SystemScpiParse, SerialNumberComesFromBetweenTheFirstQuotePair)
{
    // 29 characters is the longest serial accepted. Spaces are dropped before counting, so 29
    // characters and a space pass while a 30th character is refused.
    const std::string longest(29, 'S');
    struct Case {
        std::string text;
        std::optional<std::string> serial;
    };
    // The whole text is limited as well: `"AB"` is 4 characters, so 45 spaces after it make 49 and
    // pass, while 46 make 50 and are refused. Control characters and bytes beyond ASCII are
    // refused, not dropped. The literal is split after \x01 because the B would otherwise be read
    // as part of the hex escape.
    const Case cases[] = {
        {"\"AB 12\"", "AB12"},
        {"\" A B C \"", "ABC"},
        {"x\"Q1\"y\"Z\"", "Q1"},
        {"\"" + longest + "\"", longest},
        {"\"" + longest + " \"", longest},
        {"\"" + longest + "T\"", std::nullopt},
        {"AB34", std::nullopt},
        {"\"AB34", std::nullopt},
        {"\"A\tB\"", std::nullopt},
        {"\"A\x01" "B\"", std::nullopt},
        {"\"\xC3\xA9\"", std::nullopt},
        {"\"AB\"" + std::string(46, ' '), std::nullopt},
        {"\"AB\"" + std::string(45, ' '), "AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseSerialNumberText(c.text), c.serial) << c.text;
}

// The volts/div a keyword text names: "LEV" prefix, number, optional m or K, "V".
double VoltsOfKeyword(std::string_view text)
{
    if (text.starts_with("LEV"))
        text.remove_prefix(3);
    // The last character is taken to be the V and dropped unchecked, so the text must not be
    // empty. "500mV" becomes "500m", then "500" with scale 1e-3, which is 0.5.
    text.remove_suffix(1);
    double scale = 1.0;
    if (text.ends_with('m') || text.ends_with('K')) {
        scale = text.ends_with('m') ? 1e-3 : 1e3;
        text.remove_suffix(1);
    }
    return std::stod(std::string(text)) * scale;
}

TEST(SystemScpiKeywords, EveryVoltsDivTextNamesItsOwnStep)
{
    int rows = 0;
    // A row with an empty text ends the table. The separate count outlives the loop, so a table
    // that ends early fails the check for 36 rows.
    for (int row = 0; VoltsDivKeywords[row].text[0] != '\0'; ++row, ++rows) {
        const ScpiKeywordRow& keyword = VoltsDivKeywords[row];
        // Finding its own row shows that no earlier row matches the same text first.
        EXPECT_EQ(scpi::FindKeywordNoDigit(VoltsDivKeywords, keyword.text), row) << keyword.text;
        EXPECT_EQ(keyword.value, row + 3) << keyword.text;
        // Values start at 3, so row 8, "500mV", points to step 11. `at` throws if a value lies
        // past the table. The tolerance is relative because the decimal text times the scale is
        // not exact.
        const double volts = kVoltsPerDiv.at(static_cast<size_t>(keyword.value));
        EXPECT_NEAR(VoltsOfKeyword(keyword.text), volts, volts * 1e-6) << keyword.text;
    }
    EXPECT_EQ(rows, 36);
    struct Case {
        const char* text;
        int row;
    };
    // Plain numbers and shortened texts ending in a digit take the number path.
    const Case cases[] = {{"2", -1}, {"1", -1}, {"500", -1}, {"LEV1000", -1}, {"500MV", 8}, {"1v", 9}, {"abc", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(scpi::FindKeywordNoDigit(VoltsDivKeywords, c.text), c.row) << c.text;
}

TEST(SystemScpiKeywords, ScaleDirection)
{
    struct Case {
        const char* text;
        std::optional<int16_t> value;
    };
    // Case is ignored, but a longer word that merely begins with a keyword is not accepted.
    const Case cases[] = {{"UP", 0}, {"DOWN", 1}, {"down", 1}, {"UPWARD", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(FindKeywordValue(kScaleDirectionKeywords, c.text), c.value) << c.text;
}

TEST(SystemScpiSuffixes, SourcesOfTheChannelAndTimebaseSuffixes)
{
    struct Case {
        uint16_t suffix;
        std::optional<int> scaleSource;
        std::optional<int> positionSource;
    };
    // Suffixes 1 to 4 count from one and sources from zero, so for positions 4 and 5 both mean
    // source 3. Scales refuse 3 and 4 but take 5. From 6 on, an accepted suffix is the source
    // number itself, and 11 is past the end for both.
    const Case cases[] = {
        {0, std::nullopt, std::nullopt}, {1, 0, 0}, {2, 1, 1}, {3, std::nullopt, 2}, {4, std::nullopt, 3},
        {5, 3, 3}, {6, 6, 6}, {7, 7, 7}, {8, std::nullopt, 8}, {10, std::nullopt, 10},
        {11, std::nullopt, std::nullopt}, {99, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleSuffixSource(c.suffix), c.scaleSource) << c.suffix;
        EXPECT_EQ(PositionSuffixSource(c.suffix), c.positionSource) << c.suffix;
    }
}

}  // namespace
