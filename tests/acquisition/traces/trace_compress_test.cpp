#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "acquisition/traces/trace_builder.h"

namespace {

CompressView PerColumn(double r, ColumnRange columns = {})
{
    CompressView view;
    view.pointsPerColumn = r;
    view.columns = columns;
    return view;
}

class CompressTraceTest : public ::testing::Test {
protected:
    CompressTraceTest() : frame(kSampleBufBytes, 100), scratch(kTraceScratchBytes, 0) {}

    int Build(const CompressView& view, const SweepView& sweep = {}, const VerticalTransform& y = {})
    {
        return CompressTrace({frame, scratch}, view, sweep, y, trace);
    }
    uint8_t Max(size_t column) const { return trace[column]; }
    uint8_t Min(size_t column) const { return trace[kTraceColumns + column]; }

    std::vector<uint8_t> frame;
    std::vector<uint8_t> scratch;
    std::array<uint8_t, kTraceBytes> trace{};
};

TEST_F(CompressTraceTest, TenSamplesAColumnTakeTheNextOneAndTheOneAfter)
{
    for (size_t i = 0; i < kRecordSamples; ++i)
        frame[i] = static_cast<uint8_t>(20 + i / 35);
    ASSERT_EQ(Build(PerColumn(10.0)), 0);
    // Column c reads samples 10c..10c+10 and, being valid, sample 10c+11.
    for (size_t c : {0u, 1u, 350u, 697u})
        EXPECT_EQ(Max(c), frame[10 * c + 11]) << c;
    for (size_t c : {0u, 1u, 350u, 697u, 699u})
        EXPECT_EQ(Min(c), frame[10 * c]) << c;
    // The last two columns read ten samples; only the second-to-last adds the next one.
    EXPECT_EQ(Max(698), frame[6990]);
    EXPECT_EQ(Max(699), frame[6999]);
}

TEST_F(CompressTraceTest, TheSampleAfterARunJoinsOnlyWhenItIsAValidCode)
{
    struct Case {
        uint8_t code;
        uint8_t max;
        uint8_t min;
    };
    const Case cases[] = {{250, 250, 100}, {251, 100, 100}, {11, 100, 11}, {10, 100, 100}};
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), 100);
        frame[5] = c.code;
        ASSERT_EQ(Build(PerColumn(1.0)), 0);
        // Column 3 reads samples 3 and 4; sample 5 follows.
        EXPECT_EQ(Max(3), c.max) << int{c.code};
        EXPECT_EQ(Min(3), c.min) << int{c.code};
        EXPECT_EQ(std::max(Max(4), Max(5)), std::max<uint8_t>(c.code, 100)) << int{c.code};
    }
}

TEST_F(CompressTraceTest, ClampsScreenCodesToOneAndTwoHundredFiftyFive)
{
    struct Case {
        uint8_t code;
        int position;
        uint8_t shown;
    };
    const Case cases[] = {{200, 180, 253}, {201, 180, 254}, {202, 180, 255}, {250, 180, 255},
                          {120, 10, 3},    {119, 10, 2},    {118, 10, 1},    {0, 10, 1}};
    for (const Case& c : cases) {
        std::fill(frame.begin(), frame.end(), c.code);
        const VerticalTransform y(VerticalView{.acqPosition = 127, .position = c.position, .halted = true});
        ASSERT_EQ(Build(PerColumn(10.0), {}, y), 0);
        EXPECT_EQ(Max(100), c.shown) << int{c.code};
        EXPECT_EQ(Min(100), c.shown) << int{c.code};
    }
}

TEST_F(CompressTraceTest, MirroredFramesKeepTheLargerCodeOnTop)
{
    frame[50] = 180;
    const VerticalTransform y(VerticalView{.acqPosition = 127, .position = 127, .invertWord = 0x0101});
    ASSERT_EQ(Build(PerColumn(10.0), {}, y), 0);
    EXPECT_EQ(Max(5), 155);
    EXPECT_EQ(Min(5), 75);
}

// Stopped at 2.5 points per pixel R is 1.25: 887 sample steps are interpolated by ten and
// each column reads 13 of the points, 12 apart.
TEST_F(CompressTraceTest, InterpolatesANonWholeRatioByTen)
{
    frame[100] = 200;
    std::fill(scratch.begin(), scratch.end(), 7);
    ASSERT_EQ(Build(PerColumn(1.25)), 0);
    EXPECT_EQ(scratch[8869], 100);
    EXPECT_EQ(scratch[8870], 7);
    // Point 1000 is the spike; column 83 reads points 996..1008.
    EXPECT_EQ(Max(83), 200);
    // Column 82 reads 984..996 and joins 997 (170); column 84 starts at 1008 (120).
    EXPECT_EQ(Max(82), 170);
    EXPECT_EQ(Max(84), 120);
    EXPECT_EQ(Max(81), 100);
    EXPECT_EQ(Max(85), 100);
    // Column 83's minimum is the point after its run (1009: 110).
    EXPECT_EQ(Min(83), 110);
    EXPECT_EQ(Min(84), 100);
}

TEST_F(CompressTraceTest, StretchesAReadyFixedDepthFrameToTheTimeBaseOfNow)
{
    frame[55] = 200;
    CompressView view = PerColumn(10.0);
    view.readyFixedDepth = true;
    view.timebaseRatio = 0.5;
    ASSERT_EQ(Build(view), 0);
    // Five samples a column: 55 lies in column 11 (55..60) and ends column 10 (50..55).
    EXPECT_EQ(Max(10), 200);
    EXPECT_EQ(Max(11), 200);
    EXPECT_EQ(Max(9), 100);
    EXPECT_EQ(Max(12), 100);
}

TEST_F(CompressTraceTest, LeavesColumnsOutsideTheStartAndEndPixelsEmpty)
{
    ASSERT_EQ(Build(PerColumn(10.0, {100, 200})), 0);
    EXPECT_EQ(Max(99), 0);
    EXPECT_EQ(Max(100), 100);
    EXPECT_EQ(Max(200), 100);
    EXPECT_EQ(Max(201), 0);
    EXPECT_EQ(Build(PerColumn(0.0)), -1);
    EXPECT_EQ(Build(PerColumn(10.0, {300, 200})), -1);
}

TEST_F(CompressTraceTest, TheRollDisplayStartsAtTheRollIndex)
{
    frame[2] = 200;
    const SweepView sweep{.runStatus = run_status::kScan, .rollIndex = 6995, .rollWrapped = true};
    ASSERT_EQ(Build(PerColumn(10.0), sweep), 0);
    EXPECT_EQ(Max(0), 200);
    EXPECT_EQ(Max(1), 100);
}

TEST_F(CompressTraceTest, BlanksTheRollGapBeforeTheOldestPoint)
{
    struct Case {
        uint32_t rollIndex;
        size_t first;
        size_t end;
    };
    const Case cases[] = {{3000, 398, 402}, {6990, 0, 4}, {0, 698, 700}, {5, 697, 700}};
    for (const Case& c : cases) {
        const SweepView sweep{.runStatus = run_status::kScan, .rollIndex = c.rollIndex};
        ASSERT_EQ(Build(PerColumn(10.0), sweep), 0);
        for (size_t col = 0; col < kTraceColumns; ++col) {
            const bool blank = col >= c.first && col < c.end;
            EXPECT_EQ(Max(col) == 0, blank) << c.rollIndex << " column " << col;
            EXPECT_EQ(Min(col) == 0, blank) << c.rollIndex << " column " << col;
        }
    }
}

// The scan sweep draws over the previous sweep, with ten blank columns ahead of its point.
TEST_F(CompressTraceTest, BlanksTheScanGapAheadOfTheSweep)
{
    struct Case {
        uint32_t scanCount;
        size_t first;
        size_t end;
    };
    // Near the end the gap is 1400 - (a + 10) .. 699, a the sweep's column.
    const Case cases[] = {{1000, 200, 210}, {3445, 689, 699}, {3450, 0, 0},
                          {3475, 695, 700}, {3499, 691, 700}, {3500, 0, 0}};
    for (const Case& c : cases) {
        std::fill(trace.begin(), trace.end(), 77);
        const SweepView sweep{.rollMode = 1, .independent = true, .scanCount = c.scanCount};
        ASSERT_EQ(Build(PerColumn(10.0), sweep), 0);
        for (size_t col = 0; col < kTraceColumns; ++col) {
            const bool blank = col >= c.first && col < c.end;
            EXPECT_EQ(Max(col) == 0, blank) << c.scanCount << " column " << col;
            EXPECT_EQ(Min(col) == 0, blank) << c.scanCount << " column " << col;
        }
    }
}

TEST_F(CompressTraceTest, AScanSweepOfASlowTimeBaseEndsAtItsPoint)
{
    std::fill(trace.begin(), trace.end(), 77);
    for (size_t i = 0; i < 3500; ++i)
        frame[i] = static_cast<uint8_t>(20 + i / 20);
    const SweepView sweep{.rollMode = 1, .independent = true, .scanCount = 1000};
    CompressView view = PerColumn(10.0);
    view.acqTimebaseIndex = 26;
    ASSERT_EQ(Build(view, sweep), 0);
    // Five samples a column up to column 200; the gap follows, then the previous sweep.
    EXPECT_EQ(Min(100), frame[500]);
    EXPECT_EQ(Max(100), frame[506]);
    // The second-to-last column reads five samples and the one after.
    EXPECT_EQ(Min(199), frame[995]);
    EXPECT_EQ(Max(199), frame[1000]);
    EXPECT_EQ(Max(200), 0);
    EXPECT_EQ(Max(210), 77);
}

}  // namespace
