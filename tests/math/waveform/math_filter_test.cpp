// The FILTer mode: the taps and the filtered trace.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

#include "math/waveform/math_filter.h"

namespace {

using Trace = std::array<uint8_t, kTraceBytes>;

// Checks the filter at three stages: the window, the taps made for a type and its limits, and the
// trace that comes out. Taps are worked out inside Compute, so a test has to run a trace through
// the filter before it reads them, and they stay in the object for the next call. Sines are judged
// by the span of their output codes, flat traces by single points.
float Sum(const std::array<float, kFilterTaps>& taps) { return std::accumulate(taps.begin(), taps.end(), 0.0F); }

// Both points of a column get the same code around 127. An amplitude of 0 gives a flat line,
// whatever the period.
Trace Sine(double periodColumns, double amplitude)
{
    Trace trace{};
    for (size_t x = 0; x < kTraceColumns; ++x) {
        const auto code = static_cast<uint8_t>(std::lround(127 + amplitude * std::sin(2 * M_PI * x / periodColumns)));
        trace[x] = trace[kTraceColumns + x] = code;
    }
    return trace;
}

// The smallest and largest code of the first points of columns 100..599.
std::pair<int, int> Span(const Trace& out)
{
    // Keeps away from both edges, where the taps reach past the end of the trace.
    const auto [low, high] = std::minmax_element(out.begin() + 100, out.begin() + 600);
    return {*low, *high};
}

FilterInput Input(const Trace& source, FilterType type, int lower, int upper)
{
    FilterInput in;
    in.source = TraceView(source);
    in.type = static_cast<uint8_t>(type);
    in.lower = lower;
    in.upper = upper;
    // A sine of amplitude 25 that passes unchanged therefore spans 35 to 85.
    in.mathPosition = 60;
    return in;
}

TEST(MathFilter, TheWindowIsHann)
{
    // The window rises from 0 at tap 0 to 1 at the middle tap, 40, and falls back to 0 at tap 80.
    // Halfway up, at tap 20, it is 0.5.
    const auto& w = FilterWindow();
    EXPECT_EQ(w[0], 0.0F);
    EXPECT_NEAR(w[80], 0.0F, 1e-6);
    EXPECT_NEAR(w[40], 1.0F, 1e-4);
    EXPECT_NEAR(w[20], 0.5F, 1e-4);
}

TEST(MathFilter, LowPassTapsHaveUnityGainAndHighPassTapsNone)
{
    MathFilter filter;
    Trace out{};
    const Trace flat = Sine(1e9, 0);
    // A sum of 1 at narrow and wide limits alike means that a steady level keeps its height.
    for (const int upper : {1, 20, 100}) {
        filter.Compute(Input(flat, FilterType::kLowPass, 1, upper), out);
        EXPECT_NEAR(Sum(filter.Taps()), 1.0F, 1e-5) << upper;
    }
    filter.Compute(Input(flat, FilterType::kHighPass, 20, 100), out);
    EXPECT_NEAR(Sum(filter.Taps()), 0.0F, 0.05F);  // unwindowed: close to, not at, 0
}

TEST(MathFilter, AFilterPassesOrStopsASineByItsLimits)
{
    // 50 columns a period: the frequency of a limit of 4.
    struct Case {
        FilterType type;
        int lower;
        int upper;
        int minLow;
        int maxLow;
        int minHigh;
        int maxHigh;
    };
    // The sine lies at 4, so an upper limit of 20 passes it, with two codes allowed around 35 and
    // 85. An upper limit of 2 or a lower limit of 20 shrinks it towards the math position, 60.
    const Case cases[] = {
        {FilterType::kLowPass, 1, 20, 33, 37, 83, 87},  // passed
        {FilterType::kLowPass, 1, 2, 50, 58, 62, 70},   // damped
        {FilterType::kHighPass, 20, 100, 57, 60, 60, 63},
        {FilterType::kLowPass, 1, 100, 33, 37, 83, 87},  // all-pass within the window's width
    };
    for (const Case& c : cases) {
        MathFilter filter;
        const Trace sine = Sine(50, 25);
        Trace out{};
        filter.Compute(Input(sine, c.type, c.lower, c.upper), out);
        const auto [low, high] = Span(out);
        EXPECT_GE(low, c.minLow) << c.lower << " " << c.upper;
        EXPECT_LE(low, c.maxLow) << c.lower << " " << c.upper;
        EXPECT_GE(high, c.minHigh) << c.lower << " " << c.upper;
        EXPECT_LE(high, c.maxHigh) << c.lower << " " << c.upper;
    }
}

TEST(MathFilter, ASourceThatIsOffGivesAFlatLineAtTheMathPosition)
{
    MathFilter filter;
    FilterInput in;
    in.type = static_cast<uint8_t>(FilterType::kBandPass);
    in.lower = 10;
    in.upper = 30;
    // Differs from the math position so that the flat line shows which of the two is used.
    in.acqPosition = 140;
    in.mathPosition = 90;
    Trace out{};
    filter.Compute(in, out);
    for (size_t x = 0; x < 699; ++x) {
        EXPECT_EQ(out[x], 90) << x;
        EXPECT_EQ(out[kTraceColumns + x], 90) << x;
    }
}

TEST(MathFilter, ASaturatedValueMarksBothHalvesAndMissingPointsStayEmpty)
{
    MathFilter filter;
    Trace source = Sine(1e9, 0);
    source[300] = 0;
    FilterInput in = Input(source, FilterType::kLowPass, 1, 100);
    in.sourceVoltsPerDiv = 10;  // ten times the math scale: far past the top
    in.mathPosition = 127;
    // Refilled after the input was built: the input only views the array, so Compute sees the new
    // codes. 150 is 23 codes above 127, and ten times that, 230 + 127 = 357, is past 255.
    for (size_t x = 0; x < kTraceColumns; ++x)
        source[x] = source[kTraceColumns + x] = x == 300 ? 0 : 150;
    Trace out{};
    filter.Compute(in, out);
    EXPECT_EQ(out[100], 255);
    EXPECT_EQ(out[kTraceColumns + 100], 255);
    EXPECT_EQ(out[300], 0);
    EXPECT_EQ(out[kTraceColumns + 300], 0);
}

TEST(MathFilter, AnUnknownTypeKeepsThePreviousTaps)
{
    MathFilter filter;
    const Trace flat = Sine(1e9, 0);
    Trace out{};
    filter.Compute(Input(flat, FilterType::kLowPass, 1, 20), out);
    const auto taps = filter.Taps();
    FilterInput in = Input(flat, FilterType::kLowPass, 1, 20);
    in.type = 7;
    // The changed limit would give other taps if they were worked out again, so equal taps prove
    // that they were kept.
    in.upper = 90;
    filter.Compute(in, out);
    EXPECT_EQ(filter.Taps(), taps);
}

}  // namespace
