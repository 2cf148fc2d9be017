#pragma once
// What the math commands share: the page a setter may change, the redraw after it, and the
// answers of numbers and names.

#include <cstddef>
#include <cstdint>

#include "framework/scpi/scpi.h"

class TaskForMath;

// The bound page for a setter; null while MultiScope is on or without a parameter.
TaskForMath* MathSetterPage(const char* parameter);
void RedrawMath(TaskForMath& page);
// True, after prompt 33, while pass/fail runs: the FFT's layout is then left alone.
bool RefusedDuringPassFail(TaskForMath& page);
// "%e" of `value`.
void ReplyMathNumber(double value);

// The name of `value`, or "-1" outside the table.
template <size_t N>
void ReplyMathName(const char* const (&names)[N], int32_t value)
{
    scpi::ReplyText(value >= 0 && static_cast<size_t>(value) < N ? names[value] : "-1");
}
