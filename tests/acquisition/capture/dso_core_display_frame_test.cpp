/*
 * Checks how a display frame is read from the FPGA: the step between samples, the start address,
 * the number of bytes and the points per column. Each case acquires a frame first, then overrides
 * the horizontal settings, notes the write count and calls ReadDisplayFrame. Register writes after
 * that mark and the FIFO byte count show which plan was taken: plain, zoomed, interpolated or
 * block read. The last test covers the sample rate handed to the FFT.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dso_core_rig.h"
#include "platform/fpga_registers.h"

namespace {

namespace hf = horizontal_field;

// The step word is 32 bits wide and split over two registers, the low half here and the high half
// in the next one.
constexpr int kStepLow = 160;
constexpr int kStepHigh = 162;

TEST(DsoCoreDisplayFrameTest, StepWordLengthAndPointsPerColumnFollowThePointsPerPixel)
{
    struct Case {
        const char* name;
        int16_t status;
        int16_t depthCode;
        double pointsPerPixel;
        int stepWord;
        int64_t readLength;
        double pointsPerColumn;
    };
    // The step word is in sixteenths for whole steps: 20 points per pixel read at step 2 give 2 *
    // 16 = 32 and 10 points per column, 7000 in all. For 2.5 the word is 2 * 16 + 5. The length is
    // 700 columns times the points per column, so 2.5 when stopped gives 700 * 1.25 = 875; the
    // deep rule is the exception, with 3500.
    const Case cases[] = {
        {"2.5 points/pixel", run_status::kAuto, 0, 2.5, 0x25, 700, 1.0},
        {"20 points/pixel", run_status::kAuto, 0, 20.0, 32, 7000, 10.0},
        {"whole below 10", run_status::kAuto, 0, 4.0, 16, 2800, 4.0},
        {"above 10, not a tenfold", run_status::kAuto, 0, 25.0, 25 * 16, 700, 1.0},
        {"stopped, 2.5 points/pixel", run_status::kStop, 0, 2.5, 0x25, 875, 1.25},
        // Stopped on a deep record with far-apart samples: depth / k samples.
        {"stopped deep rule", run_status::kStop, 4, 20000.0, 2000 * 16, 3500, 10.0},
        {"stopped, shallow depth", run_status::kStop, 3, 20000.0, 2000 * 16, 7000, 10.0},
    };
    for (const Case& c : cases) {
        DsoCoreRig rig;
        ASSERT_TRUE(rig.AcquireFrame());
        rig.SetRunStatus(c.status);
        rig.settings.SetState(state_field::kMemDepthCode, c.depthCode);
        rig.settings.SetHorizontal(0, hf::kInterpFactor, 1.0);
        // Both the running and the stopped factor are set, so the run status alone selects the
        // rule and not a leftover value.
        rig.settings.SetHorizontal(0, hf::kRecordPointsPerPixel, c.pointsPerPixel);
        rig.settings.SetHorizontal(0, hf::kStoppedPointsPerPixel, c.pointsPerPixel);
        rig.settings.SetHorizontal(0, hf::kExportStart, uint32_t{1234});
        const size_t first = rig.Writes();
        EXPECT_EQ(rig.core.ReadDisplayFrame(0, 7000), 0);
        // A register that was not written yields -1, whose set bits make the combined word
        // negative, so it cannot match an expected step. The shift binds tighter than the or.
        const int word = rig.LastWrite(first, kStepLow).value_or(-1) | rig.LastWrite(first, kStepHigh).value_or(-1) << 16;
        EXPECT_EQ(word, c.stepWord) << c.name;
        EXPECT_EQ(rig.LastWrite(first, fpga_reg::kReadStartLow), 1234) << c.name;
        // The stream is read in whole blocks up to the length and one block more.
        EXPECT_EQ(rig.FifoBytesRead(), (c.readLength + 32 + 31) / 32 * 32) << c.name;
        EXPECT_DOUBLE_EQ(rig.settings.Horizontal(0, hf::kPointsPerColumn), c.pointsPerColumn) << c.name;
    }
}

TEST(DsoCoreDisplayFrameTest, ZoomWindowReadsFromItsStartAtItsOwnStep)
{
    struct Case {
        uint32_t windowWord;  // W
        double windowSamples;
        int stepWord;
        int64_t readLength;
        double pointsPerColumn;
    };
    // A window of 40 samples per pixel is read at step 4, leaving 10 per column; one of 5 is read
    // at step 1, so 700 * 5 = 3500 samples suffice.
    const Case cases[] = {{40, 40.0, 4 * 16, 7000, 10.0}, {5, 5.0, 16, 3500, 5.0}};
    for (const Case& c : cases) {
        DsoCoreRig rig;
        ASSERT_TRUE(rig.AcquireFrame());
        rig.settings.SetState(state_field::kZoomOn, int16_t{1});
        rig.settings.SetHorizontal(0, hf::kWindowInterpFactor, 1.0);
        rig.settings.SetHorizontal(0, hf::kWindowDotStep, c.windowWord);
        rig.settings.SetHorizontal(0, hf::kWindowSamplesPerPixel, c.windowSamples);
        rig.settings.SetHorizontal(0, hf::kWindowStart, uint32_t{4321});
        const size_t first = rig.Writes();
        ASSERT_EQ(rig.core.ReadDisplayFrame(0, 7000), 0);
        EXPECT_EQ(rig.LastWrite(first, kStepLow), c.stepWord) << c.windowWord;
        EXPECT_EQ(rig.LastWrite(first, fpga_reg::kReadStartLow), 4321);
        // The byte count is the length plus one block of 32, rounded up: 3500 gives 3552 and 7000
        // gives 7040.
        EXPECT_EQ(rig.FifoBytesRead(), (c.readLength + 32 + 31) / 32 * 32) << c.windowWord;
        EXPECT_DOUBLE_EQ(rig.settings.Horizontal(0, hf::kPointsPerColumn), c.pointsPerColumn);
    }
}

TEST(DsoCoreDisplayFrameTest, InterpolatedReadStartsHalfAScreenBeforeTheTrigger)
{
    struct Case {
        const char* name;
        int16_t status;
        double insertFactor;  // pixels per stored point
        int64_t trigPos;
        int32_t start;
    };
    const Case cases[] = {
        // x = 175 points each side; d = 1000 is 500 points at 2 pixels a point; margin -10.
        {"running", run_status::kAuto, 2.0, 35'000'000 - 1000, 500 - 175 - 10},
        {"ready", run_status::kReady, 2.0, 35'000'000 - 1000, 500 - 175 - 5},
        {"trigger right of centre", run_status::kAuto, 2.0, 35'000'000 + 1000, -500 - 175 - 10},
        // Below a tenth of a pixel per point there is no divisor: the trigger sits on a point.
        {"tiny insert factor", run_status::kAuto, 0.05, 35'000'000 - 1000, -7000 - 10},
        // Not set yet: half a screen would be more points than any record; nothing is placed.
        {"insert factor not set", run_status::kAuto, 0.0, 35'000'000 - 1000, -10},
        {"insert factor far too small", run_status::kAuto, 1e-300, 35'000'000 - 1000, -10},
    };
    for (const Case& c : cases) {
        DsoCoreRig rig;
        ASSERT_TRUE(rig.AcquireFrame());
        rig.SetRunStatus(c.status);
        rig.settings.SetState(state_field::kTrigSourceCode, int16_t{1});  // not this channel
        // A factor of 100 selects the interpolated read, where the plain and zoomed cases use 1.
        rig.settings.SetHorizontal(0, hf::kInterpFactor, 100.0);
        rig.settings.SetHorizontal(0, hf::kInsertFactor, c.insertFactor);
        rig.settings.SetHorizontal(0, hf::kTrigPos, c.trigPos);
        // Lies below each trigger position in the table, so the trigger counts as inside memory
        // and the block read is not taken.
        rig.settings.SetHorizontal(0, hf::kLowerLimit, int64_t{34'000'000});
        const size_t first = rig.Writes();
        ASSERT_EQ(rig.core.ReadDisplayFrame(0, 7000), 0);
        // The start may be negative and is sent as two 16-bit halves. For -685 they are 0xFD53 and
        // 0xFFFF, and joining them restores the sign.
        const int start = rig.LastWrite(first, fpga_reg::kReadStartLow).value_or(0) | rig.LastWrite(first, 150).value_or(0) << 16;
        EXPECT_EQ(start, c.start) << c.name;
        EXPECT_EQ(rig.LastWrite(first, kStepLow), 16) << c.name;
        EXPECT_EQ(rig.FifoBytesRead(), 1440) << c.name;  // 1400 and a block, in whole blocks
        EXPECT_DOUBLE_EQ(rig.settings.Horizontal(0, hf::kPointsPerColumn), 1.0);
    }
}

TEST(DsoCoreDisplayFrameTest, TriggerOutsideMemoryTakesTheBlockReadIntoBothHalves)
{
    DsoCoreRig rig;
    ASSERT_TRUE(rig.AcquireFrame());
    rig.settings.SetHorizontal(0, hf::kInterpFactor, 100.0);
    rig.settings.SetHorizontal(0, hf::kInsertFactor, 10.0);
    // The trigger at 100 lies below the lower limit of 200, which is what makes it fall outside
    // memory.
    rig.settings.SetHorizontal(0, hf::kTrigPos, int64_t{100});
    rig.settings.SetHorizontal(0, hf::kLowerLimit, int64_t{200});
    const size_t first = rig.Writes();
    ASSERT_EQ(rig.core.ReadDisplayFrame(1, 7000), 0);
    const RegWrites writes = rig.board.WritesSince(first);
    // The whole write list is compared, so this path must set register 276, clear it again and
    // write no step or start address.
    const RegWrites expected = {{276, 1}, {276, 0}};
    EXPECT_EQ(writes, expected);
    const uint8_t* trace = rig.core.GetTraceBuffer(1);
    // The block is copied into both halves of the trace. ASSERT stops at the first difference
    // instead of reporting each column.
    for (size_t column = 0; column < kTraceColumns; ++column)
        ASSERT_EQ(trace[column], trace[kTraceColumns + column]) << column;
}

TEST(DsoCoreDisplayFrameTest, DecimatedRateFollowsTheFftLengthTiers)
{
    struct Case {
        int length;
        double rate;
    };
    // 100 us/div: 500,000 pixels a second, at a real rate of 1e9.
    const Case cases[] = {{8192, 5e6}, {65536, 5e7}, {131072, 5e8}, {1048576, 1e9}};
    // The rates are 10, 100 and 1000 times the 500,000 pixels a second. The next tenfold would be
    // 5e9, above the real rate, so the longest length gets 1e9.
    for (const Case& c : cases) {
        DsoCoreRig rig;
        rig.settings.SetHorizontal(0, hf::kTimebaseIndex, int16_t{18});
        rig.settings.SetHorizontal(0, hf::kSampleRate, 1e9);
        rig.core.SetFftLength(c.length);
        EXPECT_DOUBLE_EQ(rig.core.CalcDecimatedRate(), c.rate) << c.length;
        double rate = 0;
        std::vector<uint8_t> block(16);
        // The FFT input must report the same rate through its pointer, or the frequency axis would
        // not fit the samples.
        EXPECT_EQ(rig.core.GetFftInput(block, 16, &rate), 16);
        EXPECT_DOUBLE_EQ(rate, c.rate);
    }
}

}  // namespace
