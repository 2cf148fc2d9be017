/*
 * Decides whether a client's keyword names a pattern, and finds the first table row that it names.
 * Length picks the rule: equal lengths are compared ignoring case, a shorter input goes through
 * the short-form walk and a longer one is refused. The table searches share one loop that takes
 * the matcher as an argument.
 */
#include "framework/scpi/scpi_match.h"

#include <cctype>

#include "framework/scpi/scpi.h"

namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The pattern character at `at`, or NUL past its end (patterns are NUL-ended C texts).
char At(std::string_view pattern, size_t at) { return at < pattern.size() ? pattern[at] : '\0'; }

// The rest of a long form is left out as a whole.
size_t SkipLowerCase(std::string_view pattern, size_t at)
{
    while (IsLower(At(pattern, at)))
        ++at;
    return at;
}

bool EqualIgnoringCase(std::string_view pattern, std::string_view input)
{
    // Indexes the pattern by the input's length, so the caller must have checked that the pattern
    // is at least as long.
    for (size_t i = 0; i < input.size(); ++i) {
        if (pattern[i] == '#')
            continue;
        if (std::tolower(static_cast<unsigned char>(pattern[i])) != std::tolower(static_cast<unsigned char>(input[i])))
            return false;
    }
    return true;
}

int MatchShortForm(std::string_view pattern, std::string_view input)
{
    size_t p = 0;
    for (const char c : input) {
        if (IsDigit(c) || c == '?') {
            // Lower-case letters are skipped only ahead of a digit or '?'. For "CHAN2" against
            // "CHANnel#", the 2 jumps over "nel" and meets '#'.
            p = SkipLowerCase(pattern, p);
            const char wanted = At(pattern, p);
            if (!(wanted == c || (IsDigit(c) && wanted == '#')))
                return -1;
        } else if (c != At(pattern, p)) {
            // Upper-case letters and everything else must be equal as written.
            return -1;
        }
        ++p;
    }
    const char next = At(pattern, p);
    // An input that stops before the short form is complete fails: "CHA" against "CHANnel#" leaves
    // 'N'.
    if (IsUpper(next) || next == '?')
        return -1;
    // A client that leaves a channel number out means channel 1.
    if (!IsDigit(input.back())) {
        // "SOUR" against "SOURce2" skips "ce", finds 2 and is refused; "SOURce1" would be
        // accepted.
        const char suffix = At(pattern, SkipLowerCase(pattern, p));
        if (IsDigit(suffix) && suffix != '1')
            return -1;
    }
    return 1;
}

int FindRow(const ScpiKeywordRow* rows, const char* text, int (*match)(std::string_view, std::string_view))
{
    if (!rows || !text || text[0] == '\0')
        return -1;
    // The first match wins, so row order matters where a text could name several rows. The result
    // is the row's index, not its value.
    for (int row = 0; rows[row].text[0] != '\0'; ++row)
        if (match(rows[row].text, text) == 1)
            return row;
    return -1;
}

}  // namespace

int MatchScpiKeyword(std::string_view pattern, std::string_view input)
{
    if (input.empty() || pattern.empty() || input.size() > pattern.size())
        return -1;
    if (input.size() == pattern.size())
        return EqualIgnoringCase(pattern, input) ? 1 : -1;
    return MatchShortForm(pattern, input);
}

int MatchScpiKeywordNoDigit(std::string_view pattern, std::string_view input)
{
    // Without this, "2" would pass for "20M": the walk stops at '0', which is neither upper case
    // nor '?', and an input ending in a digit skips the suffix check.
    if (!input.empty() && input.size() < pattern.size() && IsDigit(input.back()))
        return -1;
    return MatchScpiKeyword(pattern, input);
}

int scpi::Match(const char* pattern, const char* input)
{
    if (!pattern || !input)
        return -1;
    return MatchScpiKeyword(pattern, input);
}

int scpi::FindKeyword(const ScpiKeywordRow* rows, const char* text) { return FindRow(rows, text, MatchScpiKeyword); }

int scpi::FindKeywordNoDigit(const ScpiKeywordRow* rows, const char* text)
{
    return FindRow(rows, text, MatchScpiKeywordNoDigit);
}
