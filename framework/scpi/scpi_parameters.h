#pragma once
// Readers of the parameter texts of the SYSTEM commands. Client text never reaches a
// conversion that could overflow: what a reader cannot represent it refuses or limits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A finite number with an optional multiplier letter after it: "k" x 1000, "m" x 0.001,
// "u" x 0.000001; any other text after the number multiplies by 1. Nothing for a text
// without a number, a non-finite one or one beyond the range of a double.
std::optional<double> ParseScaledNumber(std::string_view text);

// A decimal integer after optional blanks and sign, limited to the range of int32_t; what
// follows the digits is ignored. Nothing without digits.
std::optional<int32_t> ParseScpiInteger(std::string_view text);

// Every consumer of a count of codes limits it far inside this.
inline constexpr double kCodeLimit = 32767.0;

// A count of codes from a finite value, limited to +-kCodeLimit before the conversion.
int32_t ClampedCode(double value);

inline constexpr size_t kSerialParameterLimit = 49;
inline constexpr size_t kSerialNumberChars = 29;

// The serial number between the first two double quotes, blanks removed. Nothing for a text
// longer than 49 characters, without a quote pair, with a non-printable character in the
// serial or with more than 29 characters left.
std::optional<std::string> ParseSerialNumberText(std::string_view text);
