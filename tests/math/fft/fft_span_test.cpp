/*
 * Checks how the shown range of bins is moved, centred and widened inside the spectrum. The knob
 * functions keep at least 10 bins, while a keyboard centre can leave as few as 2. A centre too
 * close to an edge narrows the span evenly around it; a width that does not fit on one side slides
 * the span instead.
 */
#include "math/fft/fft_span.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kHalf = 4096;

TEST(FftSpanTest, KnobMovesStopAtTheLimits)
{
    struct Case {
        FftSpanEdges from;
        int32_t startMove;
        int32_t endMove;
        FftSpanEdges to;
        bool hit;
    };
    // The flag tells that a limit cut the move short. In the last case 4080 + 20 = 4100 is held to
    // 4096 - 10 = 4086.
    const Case cases[] = {
        {{0, 4096}, -1, 0, {0, 4096}, true},           // start at 0 stays
        {{100, 4090}, 10, 10, {110, 4096}, true},      // tracking: the end stops, the start moves
        {{100, 200}, 55, 0, {155, 200}, false},
        {{100, 200}, 95, 0, {190, 200}, true},         // 10 bins at least
        {{100, 200}, 0, -95, {100, 110}, true},
        {{100, 200}, 0, 4000, {100, 4096}, true},
        {{2000, 2010}, 5, -5, {2000, 2010}, true},     // the width shrinks no further
        {{0, 10}, 5, -5, {0, 10}, true},
        {{4080, 4096}, 20, 20, {4086, 4096}, true},
    };
    for (const Case& c : cases) {
        FftSpanEdges span = c.from;
        EXPECT_EQ(MoveFftSpan(span, kHalf, c.startMove, c.endMove), c.hit) << c.from.start << " " << c.from.end;
        EXPECT_EQ(span.start, c.to.start) << c.from.start << " " << c.from.end;
        EXPECT_EQ(span.end, c.to.end) << c.from.start << " " << c.from.end;
    }
}

TEST(FftSpanTest, ACentreKeepsTheWidthInsideTheSpectrum)
{
    const FftSpanEdges span{1000, 1400};
    EXPECT_EQ(CentreFftSpan(span, 2000, kHalf).start, 1800);
    const FftSpanEdges low = CentreFftSpan(span, 0, kHalf);  // limited to 5
    EXPECT_EQ(low.start, 0);
    EXPECT_EQ(low.end, 10);
    // The centre is held to 4091, which leaves 5 bins on either side, so the 400 shrink to 10.
    const FftSpanEdges high = CentreFftSpan(span, kHalf, kHalf);
    EXPECT_EQ(high.start, kHalf - 10);
    EXPECT_EQ(high.end, kHalf);
}

TEST(FftSpanTest, AWidthStaysAroundTheCentreAndInside)
{
    const FftSpanEdges span{1000, 1400};
    const FftSpanEdges narrow = WidenFftSpan(span, 3, kHalf);
    EXPECT_EQ(narrow.end - narrow.start, 10);
    // The old centre is 1200, and half the minimum width is 5.
    EXPECT_EQ(narrow.start, 1195);
    const FftSpanEdges wide = WidenFftSpan(span, 3000, kHalf);
    // 1200 - 1500 would be -300, so the span slides up to 0 and keeps its 3000 bins.
    EXPECT_EQ(wide.start, 0);
    EXPECT_EQ(wide.end, 3000);
    const FftSpanEdges whole = WidenFftSpan({4000, 4096}, 9000, kHalf);
    EXPECT_EQ(whole.start, 0);
    EXPECT_EQ(whole.end, kHalf);
}

}  // namespace

namespace {

TEST(FftSpanTest, KeyboardEntriesMayNarrowTheSpanBelowTen)
{
    const FftSpanEdges atEnd = EnterFftCentre({1000, 1400}, kHalf, kHalf);
    EXPECT_EQ(atEnd.start, kHalf - 2);
    EXPECT_EQ(atEnd.end, kHalf);
    const FftSpanEdges nearStart = EnterFftCentre({1000, 1400}, 50, kHalf);  // shrunk evenly
    EXPECT_EQ(nearStart.start, 0);
    EXPECT_EQ(nearStart.end, 100);
    const FftSpanEdges narrow = EnterFftWidth({1000, 1400}, 15, kHalf);
    // The 15 comes out as 20 bins, 10 on each side of 1200.
    EXPECT_EQ(narrow.start, 1190);
    EXPECT_EQ(narrow.end, 1210);
    const FftSpanEdges atTop = EnterFftWidth({4000, 4096}, 400, kHalf);
    // Around 4048 the end would be 4248, so the span slides down until it ends at 4096.
    EXPECT_EQ(atTop.start, kHalf - 400);
    EXPECT_EQ(atTop.end, kHalf);
}

}  // namespace
