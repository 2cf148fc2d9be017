#pragma once
// Decimal rounding, decades and the integer arithmetic used when knobs step values, and the
// mapping of sample codes onto screen rows.

#include <cstdint>

// v written in fixed notation with `decimals` digits after the point and read back; a
// negative count counts as 0. Infinities and NaN come back unchanged.
double RoundToDecimals(int decimals, double v);

// The power of ten at or below v (1000 for 1500, 0.01 for 0.05); a value within 1e-9 of 1
// gives 1. Meant for positive values: anything below 1e-9, NaN included, gives 1e-9.
double DecadeFloor(double v);

// 10 to the number of times v can be divided by 10 while staying above 1: 1500 gives 1000,
// 1000 gives 100, values up to 10 give 1. At most 1e18.
int64_t PowerOfTenBelow(double v);

// The knob step for a value: s below 1000, 10 from 1000, 10,000 above 999,999 and
// 10,000,000 above 999,999,999, rounded up to a multiple of s. 0 when s is not positive.
int64_t StepForValue(int64_t v, int64_t s);

// 0 below 1, v below 1000, otherwise v minus the largest power of 1000 not above v, plus 1.
int64_t ThousandDecadeOffset(int64_t v);

// The remainder of a by b with the sign of a; b = 0 returns a.
int64_t SignedMod64(int64_t a, uint64_t b);

// Sample codes 27..227 are the 200 codes that fit between the top and bottom of the grid.
bool IsInSpan200(uint8_t code);

// The row of a code inside a window: high for code 27 and below, low for 227 and above.
uint16_t MapSpan200(uint8_t code, uint16_t low, uint16_t high);
