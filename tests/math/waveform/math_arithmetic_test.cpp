// The MATH mode's arithmetic over two screen traces.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "math/waveform/math_arithmetic.h"

namespace {

using Trace = std::array<uint8_t, kTraceBytes>;

// Runs the arithmetic on traces made of one repeated code, so the expected code can be worked out
// by hand. Code 127 is 0 V for the sources, and at 0.04 V a code the usual 152 is 25 * 0.04 = 1 V.
// The result is divided by the math scale, added to the math position and kept within 27 to 227.
// The later tests turn to the columns that are left blank and to source points that are missing.
Trace Flat(uint8_t code)
{
    Trace trace{};
    trace.fill(code);
    return trace;
}

struct Fixture {
    Trace a = Flat(152);
    Trace b = Flat(152);
    Trace out{};

    ArithmeticInput Input(MathOperator op)
    {
        ArithmeticInput in{a, b};
        in.op = op;
        // The result has its zero at 60, away from the 127 of the sources, so a mix-up of the two
        // positions would show.
        in.mathPosition = 60;
        in.voltsPerCode1 = in.voltsPerCode2 = in.mathVoltsPerCode = 0.04F;
        return in;
    }
};

TEST(MathArithmetic, EachOperatorGivesItsCode)
{
    struct Case {
        MathOperator op;
        uint8_t c1;
        uint8_t c2;
        int position2;
        float mathVoltsPerCode;
        uint8_t code;
    };
    // The first row gives 2 V / 0.04 = 50 codes above 60, which is 110. A product or quotient of 1
    // gives 60 + 25 = 85. In the last row source 2 has its zero at 102, so it reads 50 * 0.04 = 2
    // V, and the sum of 3 V gives 60 + 75 = 135.
    const Case cases[] = {
        {MathOperator::kAdd, 152, 152, 127, 0.04F, 110},       // 1 V + 1 V at 1 V/div
        {MathOperator::kSubtract, 152, 152, 127, 0.04F, 60},
        {MathOperator::kMultiply, 152, 152, 127, 0.04F, 85},
        {MathOperator::kDivide, 152, 152, 127, 0.04F, 85},     // a = b gives 1.0
        {MathOperator::kDivide, 127, 127, 127, 0.04F, 85},     // 0 / 0 is also a = b
        {MathOperator::kDivide, 152, 127, 127, 0.04F, 227},    // 1 V / +k2 = 25, far above
        {MathOperator::kDivide, 102, 127, 127, 0.04F, 227},    // -1 V / -k2 = 25 as well
        {MathOperator::kSubtract, 152, 102, 127, 0.08F, 85},   // 2 V at 2 V/div
        {MathOperator::kAdd, 227, 227, 127, 0.04F, 227},       // above the screen
        {MathOperator::kSubtract, 27, 227, 127, 0.04F, 27},    // below it
        {MathOperator::kAdd, 152, 152, 102, 0.04F, 135},       // source 2 at another position
    };
    for (const Case& c : cases) {
        Fixture f;
        f.a = Flat(c.c1);
        f.b = Flat(c.c2);
        ArithmeticInput in = f.Input(c.op);
        in.position2 = c.position2;
        in.mathVoltsPerCode = c.mathVoltsPerCode;
        ASSERT_TRUE(ComputeArithmetic(in, f.out));
        EXPECT_EQ(f.out[100], c.code) << static_cast<int>(c.op) << " " << int{c.c1} << " " << int{c.c2};
        EXPECT_EQ(f.out[800], c.code);
    }
}

TEST(MathArithmetic, CodesOfResultsThatHaveNoNumberStayOnTheScreen)
{
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // NaN and both infinities go to the bottom code, even the positive one. A finite value is
    // clamped by its sign, even where the division by the scale overflows, so the test for
    // infinity has to look at the value before that division.
    EXPECT_EQ(MathResultCode(kNan, 0.04F, 127), 27);
    EXPECT_EQ(MathResultCode(kInf, 0.04F, 127), 27);
    EXPECT_EQ(MathResultCode(-kInf, 0.04F, 127), 27);
    EXPECT_EQ(MathResultCode(3e38F, 1e-30F, 127), 227);
    EXPECT_EQ(MathResultCode(-3e38F, 1e-30F, 127), 27);
    // Half a code is added before the cut: -100 + 0.5 = -99.5 becomes -99, and 127 - 99 = 28.
    EXPECT_EQ(MathResultCode(-4.0F, 0.04F, 127), 28);  // -99.5 truncates toward zero
    EXPECT_EQ(MathResultCode(-4.04F, 0.04F, 127), 27);
    EXPECT_EQ(MathResultCode(0.0F, 0.04F, 26), 27);
    EXPECT_EQ(MathResultCode(0.0F, 0.04F, 27), 27);
    EXPECT_EQ(MathResultCode(0.0F, 0.04F, 28), 28);
}

TEST(MathArithmetic, ADividendOverZeroDividesByOneCodeOfSource2)
{
    Fixture f;
    f.a = Flat(152);  // 1 V
    f.b = Flat(127);  // 0 V
    ArithmeticInput in = f.Input(MathOperator::kDivide);
    in.voltsPerCode2 = 0.5F;  // 1 / 0.5 = 2 V
    ASSERT_TRUE(ComputeArithmetic(in, f.out));
    EXPECT_EQ(f.out[10], 110);
    f.a = Flat(102);  // -1 V over -0.5
    ASSERT_TRUE(ComputeArithmetic(in, f.out));
    EXPECT_EQ(f.out[10], 110);
}

TEST(MathArithmetic, ATraceWithoutDataLeavesTheResultUntouched)
{
    // A trace filled with 0 or with 1 counts as having no data, whichever source it is. The call
    // returns false before it writes, so the 9 stays.
    for (const uint8_t code : {uint8_t{0}, uint8_t{1}}) {
        for (const bool second : {false, true}) {
            Fixture f;
            (second ? f.b : f.a) = Flat(code);
            f.out.fill(9);
            EXPECT_FALSE(ComputeArithmetic(f.Input(MathOperator::kAdd), f.out));
            EXPECT_EQ(f.out[0], 9);
        }
    }
    Fixture f;
    f.a.fill(1);
    f.a[700] = 2;  // one point differs: data
    EXPECT_TRUE(ComputeArithmetic(f.Input(MathOperator::kAdd), f.out));
}

TEST(MathArithmetic, ColumnsOutsideTheRecordAreBlankAndTheLastRepeatsItsNeighbour)
{
    Fixture f;
    // Source 2 at 0 V and the math position at 127 make the result equal to source 1, so each
    // column can be compared directly with its input.
    f.b = Flat(127);
    for (size_t x = 0; x < kTraceColumns; ++x)
        f.a[x] = f.a[kTraceColumns + x] = static_cast<uint8_t>(127 + x % 50);
    ArithmeticInput in = f.Input(MathOperator::kSubtract);
    in.mathPosition = 127;
    in.firstColumn = 5;
    // The end is exclusive: 689 is the last column filled, and it copies 688 although its own
    // source code differs.
    in.lastColumn = 690;
    ASSERT_TRUE(ComputeArithmetic(in, f.out));
    for (size_t x = 0; x < 5; ++x)
        EXPECT_EQ(f.out[x] + f.out[kTraceColumns + x], 0) << x;
    EXPECT_EQ(f.out[5], f.a[5]);
    EXPECT_EQ(f.out[688], f.a[688]);
    EXPECT_EQ(f.out[689], f.out[688]);
    EXPECT_EQ(f.out[kTraceColumns + 689], f.out[kTraceColumns + 688]);
    for (size_t x = 690; x < kTraceColumns; ++x)
        EXPECT_EQ(f.out[x] + f.out[kTraceColumns + x], 0) << x;
}

TEST(MathArithmetic, TheScanGapMovesWithTheCounterAndWrapsAtTheEnd)
{
    struct Case {
        uint32_t count;
        size_t first;
        size_t end;
    };
    // The gap runs from first up to, but not including, end. Equal ends mean that no blank column
    // is expected.
    const Case cases[] = {{500, 100, 110}, {3495, 691, 700}, {3600, 0, 0}};
    for (const Case& c : cases) {
        Fixture f;
        ArithmeticInput in = f.Input(MathOperator::kAdd);
        in.scanCount = c.count;
        ASSERT_TRUE(ComputeArithmetic(in, f.out));
        // Stops short of the last columns, which are left out of the comparison.
        for (size_t x = 0; x < 698; ++x) {
            const bool gap = x >= c.first && x < c.end;
            EXPECT_EQ(f.out[x] == 0, gap) << c.count << " " << x;
            EXPECT_EQ(f.out[kTraceColumns + x] == 0, gap) << c.count << " " << x;
        }
    }
}

TEST(MathArithmetic, TheScanDisplayKeepsMissingPointsMissing)
{
    Fixture f;
    f.b[3] = 0;
    ArithmeticInput in = f.Input(MathOperator::kAdd);
    ASSERT_TRUE(ComputeArithmetic(in, f.out));
    EXPECT_EQ(f.out[3], 85);  // a missing point counts as 0 V
    // In the scan display one missing source point empties the result at that place. Its neighbour
    // still gets 1 V + 1 V = 110.
    in.scanMode = true;
    ASSERT_TRUE(ComputeArithmetic(in, f.out));
    EXPECT_EQ(f.out[3], 0);
    EXPECT_EQ(f.out[4], 110);
}

}  // namespace
