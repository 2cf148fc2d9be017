#pragma once
// The LOGic mode: two screen traces compared against their thresholds, combined, and drawn
// as a two-level trace with its edges.

#include <cstdint>

#include "math/waveform/math_trace.h"

enum class LogicOperator : uint8_t { kAnd = 0, kOr = 1, kNot = 2, kXor = 3 };
inline constexpr uint32_t kLogicOperatorCount = 4;

struct LogicInput {
    LogicInput(TraceView a, TraceView b) : trace1(a), trace2(b) {}

    TraceView trace1;
    TraceView trace2;  // not read by NOT
    LogicOperator op = LogicOperator::kAnd;
    bool invert = false;
    // Threshold codes; signed, so a threshold below the screen stays below every code.
    int threshold1 = 127;
    int threshold2 = 127;
    int mathPosition = 127;
};

// The threshold code of a source at `position` for a threshold item (code offset + 100).
constexpr int LogicThresholdCode(int position, int item) { return position + item - 100; }

void ComputeLogic(const LogicInput& in, TraceOut out);
