#pragma once
// The number readers of the math commands: frequencies, a decimal number and the unit text
// after it ("5M", "500k", "1.5kHz"), and the marker threshold with its unit ("-3V", "20dB").

#include <array>
#include <optional>
#include <string_view>

inline constexpr size_t kNumberSuffixTextMax = 20;
inline constexpr size_t kNumberSuffixChars = 5;

struct NumberWithSuffix {
    float value = 0;
    std::array<char, kNumberSuffixChars + 1> suffix{};  // the first characters after the number
};

// An optional leading '-', digits with at most one '.'; further '-' signs are skipped and the
// first other character starts the suffix. Nothing for a second '.', no digit, or a text longer
// than kNumberSuffixTextMax.
std::optional<NumberWithSuffix> ParseNumberSuffix(std::string_view text);

// A frequency in hertz: the number times 1e3, 1e6 or 1e9 for a suffix starting with an upper-
// case 'K', 'M' or 'G'; any other suffix (also "Hz", "k" and "m") leaves it as it is.
std::optional<double> ParseFrequency(std::string_view text);

// The marker threshold: a number and then exactly "dB" (decibels) or "V" (volts, within
// 0..voltReach). Decibels are kept within -60..100. Nothing for another unit or a number that
// is not finite.
std::optional<double> ParseThresholdLevel(std::string_view text, bool decibels, double voltReach);
