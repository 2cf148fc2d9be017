/*
 * Derives the math channel's unit from those of its sources and appends its letter to the scaled
 * volts/div.
 */
#include "math/waveform/math_labels.h"

#include <array>

#include "core/text/unit_scaling.h"

namespace {

// Indexed by the math_unit values, so the order must match them.
constexpr std::array<const char*, 4> kUnitLetters{"V", "A", "W", "U"};

}  // namespace

int ArithmeticUnit(MathOperator op, int unit1, int unit2)
{
    switch (op) {
    case MathOperator::kAdd:
    case MathOperator::kSubtract:
        // Sums keep a shared unit: A + A stays A, while V + A has none.
        return unit1 == unit2 ? unit1 : math_unit::kUnitless;
    case MathOperator::kMultiply: {
        const bool voltsTimesAmperes = (unit1 == math_unit::kVolt && unit2 == math_unit::kAmpere) ||
                                       (unit1 == math_unit::kAmpere && unit2 == math_unit::kVolt);
        // Only volts times amperes, in either order, make watts; V * V is unitless.
        return voltsTimesAmperes ? math_unit::kWatt : math_unit::kUnitless;
    }
    case MathOperator::kDivide:
        break;
    }
    return math_unit::kUnitless;
}

std::string MathScaleLabel(double voltsPerDiv, int unit)
{
    // An unknown unit shows "U" instead of reading past the table.
    const bool known = unit >= 0 && unit < static_cast<int>(kUnitLetters.size());
    return FormatWithSiPrefix(voltsPerDiv) + kUnitLetters[static_cast<size_t>(known ? unit : math_unit::kUnitless)];
}
