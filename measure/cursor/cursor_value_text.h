#pragma once
// How the cursor readouts print a value: split into a mantissa and a prefix, written with
// its unit text, and stored as the mantissa times the prefix's multiplier, so that a query
// answers the precision the screen shows.

#include <string>

// A text with no value.
inline constexpr const char* kNoCursorValue = "***";

struct CursorValueText {
    std::string text;
    double value = 0.0;
};

// Seconds per grid pixel of a time-base index (50 pixels a division).
double CursorSecondsPerPixel(int timebaseIndex);

// "%.2lf" and a time unit; the value in seconds.
CursorValueText CursorTimeText(double seconds);
// 1/|t| in "%.1lf" and a frequency unit, the value in hertz; "***" with the value left as
// it is when |t| is below 1e-12.
void FormatInverse(std::string& text, double& hertz, double t);
// A quantity of `unitKind` with the micro-to-mega prefixes and `decimals` decimals.
CursorValueText CursorQuantityText(double v, int unitKind, int decimals);
// A quantity with the femto-to-peta prefixes; a mantissa below 1e-12 takes no prefix.
CursorValueText CursorQuantityText11(double v, int unitKind);
