#pragma once
// ADC codes and volts: a screen division spans 25 codes and the centre row is code 127. The
// helpers keep the caller's floating type and order of operations, so float and double
// results stay what they were.

#include <concepts>

inline constexpr int kCodesPerDiv = 25;

// The position of a trace on the screen's centre row, where ADC code 127 also lands.
inline constexpr int kCentrePosition = 127;

// Volts of one code at a volts/div scale.
template <std::floating_point T>
constexpr T VoltsPerCode(T voltsPerDiv)
{
    return voltsPerDiv / kCodesPerDiv;
}

// Volts of a number of codes at a volts/div scale.
template <std::floating_point T>
constexpr T VoltsOfCodes(T codes, T voltsPerDiv)
{
    return codes * voltsPerDiv / kCodesPerDiv;
}
