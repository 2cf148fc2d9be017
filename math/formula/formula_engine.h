#pragma once
// The formula engine: the check of a token stream, the sign pre-pass, the conversion to
// postfix items and the point-by-point evaluation over buffers of 1400 points in volts. No
// state and no page access; every function is reentrant.

#include <cstdint>
#include <span>
#include <vector>

#include "math/formula/formula_record.h"

enum class FormulaItemKind : uint32_t {
    kSource = 0,
    kFunction = 1,
    kConstant = 2,
    kArithmetic = 3,
    kComparison = 4,
};

// One postfix item: a token code for every kind but the constant, which carries its value.
struct FormulaItem {
    FormulaItemKind kind = FormulaItemKind::kConstant;
    uint8_t token = 0;
    float value = 0.0F;
};

using FormulaItems = std::vector<FormulaItem>;

inline constexpr size_t kFormulaPoints = 1400;
// Element 0 holds the producer's volts per code and is never read or written here.
inline constexpr size_t kFormulaBufferFloats = kFormulaPoints + 1;
using FormulaBuffer = std::span<float, kFormulaBufferFloats>;
using ConstFormulaBuffer = std::span<const float, kFormulaBufferFloats>;

// 0 when `tokens` may be applied, -1 otherwise. Clears the record's applied flag, source mask
// and logic flag first, then sets a source bit per source token. Reads `record`'s count.
int ValidateFormula(FormulaRecordBytes& record, std::span<const uint8_t, kFormulaMaxTokens> tokens);
// Writes the converted stream and count: a leading or bracketed sign (or binary + or -) becomes
// 0 and the binary operator. -1, with the converted stream left empty, when that needs more
// tokens than the area keeps with its end mark.
int ExpandFormulaSigns(FormulaRecordBytes& record);
// The postfix items of a converted stream; empty when a ")" has no "(".
FormulaItems ParseFormula(std::span<const uint8_t, kFormulaMaxTokens> converted);
// Whether evaluating `items` never takes an operand from an empty stack and leaves one value.
bool FormulaStackIsSound(const FormulaItems& items);
void MarkLogicResult(FormulaRecordBytes& record, const FormulaItems& items);

// Writes points 1..1400 of `out`; leaves it untouched for items that are empty or unsound.
void EvalFormula(FormulaBuffer out, ConstFormulaBuffer ch1, ConstFormulaBuffer ch2, const FormulaItems& items);
void FormulaCompare(FormulaBuffer out, ConstFormulaBuffer left, ConstFormulaBuffer right, uint8_t token);
void FormulaUnary(FormulaBuffer out, ConstFormulaBuffer operand, uint8_t token);
