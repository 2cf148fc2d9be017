/*
 * Maps a one-byte token code to its text and its class, with the code itself as table index and as
 * position in the class ranges.
 */
#include "math/formula/formula_tokens.h"

const std::array<std::array<char, kFormulaTokenTextBytes>, formula_token::kCount> FormulaTokenText{{
    {"CH1"}, {"CH2"}, {"log"},  {"exp"},  {"sin"},  {"cos"},  {"tan"},  {"sqrt"}, {"sinc"}, {"ln"},
    {"floor"}, {"abs"}, {"acos"}, {"asin"}, {"atan"}, {"sinh"}, {"tanh"}, {"ceil"}, {"cosh"}, {"fabs"},
    {"+"},   {"-"},   {"*"},    {"/"},    {"^"},    {"("},    {")"},    {">"},    {"<"},    {">="},
    {"<="},  {"=="},  {"!="},   {"&&"},   {"||"},   {"0"},    {"1"},    {"2"},    {"3"},    {"4"},
    {"5"},   {"6"},   {"7"},    {"8"},    {"9"},    {"."},    {"+"},    {"-"},
}};

// The tests climb the code range, so each gives only an upper bound and their order matters: 24
// passes the first two and stops at kArithmetic. Codes 46 and 47 read "+" and "-" like 20 and 21,
// but class as kSign.
FormulaClass ClassifyToken(uint8_t code)
{
    namespace t = formula_token;
    if (code <= t::kCh2)
        return FormulaClass::kSource;
    if (code < t::kPlus)
        return FormulaClass::kFunction;
    if (code < t::kOpen)
        return FormulaClass::kArithmetic;
    if (code <= t::kClose)
        return FormulaClass::kParenthesis;
    if (code < t::kZero)
        return FormulaClass::kComparison;
    if (code < t::kPoint)
        return FormulaClass::kDigit;
    if (code == t::kPoint)
        return FormulaClass::kPoint;
    if (code < t::kCount)
        return FormulaClass::kSign;
    return FormulaClass::kNone;
}

std::string_view TokenText(uint8_t code)
{
    if (code >= formula_token::kCount)
        return {};
    // The view stops at the first NUL of the padded entry.
    return std::string_view(FormulaTokenText[code].data());
}
