/*
 * Reads trigger times and edge counts from command text, rounds times down to whole steps and
 * works out how a new lower or upper time changes the pair of limits. A time is measured by
 * DecimalLength, converted by strtod and scaled by its unit; TrigScpiSetLimitTime then puts the
 * seconds on the step grid with QuantiseTime and moves the other limit only when the two would end
 * up too close. No state is kept here: current limits and range come in as arguments, and the
 * result's flags tell whether the edit was accepted and whether the limits changed.
 */
#include "trigger/page/trigger_scpi_limits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "trigger/page/trigger_items.h"

namespace {

constexpr double kNs = 1e-9;
constexpr double kMaxCount = 4294967295.0;
constexpr size_t kMaxNumberChars = 64;
constexpr size_t kMaxCountDigits = 9;
constexpr int kMaxEdgeCount = 65535;

// The cast is needed because std::isdigit is undefined for negative values, which a plain char
// above 0x7F can be.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

size_t SkipDigits(std::string_view text, size_t at)
{
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    return at;
}

// The length of the decimal number at the start of `text`; 0 when there is none.
size_t DecimalLength(std::string_view text)
{
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const size_t intStart = at;
    at = SkipDigits(text, at);
    size_t digits = at - intStart;
    if (at < text.size() && text[at] == '.') {
        const size_t fracStart = at + 1;
        const size_t fracEnd = SkipDigits(text, fracStart);
        digits += fracEnd - fracStart;
        at = fracEnd;
    }
    if (digits == 0)
        return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        size_t exp = at + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-'))
            ++exp;
        const size_t expEnd = SkipDigits(text, exp);
        // An exponent counts only with at least one digit, so "3e" has length 1 and the "e" is
        // left over as unit text.
        if (expEnd > exp)
            at = expEnd;
    }
    return at;
}

double UnitScale(std::string_view rest)
{
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    if (rest == "ns")
        return kNs;
    if (rest == "us")
        return 1e-6;
    if (rest == "ms")
        return 1e-3;
    // Any other rest, such as "s", "NS" or "ns" with a blank after it, leaves the number in
    // seconds.
    return 1.0;
}

}  // namespace

double ReadTriggerSeconds(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    const size_t length = DecimalLength(text);
    if (length == 0 || length > kMaxNumberChars)
        return 0.0;
    const std::string number(text.substr(0, length));
    // A validated decimal: strtod can only overflow to infinity, which the quantiser limits.
    return std::strtod(number.c_str(), nullptr) * UnitScale(text.substr(length));
}

double QuantiseTime(double seconds, double step, bool adjusted)
{
    // The extra 0.001 step keeps a quotient such as 2.9999999, left by floating-point division,
    // from being truncated to 2 steps.
    const double count = seconds / step + (adjusted ? 0.001 : 0.0);
    // Written as a negation so that NaN also ends here and gives 0.
    if (!(count > 0.0))
        return 0.0;
    return std::min(std::trunc(count), kMaxCount) * step;
}

TimeLimits ScpiLimitRange(int type)
{
    switch (type) {
    case trigger_type::kPulse:
        return {2 * kNs, 4.0, 1 * kNs};
    case trigger_type::kSlope:
        return {8 * kNs, 1.0, 4 * kNs};
    case trigger_type::kRunt:
    case trigger_type::kDelay:
    case trigger_type::kDuration:
        return {8 * kNs, 10.0, 4 * kNs};
    default:
        return {4 * kNs, 10.0, 4 * kNs};
    }
}

LimitEdit TrigScpiSetLimitTime(WhenLimits current, int whenSel, uint8_t select, double t, const TimeLimits& range)
{
    const double s = range.step;
    const double m = range.minimum;
    const double maximum = range.maximum;
    if ((whenSel == 0 && select == kLimitUpper) || (whenSel == 1 && select == kLimitLower))
        return {false, false, current};
    const bool lowerEdit = (whenSel == 0) || (whenSel >= 2 && select == kLimitLower);
    const bool upperEdit = (whenSel == 1) || (whenSel >= 2 && select == kLimitUpper);
    // With both limits in use, a select byte that names neither is accepted but changes nothing.
    // With whenSel 0 or 1 the same byte edits the one limit in use.
    if (!lowerEdit && !upperEdit)
        return {true, false, current};
    const double v = QuantiseTime(t, s, true);
    const double lo = std::max(current.lower, m);
    const double up = std::min(current.upper, maximum);
    WhenLimits next = current;
    // With a 4 ns step, a minimum of 8 ns and limits 8 and 40 ns, a new lower of 30 ns becomes 28
    // ns and the upper stays. A new lower of 50 ns becomes 48 ns and pushes the upper to 52 ns.
    if (lowerEdit) {
        if (up > v + s)
            next.lower = std::max(v, m);
        else if (v + s >= maximum)
            next = {maximum - s, maximum};
        else
            next = {v, v + s};
    } else {
        if (lo < v - s)
            next.upper = std::min(v, maximum);
        else if (m >= v - s)
            next = {m, m + s};
        else
            next = {v - s, v};
    }
    return {true, true, next};
}

bool QueryAnswersUpper(int whenSel, uint8_t select)
{
    if (whenSel == 0)
        return false;
    if (whenSel == 1)
        return true;
    return select == kLimitUpper;
}

int ReadEdgeCount(std::string_view text)
{
    // Nine digits at most reach 999999999, which fits an int. A text starting with a sign or blank
    // has no digits, and its count of 0 is raised to 1.
    const size_t digits = std::min(SkipDigits(text, 0), kMaxCountDigits);
    int count = 0;
    for (size_t i = 0; i < digits; ++i)
        count = count * 10 + (text[i] - '0');
    return std::clamp(count, 1, kMaxEdgeCount);
}
