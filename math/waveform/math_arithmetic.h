#pragma once
// The MATH mode: one of four operations on two screen traces, in volts, back to codes of the
// math channel.

#include <cstdint>
#include <optional>

#include "math/waveform/math_trace.h"

enum class MathOperator : uint8_t { kAdd = 0, kSubtract = 1, kMultiply = 2, kDivide = 3 };
inline constexpr uint32_t kMathOperatorCount = 4;

struct ArithmeticInput {
    ArithmeticInput(TraceView a, TraceView b) : trace1(a), trace2(b) {}

    TraceView trace1;
    TraceView trace2;
    MathOperator op = MathOperator::kAdd;
    int position1 = 127;  // the code of 0 V of each source
    int position2 = 127;
    int mathPosition = 127;
    float voltsPerCode1 = 0;
    float voltsPerCode2 = 0;
    float mathVoltsPerCode = 0;
    // The scan display of the independent time base: a missing point of either source stays
    // missing.
    bool scanMode = false;
    // The first and last valid column of the record (record 0's screen window).
    int firstColumn = 0;
    int lastColumn = 699;
    // The scan counter, when the moving gap of the scan display is cut out of the result.
    std::optional<uint32_t> scanCount;
};

// The code of a result in volts on the math channel, kept on the screen; NaN and infinities
// land on the lowest code.
uint8_t MathResultCode(float volts, float mathVoltsPerCode, int mathPosition);

// False, leaving `out` as it was, when either trace holds no data (every point 0, or every
// point 1): the math trace is then cleared.
bool ComputeArithmetic(const ArithmeticInput& in, TraceOut out);
