/*
 * Turns the text of a command parameter into numbers, answering nothing instead of guessing when
 * the text does not fit. ParseFrequency builds on ParseNumberSuffix and looks only at the first
 * suffix character, while ParseThresholdLevel reads with strtod and insists on the exact unit.
 * None of them keeps state between calls.
 */
#include "math/page/math_scpi_parse.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

std::optional<NumberWithSuffix> ParseNumberSuffix(std::string_view text)
{
    if (text.size() > kNumberSuffixTextMax)
        return std::nullopt;
    std::string number;
    size_t at = 0;
    if (at < text.size() && text[at] == '-')
        number += text[at++];
    bool digits = false;
    bool point = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c >= '0' && c <= '9') {
            digits = true;
            number += c;
        } else if (c == '.') {
            if (point)
                return std::nullopt;
            point = true;
            number += c;
        } else if (c != '-') {
            // Skipping later signs means "1-2" reads as 12, and "--5" as -5.
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    NumberWithSuffix result;
    result.value = std::strtof(number.c_str(), nullptr);
    // At most five characters are copied into the six zeroed ones, so the suffix stays terminated
    // even when the text goes on.
    for (size_t i = 0; i < kNumberSuffixChars && at + i < text.size(); ++i)
        result.suffix[i] = text[at + i];
    return result;
}

std::optional<double> ParseFrequency(std::string_view text)
{
    const std::optional<NumberWithSuffix> parsed = ParseNumberSuffix(text);
    if (!parsed)
        return std::nullopt;
    double value = parsed->value;
    switch (parsed->suffix[0]) {
    case 'K':
        value *= 1e3;
        break;
    case 'M':
        value *= 1e6;
        break;
    case 'G':
        value *= 1e9;
        break;
    default:
        break;
    }
    return value;
}

std::optional<double> ParseThresholdLevel(std::string_view text, bool decibels, double voltReach)
{
    constexpr double kMinDecibels = -60.0;
    constexpr double kMaxDecibels = 100.0;
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string owned(text);
    char* end = nullptr;
    const double level = std::strtod(owned.c_str(), &end);
    if (end == owned.c_str() || !std::isfinite(level))
        return std::nullopt;
    // The rest is compared whole, so "3 V" with a space, or "3Vx", is refused.
    const std::string_view unit = std::string_view(owned).substr(static_cast<size_t>(end - owned.c_str()));
    if (unit != (decibels ? "dB" : "V"))
        return std::nullopt;
    if (decibels)
        return std::clamp(level, kMinDecibels, kMaxDecibels);
    // The outer max comes last, so a negative voltReach gives 0; std::clamp would be undefined
    // with its limits crossed.
    return std::max(std::min(level, voltReach), 0.0);
}
