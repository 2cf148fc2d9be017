/*
 * Turns a command's parameter text into a number or a keyword's value, or into nothing when it
 * holds none. The number readers share NumberStart and then std::from_chars, which needs no ending
 * NUL and ignores the locale. The keyword readers search the rows through scpi and return the
 * found row's value instead of its index.
 */
#include "framework/scpi/scpi_parameters.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "framework/scpi/scpi.h"

namespace {

std::string_view SkipBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

double MultiplierOf(std::string_view unit)
{
    if (unit.empty())
        return 1.0;
    // Only the first letter counts, and its case matters: "kHz" gives 1000, "mV" 0.001 and "V" 1.
    switch (unit.front()) {
    case 'k':
        return 1e3;
    case 'm':
        return 1e-3;
    case 'u':
        return 1e-6;
    default:
        return 1.0;
    }
}

// The text from the number's first character: blanks skipped, a plus sign dropped (the
// readers take only a minus).
std::string_view NumberStart(std::string_view text)
{
    text = SkipBlanks(text);
    // The plus stays in "+-5", so the conversion refuses the text instead of reading -5.
    if (text.starts_with('+') && !text.substr(1).starts_with('-'))
        text.remove_prefix(1);
    return text;
}

}  // namespace

std::optional<double> ParseScaledNumber(std::string_view text)
{
    text = NumberStart(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan" as numbers, hence the second test.
    if (error != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    const std::string_view unit = SkipBlanks(text.substr(static_cast<size_t>(end - text.data())));
    // For "2.5 mV" the number ends at the blank, the unit is "mV" and the result is 0.0025.
    const double scaled = value * MultiplierOf(unit);
    // A finite number can still overflow here, as "1e308k" does.
    if (!std::isfinite(scaled))
        return std::nullopt;
    return scaled;
}

std::optional<double> ParseLeadingNumber(std::string_view text)
{
    text = NumberStart(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int32_t> ParseScpiInteger(std::string_view text)
{
    text = NumberStart(text);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range implies that digits were read, so the text has a first character. "3000000000"
    // gives 2147483647 and "-3000000000" gives -2147483648.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    if (error != std::errc{})
        return std::nullopt;
    return value;
}

std::optional<int16_t> FindKeywordValue(const ScpiKeywordRow* rows, const char* text)
{
    const int row = scpi::FindKeyword(rows, text);
    // Nothing is kept apart from a row whose value is 0, such as "OFF".
    return row < 0 ? std::nullopt : std::optional(rows[row].value);
}

std::optional<int16_t> FindKeywordValueNoDigit(const ScpiKeywordRow* rows, const char* text)
{
    const int row = scpi::FindKeywordNoDigit(rows, text);
    return row < 0 ? std::nullopt : std::optional(rows[row].value);
}
