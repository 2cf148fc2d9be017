#pragma once
// The math trace of a formula: the channels' screen codes in volts, the formula evaluated over
// them, the result back in codes of the math channel, and the trace's label.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "math/formula/formula_engine.h"

inline constexpr size_t kFormulaTracePoints = 1400;
inline constexpr size_t kFormulaTraceColumns = 700;

struct FormulaChannel {
    std::span<const uint8_t, kFormulaTracePoints> codes;
    int position = 127;
    float voltsPerCode = 0.04F;
};

struct FormulaTraceInput {
    FormulaChannel ch1;
    FormulaChannel ch2;
    int mathPosition = 127;
    float mathVoltsPerCode = 0.04F;
    // The valid columns of CH1's screen window.
    int firstColumn = 0;
    int lastColumn = 699;
};

// Evaluates `items` and writes the math trace's 1400 codes: 0 where a point is not finite or
// falls outside 27..227, the two rows of a column ordered, and the columns outside the window
// blank.
void ComputeFormulaCodes(const FormulaTraceInput& in, const FormulaItems& items,
                         std::span<uint8_t, kFormulaTracePoints> out);

// "Logic <text>" for a logic result, else the math volts/div text of `scaleIndex`, "U" and the
// text; a label past 40 characters keeps 32 and "......".
std::string BuildFormulaLabel(bool logic, int scaleIndex, std::string_view shownText);
