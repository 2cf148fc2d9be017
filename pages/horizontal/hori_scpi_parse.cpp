/*
 * Turns the text of a horizontal command into numbers the setters can use: a time in seconds, an
 * index into the time/div table or a bounded step count. The functions share no state; a setter
 * calls ParseSeconds first and passes the result, or a quotient of it, to one of the other two.
 */
#include "pages/horizontal/hori_scpi_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/state/time_base_table.h"

namespace {

constexpr size_t kLongestNumberText = 64;
constexpr size_t kSelectableSteps = 40;

}  // namespace

std::optional<double> ParseSeconds(std::string_view text)
{
    if (text.size() > kLongestNumberText)
        return std::nullopt;
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    const char* begin = text.data() + first;
    const char* end = text.data() + text.size();
    double value = 0;
    // from_chars neither skips blanks nor takes a leading "+", hence the search above; "+5" gives
    // nothing.
    const std::from_chars_result parsed = std::from_chars(begin, end, value);
    if (parsed.ec != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    const std::string_view unit(parsed.ptr, static_cast<size_t>(end - parsed.ptr));
    if (!unit.empty()) {
        if (unit.front() == 'm')
            value /= 1e3;
        else if (unit.front() == 'u')
            value /= 1e6;
        else if (unit.front() == 'n')
            value /= 1e9;
    }
    return value;
}

std::optional<int> TimebaseStepOf(double seconds)
{
    // The test reads entry i + 1, so the table needs at least 41 entries.
    for (size_t i = 0; i < kSelectableSteps; ++i)
        if (kTimePerDivSeconds[i] <= seconds && seconds < kTimePerDivSeconds[i + 1])
            return static_cast<int>(i);
    return std::nullopt;
}

int ClampedWindowSteps(double steps)
{
    // NaN would pass through clamp unchanged, and converting it to int is undefined.
    if (!std::isfinite(steps))
        return 0;
    constexpr double kLow = std::numeric_limits<int16_t>::min();
    constexpr double kHigh = std::numeric_limits<int16_t>::max();
    return static_cast<int>(std::trunc(std::clamp(steps, kLow, kHigh)));
}
