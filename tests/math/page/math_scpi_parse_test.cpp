// The frequency reader of the math commands.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "math/page/math_scpi_parse.h"

namespace {

// Feeds texts to the frequency parser, which scales a number by the first letter of its suffix and
// gives no value for text it cannot read, and to the reader beneath it that splits number and
// suffix.
TEST(MathScpiParse, NumbersWithTheirSuffixes)
{
    struct Case {
        const char* text;
        std::optional<double> hertz;
    };
    // Case matters: "K" is a thousand while "k" scales nothing. A minus after the first digit is
    // skipped, so "1-0" reads as 10. Twenty-one digits are too many.
    const Case cases[] = {
        {"5M", 5e6},        {"500K", 5e5},     {"500k", 500.0},   {"1G", 1e9},         {"1.5kHz", 1.5},
        {"1.5KHz", 1500.0}, {"-5", -5.0},      {"1-0", 10.0},     {"2.5", 2.5},        {".5M", 5e5},
        {"1..5M", std::nullopt}, {"M", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
        {"nan", std::nullopt},   {"inf", std::nullopt}, {"123456789012345678901", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> hertz = ParseFrequency(c.text);
        // Stops here on a mismatch, before either value is read.
        ASSERT_EQ(hertz.has_value(), c.hertz.has_value()) << c.text;
        if (hertz) {
            EXPECT_FLOAT_EQ(static_cast<float>(*hertz), static_cast<float>(*c.hertz)) << c.text;
        }
    }
}

TEST(MathScpiParse, TheSuffixKeepsItsFirstFiveCharacters)
{
    const std::optional<NumberWithSuffix> parsed = ParseNumberSuffix("12MegaHertz");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(std::string(parsed->suffix.data()), "MegaH");
    EXPECT_FLOAT_EQ(parsed->value, 12.0F);
}

}  // namespace
