/*
 * Draws a logic combination of two traces as two levels. ComputeLogic first sets a plain level in
 * each column whose sources have points, then turns neighbouring levels into vertical edges, and
 * last fills the two columns at the right.
 */
#include "math/waveform/math_logic.h"

#include <algorithm>

namespace {

constexpr int kLowestLevel = 28;
constexpr int kLevelSpan = 25;
constexpr int kLastEdgeColumn = 697;

// 255 is no point here, just like 0.
bool IsPoint(uint8_t code) { return code >= 1 && code <= 254; }

bool LogicValue(const LogicInput& in, uint8_t a, uint8_t b)
{
    // A code equal to its threshold is low.
    const bool high1 = a > in.threshold1;
    const bool high2 = b > in.threshold2;
    switch (in.op) {
    case LogicOperator::kAnd:
        return high1 && high2;
    case LogicOperator::kOr:
        return high1 || high2;
    case LogicOperator::kXor:
        return high1 != high2;
    case LogicOperator::kNot:
        break;
    }
    return !high1;
}

}  // namespace

void ComputeLogic(const LogicInput& in, TraceOut out)
{
    std::fill(out.begin(), out.end(), kNoPoint);
    // Position 127 gives levels 127 and 152, one division apart. Near the top the clamp narrows
    // this: 210 gives 210 and 227.
    const auto low = static_cast<uint8_t>(std::clamp(in.mathPosition, kLowestLevel, kHighestVisibleCode));
    const auto high = static_cast<uint8_t>(std::clamp(in.mathPosition + kLevelSpan, kLowestLevel, kHighestVisibleCode));
    for (size_t i = 0; i < kTraceColumns; ++i) {
        const uint8_t a = in.trace1[i];
        const uint8_t b = in.trace2[i];
        const bool used = in.op == LogicOperator::kNot ? IsPoint(a) : IsPoint(a) && IsPoint(b);
        // Comparing with `invert` swaps the two levels when it is set.
        if (used)
            out[i] = LogicValue(in, a, b) != in.invert ? high : low;
    }
    // Each column draws the vertical edge to the next column's level.
    for (size_t i = 0; i <= kLastEdgeColumn; ++i) {
        if (!IsPoint(out[i]))
            continue;
        const uint8_t upper = std::max(out[i], out[i + 1]);
        const uint8_t lower = std::min(out[i], out[i + 1]);
        out[i] = upper;
        // If the next column is empty, the minimum is 0, and the column keeps its own level for
        // both points.
        out[kTraceColumns + i] = lower == kNoPoint ? upper : lower;
    }
    for (const size_t x : {kTraceColumns - 2, kTraceColumns - 1}) {
        out[x] = out[kLastEdgeColumn];
        out[kTraceColumns + x] = out[kLastEdgeColumn];
    }
}
