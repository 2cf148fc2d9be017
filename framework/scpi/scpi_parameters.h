#pragma once
// Readers of command parameters that every page's handlers share. Client text never reaches
// a conversion that could overflow: what a reader cannot represent it refuses or limits.

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/scpi/scpi_match.h"

// A finite number with an optional multiplier letter after it: "k" x 1000, "m" x 0.001,
// "u" x 0.000001; any other text after the number multiplies by 1. Nothing for a text
// without a number, a non-finite one or one beyond the range of a double.
std::optional<double> ParseScaledNumber(std::string_view text);

// A finite number at the start after optional blanks; whatever follows is ignored. Nothing
// for a text without a number, a non-finite one or one beyond the range of a double.
std::optional<double> ParseLeadingNumber(std::string_view text);

// A decimal integer after optional blanks and sign, limited to the range of int32_t; what
// follows the digits is ignored. Nothing without digits.
std::optional<int32_t> ParseScpiInteger(std::string_view text);

// A switch parameter: 1 on, 0 off.
inline constexpr ScpiKeywordRow kScpiOnOffKeywords[] = {
    {"OFF", 0}, {"ON", 1}, {"0", 0}, {"1", 1}, {"", 0},
};

// The value of the first row that `text` names; nothing for none or a null text.
std::optional<int16_t> FindKeywordValue(const ScpiKeywordRow* rows, const char* text);
// The same for keywords that are numbers: a shortened text never ends in a digit, so "12" does
// not name "128".
std::optional<int16_t> FindKeywordValueNoDigit(const ScpiKeywordRow* rows, const char* text);
