/*
 * Checks the ring of 200 rows that holds recent spectra, one byte a column. A row is scaled on its
 * own, its lowest level to 1 and its highest to 255, which leaves 0 for cells that were not
 * written. A write with slice 0 fills the row at index, then advances index and the frame count; a
 * write with a slice number replaces that stored row. Slices count back from the newest row, which
 * is slice 1.
 */
#include "math/fft/fft_waterfall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace {

const uint8_t* Row(const FftWaterfall& waterfall, int32_t row)
{
    // The stride is kFftColumns even when a mode fills only 350 or 500 cells of the row.
    return waterfall.rows.data() + static_cast<size_t>(row) * kFftColumns;
}

TEST(FftWaterfallTest, AConstantSpectrumIsARowOfOnes)
{
    for (const int32_t mode : {fft_display::kWaterfall1, fft_display::kWaterfall2}) {
        FftTrace trace{};
        // Lowest and highest are equal, so the range to scale by is zero and the row must still
        // get a defined value.
        trace.fill(130.0F);
        FftWaterfall waterfall;
        WriteFftWaterfallRow(trace, mode, 500, 0, waterfall);
        const int32_t columns = mode == fft_display::kWaterfall1 ? 350 : 500;
        EXPECT_TRUE(std::all_of(Row(waterfall, 0), Row(waterfall, 0) + columns, [](uint8_t b) { return b == 1; }))
            << mode;
        EXPECT_EQ(Row(waterfall, 0)[columns], 0) << mode;
        EXPECT_EQ(waterfall.index, 1);
        EXPECT_EQ(waterfall.countText, "FFT Cnt: 1");
    }
}

TEST(FftWaterfallTest, TheNarrowRowTakesPairMaximaAndStaysWithinTheWidth)
{
    FftTrace trace{};
    trace.fill(27.0F);
    trace[1] = 227.0F;    // column 1 of the 350 reads columns 1 and 2
    trace[499] = 227.0F;  // the last reads 499 only, never the stale column 500
    trace[500] = 227.0F;
    // Cell 175 starts at 175 x 500 / 350 = 250 and takes in this column as well.
    trace[251] = std::numeric_limits<float>::quiet_NaN();
    FftWaterfall waterfall;
    WriteFftWaterfallRow(trace, fft_display::kWaterfall1, 500, 0, waterfall);
    const uint8_t* row = Row(waterfall, 0);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[1], 1);
    EXPECT_EQ(row[349], 255);
    EXPECT_EQ(row[347], 1);
    EXPECT_EQ(row[175], 1);  // the NaN reads as the lowest level
}

TEST(FftWaterfallTest, TheRowsRollOverAtTwoHundredAndTheCountKeepsGoing)
{
    FftTrace trace{};
    trace.fill(100.0F);
    FftWaterfall waterfall;
    for (int i = 0; i < 199; ++i)
        WriteFftWaterfallRow(trace, fft_display::kWaterfall2, 500, 0, waterfall);
    // After 199 writes row 199 is still free, so nothing has been overwritten.
    EXPECT_FALSE(waterfall.wrapped);
    EXPECT_EQ(waterfall.StoredRows(), 199);
    trace[10] = 200.0F;
    WriteFftWaterfallRow(trace, fft_display::kWaterfall2, 500, 0, waterfall);
    EXPECT_EQ(Row(waterfall, 199)[10], 255);
    EXPECT_TRUE(waterfall.wrapped);
    EXPECT_EQ(waterfall.index, 0);
    EXPECT_EQ(waterfall.newest, 0);
    EXPECT_EQ(FftSliceRow(waterfall, 1), 199);
    // With index at 0, slice 200 is (0 - 200) modulo 200 = 0: the oldest row, which the next write
    // replaces.
    EXPECT_EQ(FftSliceRow(waterfall, 200), 0);
    trace[20] = 200.0F;
    WriteFftWaterfallRow(trace, fft_display::kWaterfall2, 500, 0, waterfall);
    EXPECT_EQ(Row(waterfall, 0)[20], 255);
    EXPECT_EQ(waterfall.frames, 201);
    EXPECT_EQ(waterfall.StoredRows(), 200);
}

TEST(FftWaterfallTest, AStoppedRowStaysInPlaceAndIsNotCounted)
{
    FftTrace trace{};
    trace.fill(100.0F);
    FftWaterfall waterfall;
    WriteFftWaterfallRow(trace, fft_display::kWaterfall2, 500, 0, waterfall);
    WriteFftWaterfallRow(trace, fft_display::kWaterfall2, 500, 0, waterfall);
    trace[3] = 150.0F;
    // With index at 2, slice 2 is row 2 - 2 = 0.
    WriteFftWaterfallRow(trace, fft_display::kWaterfall2, 500, 2, waterfall);
    EXPECT_EQ(Row(waterfall, 0)[3], 255);  // slice 2: the older of the two rows
    EXPECT_EQ(Row(waterfall, 1)[3], 1);
    EXPECT_EQ(waterfall.index, 2);
    EXPECT_EQ(waterfall.frames, 2);
}

TEST(FftWaterfallTest, TheCountTextTopsOutAboveOneHundredThousand)
{
    struct Case {
        int32_t framesBefore;
        const char* text;
    };
    // The count goes up before the text is made, so 99999 shows as 100000 and only the frame after
    // it changes the wording.
    const Case cases[] = {{99999, "FFT Cnt: 100000"}, {100000, "FFT Cnt > 100000"}, {0, "FFT Cnt: 1"}};
    FftTrace trace{};
    for (const Case& c : cases) {
        FftWaterfall waterfall;
        waterfall.frames = c.framesBefore;
        WriteFftWaterfallRow(trace, fft_display::kWaterfall1, 500, 0, waterfall);
        EXPECT_EQ(waterfall.countText, c.text) << c.framesBefore;
    }
}

TEST(FftWaterfallTest, ClearingForgetsRowsAndCounts)
{
    FftTrace trace{};
    trace[5] = 1.0F;
    FftWaterfall waterfall;
    // 250 writes go past the wrap, so Clear has to undo a full ring and not just a rising index.
    for (int i = 0; i < 250; ++i)
        WriteFftWaterfallRow(trace, fft_display::kWaterfall2, 500, 0, waterfall);
    waterfall.Clear();
    EXPECT_EQ(waterfall.StoredRows(), 0);
    EXPECT_EQ(waterfall.index, 0);
    EXPECT_TRUE(std::all_of(waterfall.rows.begin(), waterfall.rows.end(), [](uint8_t b) { return b == 0; }));
}

}  // namespace
