#pragma once
// Editing a formula record: the keys the keyboard allows next, entering and taking back a key,
// and reading a formula given as text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "math/formula/formula_record.h"

// The editor's limits on the edit text: characters, and pixels in the panel's font.
inline constexpr size_t kFormulaMaxChars = 54;
inline constexpr int kFormulaMaxWidth = 312;

// The record Clear leaves: no token, empty texts, the keys of an empty formula, fresh.
FormulaRecordBytes EmptyFormulaRecord();

// The allowed-key mask after the record's last token.
uint64_t FormulaKeyMask(const FormulaRecordBytes& record);
void UpdateFormulaKeyMask(FormulaRecordBytes& record);

// The first allowed key at or after `from`, wrapping over 0..47; `from` when none is allowed.
uint8_t FirstAllowedKey(uint64_t mask, uint8_t from);
// The key `steps` allowed keys away from `from` (negative: back), wrapping over 0..47.
uint8_t StepAllowedKey(uint64_t mask, uint8_t from, int steps);

using TextWidth = std::function<int(std::string_view)>;

// Enters `key` (a function with its "(", a sign after a "("); false when the edit text would
// pass the character or pixel limit, with the record unchanged.
bool InsertFormulaKey(FormulaRecordBytes& record, uint8_t key, const TextWidth& width);
// Takes back the last token (a function together with its "(").
void DeleteFormulaToken(FormulaRecordBytes& record);

// Copies a 255-ended stream into the edit tokens, sets the count and recomputes the key mask.
void StoreFormulaTokens(FormulaRecordBytes& record, std::span<const uint8_t, kFormulaMaxTokens> tokens);
// Copies a text of under 60 characters into the edit text.
void StoreFormulaText(FormulaRecordBytes& record, std::string_view text);

struct TokenizedFormula {
    std::array<uint8_t, kFormulaMaxTokens> tokens{};
    std::string text;
};
// Reads a formula given as text up to a byte 0 or 1; empty when a character starts no token
// or the text needs more tokens than the area keeps.
std::optional<TokenizedFormula> TokenizeFormulaText(std::string_view text);
