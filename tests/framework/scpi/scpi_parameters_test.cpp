/*
 * Checks the readers that turn parameter text into a number, a whole number or a switch value.
 * Text that can't be read gives an empty optional, so a caller can tell it from a real zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "framework/scpi/scpi_parameters.h"

namespace {

TEST(ScpiParameters, ScaledNumbersRefuseWhatIsNotAFiniteNumber)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // A scale letter multiplies and a unit after it is ignored: "2 mV" gives 0.002. The range is
    // checked after scaling too, since 1e308 fits a double but 1e308k does not. Values are
    // compared exactly, not within a tolerance.
    const Case cases[] = {
        {"0.5", 0.5},       {"500m", 0.5},   {"2k", 2000.0},      {"3u", 3e-6},     {"1e300", 1e300},
        {" -1.5", -1.5},    {"+2", 2.0},     {"0.5V", 0.5},       {"2 mV", 0.002},  {"-0", 0.0},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-inf", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt}, {"1e400", std::nullopt}, {"1e308k", std::nullopt}, {"--1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScaledNumber(c.text), c.value) << c.text;
}

TEST(ScpiParameters, IntegersSaturateInsteadOfOverflowing)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Reading stops at the first character that is not a digit, so "12abc" gives 12. A sign needs
    // a digit right after it. 99999999999 is above 2147483647 and is clamped to it.
    const Case cases[] = {
        {"150", 150},          {"-150", -150},        {"  42", 42},           {"+7", 7},
        {"12abc", 12},         {"99999999999", kMax}, {"-99999999999", kMin}, {"abc", std::nullopt},
        {"", std::nullopt},    {"-", std::nullopt},   {"+-3", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseScpiInteger(c.text), c.value) << c.text;
}

TEST(ScpiParameters, OnOffSwitch)
{
    struct Case {
        const char* text;
        std::optional<int16_t> value;
    };
    const Case cases[] = {
        {"ON", 1}, {"on", 1}, {"OFF", 0}, {"1", 1}, {"0", 0}, {"2", std::nullopt}, {"", std::nullopt}, {nullptr, std::nullopt},
    };
    // A null pointer can't be streamed as text, so the failure message replaces it.
    for (const Case& c : cases)
        EXPECT_EQ(FindKeywordValue(kScpiOnOffKeywords, c.text), c.value) << (c.text ? c.text : "(null)");
}

}  // namespace
