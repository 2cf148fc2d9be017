/*
 * Combines two screen traces point by point: each code becomes volts, the operator is applied, and
 * the result becomes a code of the math channel. ComputeArithmetic first rejects traces without
 * data, then fills the whole output, and only afterwards blanks the columns outside the record and
 * the moving scan gap. That order matters, because the point loop writes every byte and would draw
 * over earlier blanks.
 */
#include "math/waveform/math_arithmetic.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kScanPointsPerColumn = 5;
constexpr uint32_t kScanGapColumns = 10;
constexpr uint32_t kLastScanCount = 3499;

// Only a trace that is 0 throughout or 1 throughout counts as empty; a mixture of the two is still
// data.
bool HoldsData(TraceView trace)
{
    const auto all = [&](uint8_t code) {
        return std::all_of(trace.begin(), trace.end(), [&](uint8_t c) { return c == code; });
    };
    return !all(0) && !all(1);
}

// A missing point counts as 0 V. Otherwise the distance from the position is scaled: code 152 at
// position 127 with 0.04 V a code is 25 * 0.04 = 1 V.
float VoltsOf(uint8_t code, int position, float voltsPerCode)
{
    return code == kNoPoint ? 0.0F : static_cast<float>(code - position) * voltsPerCode;
}

float Operate(MathOperator op, float a, float b, float voltsPerCode2)
{
    switch (op) {
    case MathOperator::kAdd:
        return a + b;
    case MathOperator::kSubtract:
        return a - b;
    case MathOperator::kMultiply:
        return a * b;
    case MathOperator::kDivide:
        break;
    }
    // Tested before the zero divisor, so 0 / 0 gives 1.
    if (a == b)
        return 1.0F;
    // A zero divisor becomes one code step of source 2, signed as the dividend.
    if (b == 0.0F)
        b = a > 0.0F ? voltsPerCode2 : -voltsPerCode2;
    return a / b;
}

// Clears both points of the columns from `first` up to but not including `end`; an `end` past the
// screen is cut off.
void ClearColumns(TraceOut out, size_t first, size_t end)
{
    for (size_t x = first; x < end && x < kTraceColumns; ++x) {
        out[x] = kNoPoint;
        out[kTraceColumns + x] = kNoPoint;
    }
}

void BlankOutsideRecord(TraceOut out, int first, int last)
{
    if (first > 0)
        ClearColumns(out, 0, static_cast<size_t>(first));
    if (last >= static_cast<int>(kTraceColumns))
        return;
    // The last column repeats the one before it, so the trace ends on a whole column.
    const auto edge = static_cast<size_t>(std::max(last - 1, 0));
    ClearColumns(out, edge, kTraceColumns);
    if (edge >= 1) {
        out[edge] = out[edge - 1];
        out[kTraceColumns + edge] = out[kTraceColumns + edge - 1];
    }
}

void CutScanGap(TraceOut out, uint32_t count)
{
    // Five scan points fill a column, so a count of 1000 clears columns 200 to 209.
    const uint32_t first = count / kScanPointsPerColumn;
    const uint32_t end = first + kScanGapColumns;
    if (end < kTraceColumns)
        ClearColumns(out, first, end);
    else if (count <= kLastScanCount)
        ClearColumns(out, 2 * kTraceColumns - end, kTraceColumns);
}

}  // namespace

uint8_t MathResultCode(float volts, float mathVoltsPerCode, int mathPosition)
{
    if (!std::isfinite(volts))
        return kLowestVisibleCode;
    const float codes = volts / mathVoltsPerCode;
    // A finite result beyond float's range is beyond the screen too, on its own side.
    if (std::isinf(codes))
        return codes > 0 ? kHighestVisibleCode : kLowestVisibleCode;
    // Compared before the conversion: a large quotient has no integer of its own.
    const float scaled = std::trunc(codes + 0.5F) + static_cast<float>(mathPosition);
    // This also catches the NaN of 0 V divided by a zero scale, which the infinity test lets
    // through.
    if (!std::isfinite(scaled) || scaled <= kLowestVisibleCode - 1)
        return kLowestVisibleCode;
    if (scaled > kHighestVisibleCode)
        return kHighestVisibleCode;
    return static_cast<uint8_t>(scaled);
}

bool ComputeArithmetic(const ArithmeticInput& in, TraceOut out)
{
    if (!HoldsData(in.trace1) || !HoldsData(in.trace2))
        return false;
    for (size_t i = 0; i < kTraceBytes; ++i) {
        const uint8_t c1 = in.trace1[i];
        const uint8_t c2 = in.trace2[i];
        // Outside scan mode a missing point goes on into the calculation as 0 V.
        if (in.scanMode && (c1 == kNoPoint || c2 == kNoPoint)) {
            out[i] = kNoPoint;
            continue;
        }
        const float a = VoltsOf(c1, in.position1, in.voltsPerCode1);
        const float b = VoltsOf(c2, in.position2, in.voltsPerCode2);
        out[i] = MathResultCode(Operate(in.op, a, b, in.voltsPerCode2), in.mathVoltsPerCode, in.mathPosition);
    }
    BlankOutsideRecord(out, in.firstColumn, in.lastColumn);
    if (in.scanCount)
        CutScanGap(out, *in.scanCount);
    return true;
}
