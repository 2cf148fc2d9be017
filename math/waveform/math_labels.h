#pragma once
// The unit and the label of the math channel in the MATH, LOGic and FILTer modes.

#include <string>

#include "math/waveform/math_arithmetic.h"

// Vertical units of a source (volts, amperes, watts, unitless).
namespace math_unit {
inline constexpr int kVolt = 0;
inline constexpr int kAmpere = 1;
inline constexpr int kWatt = 2;
inline constexpr int kUnitless = 3;
}  // namespace math_unit

inline constexpr const char* kLogicLabel = "Logic";

// The unit of a result of two sources of units `unit1` and `unit2`.
int ArithmeticUnit(MathOperator op, int unit1, int unit2);

// The math volts/div with its SI prefix and the unit letter: "1.0V", "500.0mW".
std::string MathScaleLabel(double voltsPerDiv, int unit);
