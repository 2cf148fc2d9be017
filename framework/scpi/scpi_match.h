#pragma once
// The SCPI keyword matcher. In a pattern, upper-case letters are the short form that must be
// given, lower-case letters may be left out as a whole, '#' stands for a numeric suffix and
// a trailing '?' marks a query.

#include <cstdint>
#include <string_view>

// A handler's table of parameter keywords; a row with an empty text ends it.
struct ScpiKeywordRow {
    char text[152];
    int16_t value;
};

// 1 when `input` names `pattern`, else -1. A keyword of the pattern's full length matches in
// any case ('#' takes any character); a shorter one must give the upper-case short form. An
// omitted numeric suffix means 1: it stands for '#' or a literal 1, never another digit.
int MatchScpiKeyword(std::string_view pattern, std::string_view input);

// The same, except that a shorter input must not end in a digit, so "2" does not name "20M".
int MatchScpiKeywordNoDigit(std::string_view pattern, std::string_view input);
