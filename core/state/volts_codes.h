#pragma once
// ADC codes and volts: a screen division spans 25 codes and the centre row is code 127. The
// helpers keep the caller's floating type and order of operations, so float and double
// results stay what they were.

#include <algorithm>
#include <cmath>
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

// Far beyond any screen, well inside int: the bound of a quotient that is no real level.
inline constexpr int kMostWholeCodes = 1 << 20;

// Whole codes of a voltage at a volts/div scale, toward zero; a quotient within float noise of
// a whole code is that code, so volts taken from codes give the same codes back. A quotient
// that is no number gives 0, one beyond the bound the bound.
template <std::floating_point T>
int WholeCodesOfVolts(T volts, T voltsPerDiv)
{
    T codes = volts / VoltsPerCode(voltsPerDiv);
    if (std::isnan(codes))
        return 0;
    codes = std::clamp(codes, T(-kMostWholeCodes), T(kMostWholeCodes));
    const T nearest = std::round(codes);
    return static_cast<int>(std::abs(codes - nearest) < T(1e-3) ? nearest : codes);
}
