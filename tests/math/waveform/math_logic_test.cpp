// The LOGic mode: two traces against their thresholds.

#include <gtest/gtest.h>

#include <array>

#include "math/waveform/math_logic.h"

namespace {

using Trace = std::array<uint8_t, kTraceBytes>;

// Feeds flat or stepped traces to ComputeLogic and checks the level codes that come back. Flat
// gives a test its starting trace with one code in both halves, and a test then overwrites single
// columns to make an edge. Column x keeps its first point at x and its second at kTraceColumns +
// x, so a column is checked in both places. With the position at 60 a false result is code 60 and
// a true one is 85, 25 codes higher.
Trace Flat(uint8_t code)
{
    Trace trace{};
    trace.fill(code);
    return trace;
}

TEST(MathLogic, EachOperatorOnFlatTraces)
{
    struct Case {
        LogicOperator op;
        bool invert;
        uint8_t a;
        uint8_t b;
        int threshold;
        int mathPosition;
        uint8_t code;  // of every column: first and second point
    };
    const Case cases[] = {
        {LogicOperator::kAnd, false, 152, 152, 137, 60, 85},
        {LogicOperator::kAnd, false, 152, 100, 137, 60, 60},
        {LogicOperator::kAnd, true, 152, 152, 137, 60, 60},
        {LogicOperator::kOr, false, 100, 152, 137, 60, 85},
        {LogicOperator::kOr, false, 100, 100, 137, 60, 60},
        {LogicOperator::kXor, false, 152, 152, 137, 60, 60},
        {LogicOperator::kXor, false, 152, 100, 137, 60, 85},
        {LogicOperator::kNot, false, 100, 0, 137, 60, 85},     // Source2 not read
        {LogicOperator::kNot, false, 152, 255, 137, 60, 60},
        {LogicOperator::kAnd, false, 152, 0, 137, 60, 0},      // a point without data stays empty
        {LogicOperator::kOr, false, 152, 255, 137, 60, 0},
        {LogicOperator::kNot, false, 0, 152, 137, 60, 0},
        {LogicOperator::kAnd, false, 152, 152, 137, 210, 227},  // the high level is clamped
        {LogicOperator::kAnd, false, 100, 152, 137, 210, 210},
        {LogicOperator::kOr, false, 100, 100, 137, 10, 28},     // so is the low one
        {LogicOperator::kAnd, false, 5, 5, -30, 60, 85},        // a threshold below the screen
    };
    for (const Case& c : cases) {
        const Trace a = Flat(c.a);
        const Trace b = Flat(c.b);
        LogicInput in{a, b};
        in.op = c.op;
        in.invert = c.invert;
        // Both sources share the threshold, so against 137 a code of 152 counts as high and 100 as
        // low.
        in.threshold1 = in.threshold2 = c.threshold;
        in.mathPosition = c.mathPosition;
        Trace out{};
        // A filler that no row expects, so a column left unwritten fails, and an expected 0 has to
        // be written by ComputeLogic itself.
        out.fill(7);
        ComputeLogic(in, out);
        const int op = static_cast<int>(c.op);
        EXPECT_EQ(out[100], c.code) << op << " " << int{c.a} << " " << int{c.b};
        EXPECT_EQ(out[kTraceColumns + 100], c.code) << op << " " << int{c.a} << " " << int{c.b};
        EXPECT_EQ(out[699], c.code) << op;
    }
}

TEST(MathLogic, AnEdgeJoinsTheTwoLevelsInItsColumn)
{
    Trace a = Flat(152);
    // Only the first points drop to 100, while the second half keeps 152. Column 350 still comes
    // out low in both points, so the level is taken from the first points.
    for (size_t x = 350; x < kTraceColumns; ++x)
        a[x] = 100;
    const Trace b = Flat(152);
    LogicInput in{a, b};
    in.threshold1 = in.threshold2 = 137;
    in.mathPosition = 60;
    Trace out{};
    ComputeLogic(in, out);
    EXPECT_EQ(out[348], 85);
    EXPECT_EQ(out[kTraceColumns + 348], 85);
    // Column 349 is the last high one: its first point has its own level, 85, and its second the
    // level of column 350, 60, which makes the vertical stroke.
    EXPECT_EQ(out[349], 85);
    EXPECT_EQ(out[kTraceColumns + 349], 60);
    EXPECT_EQ(out[350], 60);
    EXPECT_EQ(out[kTraceColumns + 350], 60);
}

TEST(MathLogic, TheLastTwoColumnsRepeatColumn697)
{
    Trace a = Flat(152);
    // Evaluated on their own these low codes would give 60, so the 85 expected below can only be
    // carried over from column 697.
    a[698] = a[699] = 100;
    const Trace b = Flat(152);
    LogicInput in{a, b};
    in.threshold1 = in.threshold2 = 137;
    in.mathPosition = 60;
    Trace out{};
    ComputeLogic(in, out);
    EXPECT_EQ(out[697], 85);
    for (const size_t x : {size_t{698}, size_t{699}, kTraceColumns + 698, kTraceColumns + 699})
        EXPECT_EQ(out[x], 85) << x;
}

TEST(MathLogic, TheThresholdCodeFollowsThePosition)
{
    // The result is the first argument plus the second less 100, as in 127 + 110 - 100 = 137. It
    // is signed and not clamped: 20 + 0 - 100 stays -80.
    EXPECT_EQ(LogicThresholdCode(127, 100), 127);
    EXPECT_EQ(LogicThresholdCode(127, 110), 137);
    EXPECT_EQ(LogicThresholdCode(20, 0), -80);
}

}  // namespace
