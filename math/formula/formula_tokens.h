#pragma once
// The 48 one-byte formula tokens: their texts and classes. A stream of them ends with 255 and
// the bytes after the end hold 255.

#include <array>
#include <cstdint>
#include <string_view>

namespace formula_token {
inline constexpr uint8_t kCh1 = 0;
inline constexpr uint8_t kCh2 = 1;
inline constexpr uint8_t kLog = 2;
inline constexpr uint8_t kSin = 4;
inline constexpr uint8_t kSqrt = 7;
inline constexpr uint8_t kSinc = 8;
inline constexpr uint8_t kFloor = 10;
inline constexpr uint8_t kAbs = 11;
inline constexpr uint8_t kCeil = 17;
inline constexpr uint8_t kFabs = 19;
inline constexpr uint8_t kPlus = 20;
inline constexpr uint8_t kMinus = 21;
inline constexpr uint8_t kTimes = 22;
inline constexpr uint8_t kDivide = 23;
inline constexpr uint8_t kPower = 24;
inline constexpr uint8_t kOpen = 25;
inline constexpr uint8_t kClose = 26;
inline constexpr uint8_t kGreater = 27;
inline constexpr uint8_t kLess = 28;
inline constexpr uint8_t kGreaterEqual = 29;
inline constexpr uint8_t kLessEqual = 30;
inline constexpr uint8_t kEqual = 31;
inline constexpr uint8_t kNotEqual = 32;
inline constexpr uint8_t kAnd = 33;
inline constexpr uint8_t kOr = 34;
inline constexpr uint8_t kZero = 35;
inline constexpr uint8_t kPoint = 45;
inline constexpr uint8_t kSignPlus = 46;
inline constexpr uint8_t kSignMinus = 47;
inline constexpr uint8_t kCount = 48;
inline constexpr uint8_t kEnd = 255;
}  // namespace formula_token

enum class FormulaClass : int8_t {
    kNone = -1,
    kSource = 0,
    kFunction = 1,
    kDigit = 2,
    kPoint = 3,
    kArithmetic = 4,
    kParenthesis = 5,
    kComparison = 6,
    kSign = 7,
};

inline constexpr size_t kFormulaTokenTextBytes = 10;

// NUL-padded texts, indexed by token code.
extern const std::array<std::array<char, kFormulaTokenTextBytes>, formula_token::kCount> FormulaTokenText;

FormulaClass ClassifyToken(uint8_t code);
// The text of a token; empty for a code past the table.
std::string_view TokenText(uint8_t code);
