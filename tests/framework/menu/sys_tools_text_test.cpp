// The text helpers of the toolbox: 16-bit lines, unit texts, numbers with units.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "framework/menu/sys_tools.h"

namespace {

TEST(SysToolsText, WideLineToTextStopsAtTheLineEndTheInputEndAndTheOutput)
{
    // The result is 1 when the whole line fitted and -1 when it was cut or there was no room at
    // all.
    struct Case {
        const char* what;
        std::u16string_view line;
        // Includes the closing NUL: "abc" exactly fills 4, while "abcd" keeps only "abc" and gives
        // -1.
        size_t capacity;
        int32_t result;
        std::string text;
    };
    // Units are narrowed by dropping the high byte: 0x4E41 becomes 0x41, 'A', and 0x00B5 becomes
    // 0xB5.
    const Case cases[] = {
        {"up to CR LF", u"Hello\r\nWorld", 16, 1, "Hello"},
        {"a line without CR LF ends with the input", u"Trunc", 16, 1, "Trunc"},
        {"up to LF alone", u"a\nb", 16, 1, "a"},
        {"the low byte of each unit", u"\u4E41\u00B5", 16, 1, "A\xB5"},
        {"exactly filling the output", u"abc\r\n", 4, 1, "abc"},
        {"one too long keeps what fits", u"abcd\r\n", 4, -1, "abc"},
        {"an empty output", u"abc", 0, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One more than the largest capacity, 16, so out[c.capacity] exists for each row.
        std::array<char, 17> out;
        out.fill('#');
        EXPECT_EQ(SysTools::WideLineToText(c.line, std::span(out).first(c.capacity)), c.result);
        // With no capacity not even a NUL may be written, so out would not be a C string to read.
        if (c.capacity > 0) {
            EXPECT_EQ(std::string(out.data()), c.text);
        }
        // The '#' just past the span shows that neither text nor NUL went beyond it.
        EXPECT_EQ(out[c.capacity], '#');
    }
}

TEST(SysToolsText, FindWideTextGivesTheAddressAndTheLine)
{
    const std::u16string_view text = u"first\r\nsecond line\r\nthird second\r\n";
    WideTextHit hit;
    EXPECT_EQ(SysTools::FindWideText(text, 0, "second", hit), 0);
    EXPECT_EQ(hit.at, text.data() + 7);
    EXPECT_EQ(hit.line, 2);
    // Starting at 8 is one unit inside the first "second", so the next one is found: 7 + 13 units
    // of the first two lines + 6 of "third " = 26. The line still counts from the start of the
    // text.
    EXPECT_EQ(SysTools::FindWideText(text, 8, "second", hit), 0);
    EXPECT_EQ(hit.at, text.data() + 26);
    EXPECT_EQ(hit.line, 3);
    // An empty text matches right at the start index; beyond the end of the text even that is
    // refused, as the last check shows.
    EXPECT_EQ(SysTools::FindWideText(text, 3, "", hit), 0);
    EXPECT_EQ(hit.at, text.data() + 3);
    EXPECT_EQ(SysTools::FindWideText(text, 0, "fourth", hit), -1);
    EXPECT_EQ(SysTools::FindWideText(text, text.size() + 1, "", hit), -1);
}

TEST(SysToolsText, WideLineStartCountsLinesEndedByLf)
{
    const std::u16string_view text = u"one\r\ntwo\r\nthree";
    EXPECT_EQ(SysTools::WideLineStart(text, 1), text.data());
    // Each of the first two lines takes 3 letters and CR LF, so the next ones start at 5 and 10.
    EXPECT_EQ(SysTools::WideLineStart(text, 2), text.data() + 5);
    EXPECT_EQ(SysTools::WideLineStart(text, 3), text.data() + 10);
    EXPECT_EQ(SysTools::WideLineStart(text, 4), nullptr);
    EXPECT_EQ(SysTools::WideLineStart(text, 0), nullptr);
    EXPECT_EQ(SysTools::WideLineStart(std::u16string_view(u"one\n"), 2), nullptr);  // nothing after the last LF
}

TEST(SysToolsText, UnitTextsByKindAndPrefix)
{
    struct Case {
        int kind;
        int prefix;
        const char* text;
    };
    // The kind picks V, A, W, U or dB; the prefix runs from micro (0) over milli, none and kilo to
    // mega (4). The literal "\xB5" "dB" is split because 'd' and 'B' are hex digits and would join
    // the escape.
    const Case cases[] = {
        {0, 0, "\xB5V"}, {0, 1, "mV"}, {0, 2, "V"}, {1, 3, "kA"}, {2, 4, "MW"}, {3, 1, "mU"},
        {4, 0, "\xB5" "dB"}, {4, 2, "dB"}, {4, 4, "MdB"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SysTools::UnitText(c.kind, c.prefix), c.text) << c.kind << "/" << c.prefix;
    // Each pair has one value just outside 0..4.
    for (const auto& [kind, prefix] : {std::pair{5, 0}, {-1, 0}, {0, 5}, {0, -1}})
        EXPECT_EQ(SysTools::UnitText(kind, prefix), nullptr) << kind << "/" << prefix;
}

TEST(SysToolsText, SplitNumberUnitRefusesWhatDoesNotFit)
{
    struct Case {
        const char* text;
        int32_t result;
        std::string number;
        std::string unit;
    };
    // A missing number or unit gives an empty text and still 0, but a digit after a letter, as in
    // "m5" or "1k2", refuses the whole text.
    const Case cases[] = {
        {"10 mV", 0, "10", "mV"},
        {" -2.5 us ", 0, "-2.5", "us"},
        {"42", 0, "42", ""},
        {"V", 0, "", "V"},
        {"m5", -1, "", ""},
        {"1k2", -1, "", ""},
        {"1234567890123456789 V", 0, "1234567890123456789", "V"},   // 19 characters fit
        {"12345678901234567890 V", -1, "", ""},                      // 20 do not
        {"1 abcdefghi", 0, "1", "abcdefghi"},
        {"1 abcdefghij", -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The sizes include the NUL, so 19 characters of number and 9 of unit are the most that
        // fit.
        std::array<char, 20> number;
        std::array<char, 10> unit;
        // The fill shows that a refused text still leaves two terminated, empty strings.
        number.fill('#');
        unit.fill('#');
        EXPECT_EQ(SysTools::SplitNumberUnit(c.text, number, unit), c.result);
        EXPECT_EQ(std::string(number.data()), c.number);
        EXPECT_EQ(std::string(unit.data()), c.unit);
    }
    std::array<char, 20> number;
    std::array<char, 10> unit;
    EXPECT_EQ(SysTools::SplitNumberUnit(nullptr, number, unit), -1);
}

}  // namespace
