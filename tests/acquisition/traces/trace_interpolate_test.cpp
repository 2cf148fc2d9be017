/*
 * Drives InterpolateTrace over synthetic sample buffers and checks each stage of its result: the
 * crossing found in the snippet, the offset word derived from it, the span and point count, the
 * upsampled points, and the columns of the trace. The fixture owns the four work buffers and the
 * outputs, and Build hands them over with a view, a crossing search and a vertical transform. The
 * outputs are not reset between calls, so a test that builds twice starts its second run with the
 * placement of the first. Flat buffers below the trigger level are the default, so a test must
 * fill in an edge to get a crossing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "acquisition/traces/trace_builder.h"

namespace {

constexpr int kNormalSweep = 1;

// 10 upsampled points a column, 70 samples behind the screen, the trigger on CH1.
InterpolateView TableView(int channel = 0)
{
    // One sample becomes 100 upsampled points, so an insert factor of 10 columns a sample gives
    // 100 / 10 = 10 points a column, and 70 samples fill 700 columns. Passing channel 1 makes the
    // view that of a channel other than the trigger channel.
    InterpolateView view;
    view.channel = channel;
    view.triggerChannel = 0;
    view.insertFactor = 10.0;
    view.spanLower = 34'999'965;
    view.spanUpper = 35'000'035;
    view.acqTimebaseIndex = 10;
    view.trigSweep = kNormalSweep;
    return view;
}

// Holds one set of buffers and outputs per test. placement is both input and output: a channel
// that is not the trigger source takes its span from the trigger channel's stored offset word.
class InterpolateTraceTest : public ::testing::Test {
protected:
    // The frame and the snippet start flat at 100, below the level of 127 used by default, so
    // there is no edge to find until a test writes one.
    InterpolateTraceTest()
        : frame(kSampleBufBytes, 100), snippet(kTrigSnippetBytes, 100), scratch(kTraceScratchBytes, 0),
          upsample(kUpsampleBufBytes, 0)
    {
    }

    // Returns InterpolateTrace's status, 0 for a trace built and -1 for none; the other results
    // land in placement, span, count and trace. The default search looks for a rising edge through
    // 127, and the default transform leaves the codes as they are.
    int Build(const InterpolateView& view, const CrossingSearch& search = {.level = 127, .rising = true},
              const VerticalTransform& y = {})
    {
        return InterpolateTrace({frame, snippet, scratch, upsample}, view, search, y, placement, {span, count},
                                trace);
    }
    // The trace is two runs of kTraceColumns bytes, the column maxima first and the minima after
    // them.
    uint8_t Max(size_t column) const { return trace[column]; }
    uint8_t Min(size_t column) const { return trace[kTraceColumns + column]; }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> snippet;
    std::vector<uint8_t> scratch;
    std::vector<uint8_t> upsample;
    std::array<uint8_t, kTraceBytes> trace{};
    InterpolationPlacement placement;
    int64_t span = 0;
    int32_t count = 0;
};

TEST_F(InterpolateTraceTest, WithoutACrossingPlacesTheTraceAtTheFixedOffset)
{
    ASSERT_EQ(Build(TableView()), 0);
    EXPECT_EQ(placement.crossing, 50);
    EXPECT_EQ(placement.offsetWord[0], 30);
    EXPECT_EQ(span, 70 + 30 + 10);
    // The span of 110 samples gives 11000 points; the 50 points of the fixed crossing are dropped
    // from the front, leaving 10950.
    EXPECT_EQ(count, 110 * 100 - 50);
}

TEST_F(InterpolateTraceTest, TheSnippetsRisingEdgeGivesTheCrossingAndTheOffsetWord)
{
    std::fill(snippet.begin(), snippet.begin() + 20, 60);
    std::fill(snippet.begin() + 20, snippet.end(), 200);
    ASSERT_EQ(Build(TableView()), 0);
    // The edge between snippet samples 19 and 20 comes out of step n = 9 + k at
    // n - 4 + phase / 99: about point (19.5 - 5) x 100.
    EXPECT_NEAR(placement.crossing, 1450, 15);
    // The crossing counts upsampled points and the offset word counts columns, hence the division
    // by 10 points a column: 1450 gives 145 and a span of 70 + 145 + 10 = 225.
    EXPECT_EQ(placement.offsetWord[0], placement.crossing / 10);
    EXPECT_EQ(span, 70 + placement.crossing / 10 + 10);
}

// 5 ns/div: 10 pixels a sample, 35 samples each side of the trigger. The display read starts
// the frame 45 samples before the trigger (half a screen and the margin), the snippet 10
// before it; a rising 10 MHz sine through the level there lands on the screen centre.
TEST_F(InterpolateTraceTest, PlacesTheTriggerCrossingOnTheScreenCentre)
{
    // One period is 100 samples and the level of 127 is passed upward exactly at the trigger
    // index. The codes run from 77 to 177, well clear of both ends of the range.
    auto sine = [](std::vector<uint8_t>& samples, int trigger) {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(
                std::lround(127 + 50 * std::sin(2 * std::numbers::pi * (static_cast<int>(i) - trigger) / 100.0)));
    };
    sine(frame, 45);
    sine(snippet, 10);
    ASSERT_EQ(Build(TableView()), 0);
    std::vector<size_t> rising;
    // A column counts when its minimum and maximum straddle the level and its maximum is higher
    // than that of the column before, which rules out the falling side. The trigger lies 35
    // samples in, so the column expected is 35 x 10 = 350.
    for (size_t c = 1; c < kTraceColumns; ++c)
        if (Max(c) >= 127 && Min(c) < 127 && Max(c - 1) < Max(c))
            rising.push_back(c);
    ASSERT_FALSE(rising.empty());
    EXPECT_NEAR(static_cast<double>(rising[0]), 350.0, 2.0);
    EXPECT_TRUE(std::all_of(trace.begin(), trace.end(), [](uint8_t v) { return v >= 1 && v <= 254; }));
}

TEST_F(InterpolateTraceTest, AnAutoTriggerIsNotLookedFor)
{
    std::fill(snippet.begin(), snippet.begin() + 20, 60);
    std::fill(snippet.begin() + 20, snippet.end(), 200);
    // The snippet holds the same edge that gives a crossing near 1450 when it is searched; with
    // skip set the fixed crossing of 50 and offset word of 30 apply instead.
    ASSERT_EQ(Build(TableView(), {.skip = true, .level = 127, .rising = true}), 0);
    EXPECT_EQ(placement.crossing, 50);
    EXPECT_EQ(placement.offsetWord[0], 30);
}

// The upsampled frame moves by the crossing less the display read's phase, and by its
// remainder in columns.
TEST_F(InterpolateTraceTest, ShiftsTheUpsampledFrameByThePhaseAndTheRemainder)
{
    // A ramp gives neighbouring samples different codes, so a shift by the wrong number of points
    // shows up in the comparison, which flat data would hide.
    for (size_t i = 0; i < 200; ++i)
        frame[i] = static_cast<uint8_t>(20 + i);
    struct Case {
        int32_t phase;
        int32_t remainder;
        int64_t from;
    };
    // With the crossing at 50, phase 20 leaves a lead of 30 points and a remainder of 2 columns
    // adds 2 x 10. A phase of 80 is beyond the crossing and is not subtracted. A remainder of -10
    // would start at 30 - 100 = -70, so the start is held at 0.
    const Case cases[] = {{20, 2, 30 + 20}, {0, 0, 50}, {80, 0, 50}, {20, -10, 0}};
    for (const Case& c : cases) {
        InterpolateView view = TableView();
        view.interpPhase = c.phase;
        view.interpRemainder = c.remainder;
        ASSERT_EQ(Build(view), 0);
        // The point count is shortened by the phase lead alone; the remainder moves the start of
        // the copy but leaves the count as it is.
        const int64_t lead = c.phase <= 50 ? 50 - c.phase : 50;
        ASSERT_EQ(count, span * 100 - lead) << c.phase;
        EXPECT_TRUE(std::equal(upsample.begin(), upsample.begin() + 9000, scratch.begin() + c.from))
            << c.phase << " " << c.remainder;
    }
}

TEST_F(InterpolateTraceTest, TheOtherChannelFollowsTheTriggerChannelsOffset)
{
    // Stands in for the result of an earlier build of the trigger channel. Channel 1 must read
    // this 77 for its span, while its own word becomes 10.
    placement.offsetWord[0] = 77;
    ASSERT_EQ(Build(TableView(1)), 0);
    EXPECT_EQ(span, 70 + 77 + 10);
    EXPECT_EQ(placement.offsetWord[1], 10);

    InterpolateView external = TableView(1);
    // With no channel as trigger source there is no stored word to follow, so the span falls back
    // to the fixed offset of 30, even though word 0 still holds 77.
    external.triggerChannel = -1;
    ASSERT_EQ(Build(external), 0);
    EXPECT_EQ(span, 70 + 30 + 10);
}

TEST_F(InterpolateTraceTest, SlowAutoSweepsUpsampleLinearly)
{
    for (size_t i = 0; i < 100; ++i)
        frame[i] = static_cast<uint8_t>(i % 2 == 0 ? 100 : 150);
    InterpolateView view = TableView();
    // Timebase index 26 together with sweep 0 selects the linear path, where the span stays at the
    // 70 samples of the view with no offset or margin added.
    view.acqTimebaseIndex = 26;
    view.trigSweep = 0;
    ASSERT_EQ(Build(view), 0);
    EXPECT_EQ(span, 70);
    EXPECT_EQ(count, 7000);
    // Point 150 lies halfway between samples 1 and 2, that is between 150 and 100. Fractions are
    // cut off: point 99 is 100 + 50 x 0.99 = 149.5, stored as 149, and point 199 is 100.5, stored
    // as 100.
    EXPECT_EQ(upsample[150], 125);
    EXPECT_EQ(upsample[250], 125);
    EXPECT_EQ(upsample[99], 149);
    EXPECT_EQ(upsample[199], 100);
    EXPECT_EQ(upsample[299], 149);
}

// Interpolated codes stay within 1..254, and the point after a column's run joins only when
// it is such a code.
TEST_F(InterpolateTraceTest, ColumnsTakeGPointsAndAValidPointAfter)
{
    struct Case {
        uint8_t peak;
        uint8_t column29;
        uint8_t column30;
    };
    // Sample 3 is point 300, the first of column 30 and the one just after column 29's run of 290
    // to 299. A peak of 200 joins column 29 as well. A peak of 255 does not, which leaves point
    // 299 as its maximum, 100 + 155 x 0.99 = 253.45 cut to 253, while column 30 shows the peak as
    // 254.
    const Case cases[] = {{200, 200, 200}, {255, 253, 254}};
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), 100);
        frame[3] = c.peak;
        InterpolateView view = TableView();
        view.acqTimebaseIndex = 26;
        view.trigSweep = 0;
        ASSERT_EQ(Build(view), 0);
        EXPECT_EQ(Max(29), c.column29) << int{c.peak};
        EXPECT_EQ(Max(30), c.column30) << int{c.peak};
        EXPECT_EQ(Min(0), 100);
    }
    // The lower end is held in the same way: a frame of zeros comes out as 1 in both the maxima
    // and the minima.
    std::fill(frame.begin(), frame.end(), 0);
    InterpolateView view = TableView();
    view.acqTimebaseIndex = 26;
    view.trigSweep = 0;
    ASSERT_EQ(Build(view), 0);
    EXPECT_EQ(Max(10), 1);
    EXPECT_EQ(Min(10), 1);
}

TEST_F(InterpolateTraceTest, ATriggerBeforeTheRecordLeavesTheBlockReadTrace)
{
    // The marker value shows that this refusal happens before the trace is touched. The refusal
    // below for too few points a column returns the same -1 but leaves the trace cleared to 0, so
    // the status alone does not tell a caller what the trace holds.
    std::fill(trace.begin(), trace.end(), 77);
    InterpolateView view = TableView();
    view.triggerBeforeRecord = true;
    EXPECT_EQ(Build(view), -1);
    EXPECT_TRUE(std::all_of(trace.begin(), trace.end(), [](uint8_t v) { return v == 77; }));

    view = TableView();
    view.insertFactor = 200.0;  // half a point a column
    EXPECT_EQ(Build(view), -1);
    EXPECT_TRUE(std::all_of(trace.begin(), trace.end(), [](uint8_t v) { return v == 0; }));
}

TEST_F(InterpolateTraceTest, TheZoomWindowSetsThePointsPerColumnAndTheSpan)
{
    InterpolateView view = TableView();
    view.zoom = true;
    view.windowWord = 20;
    view.windowFirst = 34'999'980;
    // The window's 40 samples replace the 70 of the view in the span, while the offset of 30 and
    // the margin of 10 are added as before.
    view.windowLast = 35'000'020;
    ASSERT_EQ(Build(view), 0);
    EXPECT_EQ(placement.offsetWord[0], 30);
    EXPECT_EQ(span, 40 + 30 + 10);
}

// A span from a loaded record that is larger than the buffers is cut to them.
TEST_F(InterpolateTraceTest, AHugeSpanStaysInsideTheBuffers)
{
    InterpolateView view = TableView();
    view.spanLower = 0;
    // 70,000,000 samples at 100 points each would be 7,000,000,000 points, more than the 32-bit
    // count can hold as well as more than the buffer. The second build checks the same bound on
    // the linear path.
    view.spanUpper = 70'000'000;
    ASSERT_EQ(Build(view), 0);
    EXPECT_LE(count, static_cast<int32_t>(kUpsampleBufBytes));
    view.acqTimebaseIndex = 26;
    view.trigSweep = 0;
    ASSERT_EQ(Build(view), 0);
    EXPECT_LE(count, static_cast<int32_t>(kUpsampleBufBytes));
}

}  // namespace
