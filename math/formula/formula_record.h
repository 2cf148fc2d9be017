#pragma once
// A user formula as the Math page's settings block stores it: 324 bytes, little-endian, the
// same on every host. The formula engine fills the fields; the page keeps the bytes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/le_bytes.h"

inline constexpr size_t kFormulaRecordBytes = 324;
inline constexpr size_t kFormulaMaxTokens = 60;
inline constexpr size_t kFormulaTextBytes = 60;
inline constexpr uint8_t kFormulaKeyCount = 48;
// The last byte of a token area always stays the end mark.
inline constexpr size_t kFormulaTokenRoom = kFormulaMaxTokens - 1;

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

// Whether loaded bytes can stand as a record: a token stream of at most 59 tokens ended and
// filled by 255, both texts ended within their room and a key of the keyboard. The converted
// stream is rebuilt from the tokens when the formula is applied, so it is not read.
bool IsLoadableFormulaRecord(std::span<const uint8_t, kFormulaRecordBytes> bytes);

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

// Field access of a record held as its stored bytes.
namespace formula_rec {
inline std::span<uint8_t, kFormulaMaxTokens> Tokens(FormulaRecordBytes& r)
{
    return std::span<uint8_t, kFormulaMaxTokens>(r.data() + formula_field::kTokens, kFormulaMaxTokens);
}
inline std::span<const uint8_t, kFormulaMaxTokens> Tokens(const FormulaRecordBytes& r)
{
    return std::span<const uint8_t, kFormulaMaxTokens>(r.data() + formula_field::kTokens, kFormulaMaxTokens);
}
inline std::span<uint8_t, kFormulaMaxTokens> Converted(FormulaRecordBytes& r)
{
    return std::span<uint8_t, kFormulaMaxTokens>(r.data() + formula_field::kConvertedTokens, kFormulaMaxTokens);
}
inline std::span<const uint8_t, kFormulaMaxTokens> Converted(const FormulaRecordBytes& r)
{
    return std::span<const uint8_t, kFormulaMaxTokens>(r.data() + formula_field::kConvertedTokens,
                                                       kFormulaMaxTokens);
}
// A NUL-ended text field (edit or shown text); the last byte is never part of the text.
inline std::string_view Text(const FormulaRecordBytes& r, size_t field)
{
    const char* begin = reinterpret_cast<const char*>(r.data() + field);
    size_t n = 0;
    while (n + 1 < kFormulaTextBytes && begin[n] != '\0')
        ++n;
    return std::string_view(begin, n);
}
// Writes `text`, cut to the field's room, and NUL-fills the rest.
inline void SetText(FormulaRecordBytes& r, size_t field, std::string_view text)
{
    const size_t n = std::min(text.size(), kFormulaTextBytes - 1);
    for (size_t i = 0; i < kFormulaTextBytes; ++i)
        r[field + i] = i < n ? static_cast<uint8_t>(text[i]) : 0;
}
inline uint64_t KeyMask(const FormulaRecordBytes& r) { return LoadLe<uint64_t>(r, formula_field::kKeyMask); }
inline void SetKeyMask(FormulaRecordBytes& r, uint64_t mask) { StoreLe<uint64_t>(r, formula_field::kKeyMask, mask); }
inline uint16_t SourceMask(const FormulaRecordBytes& r) { return LoadLe<uint16_t>(r, formula_field::kSourceMask); }
inline void SetSourceMask(FormulaRecordBytes& r, uint16_t mask)
{
    StoreLe<uint16_t>(r, formula_field::kSourceMask, mask);
}
}  // namespace formula_rec
