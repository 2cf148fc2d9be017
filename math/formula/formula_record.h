#pragma once
// A user formula as the Math page's settings block stores it: 324 bytes, little-endian, the
// same on every host. The formula engine fills the fields; the page keeps the bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr size_t kFormulaRecordBytes = 324;
inline constexpr size_t kFormulaMaxTokens = 60;
inline constexpr size_t kFormulaTextBytes = 60;
inline constexpr uint8_t kFormulaKeyCount = 48;

namespace formula_field {
inline constexpr size_t kSelectedKey = 0;
inline constexpr size_t kTokenCount = 1;
inline constexpr size_t kTokens = 2;
inline constexpr size_t kFresh = 62;
inline constexpr size_t kConvertedCount = 63;
inline constexpr size_t kConvertedTokens = 64;
inline constexpr size_t kEditText = 124;
inline constexpr size_t kShownText = 184;
inline constexpr size_t kApplied = 244;
inline constexpr size_t kKeyMask = 248;     // u64
inline constexpr size_t kSourceMask = 256;  // u16
inline constexpr size_t kLogicFlag = 258;
inline constexpr size_t kEnd = 259;  // the rest is written 0 and ignored on load
}  // namespace formula_field

static_assert(formula_field::kTokens + kFormulaMaxTokens == formula_field::kFresh);
static_assert(formula_field::kConvertedTokens + kFormulaMaxTokens == formula_field::kEditText);
static_assert(formula_field::kEditText + kFormulaTextBytes == formula_field::kShownText);
static_assert(formula_field::kShownText + kFormulaTextBytes == formula_field::kApplied);
static_assert(formula_field::kKeyMask % 8 == 0 && formula_field::kKeyMask + 8 == formula_field::kSourceMask);
static_assert(formula_field::kSourceMask + 2 == formula_field::kLogicFlag);
static_assert(formula_field::kEnd <= kFormulaRecordBytes);

using FormulaRecordBytes = std::array<uint8_t, kFormulaRecordBytes>;

// Whether loaded bytes can stand as a record: counts within the token room and a key of the
// keyboard. The bytes past the fields are not read.
inline bool IsLoadableFormulaRecord(std::span<const uint8_t, kFormulaRecordBytes> bytes)
{
    return bytes[formula_field::kTokenCount] <= kFormulaMaxTokens &&
           bytes[formula_field::kConvertedCount] <= kFormulaMaxTokens &&
           bytes[formula_field::kSelectedKey] <= kFormulaKeyCount;
}

// A loaded record with its unused bytes cleared, as a save writes them.
inline FormulaRecordBytes LoadedFormulaRecord(std::span<const uint8_t, kFormulaRecordBytes> bytes)
{
    FormulaRecordBytes record{};
    for (size_t i = 0; i < formula_field::kEnd; ++i)
        record[i] = bytes[i];
    for (size_t i = formula_field::kApplied + 1; i < formula_field::kKeyMask; ++i)
        record[i] = 0;
    return record;
}

inline bool FormulaIsLogic(const FormulaRecordBytes& record) { return record[formula_field::kLogicFlag] != 0; }
