// The vertical system on the simulated board: what it writes, and what the frames read back
// show of it.

#include <gtest/gtest.h>

#include <algorithm>

#include "acquisition/capture/frame_readback.h"
#include "acquisition/vertical/vertical_record.h"
#include "platform/fpga_registers.h"
#include "vertical_rig.h"

namespace {

namespace vr = vertical_record;

// Checks the vertical system from both ends: the register writes it sends, and the frames and
// display raster that the simulated board returns for a known sine. The fixture stores the CH1
// settings, feeds the signal and programs the time base by hand, because the horizontal system is
// a recording double. Each test then loads the vertical system itself, changes scale or position,
// and compares the write log with the span of a fresh frame or with the lit raster rows.
constexpr uint32_t kCh1DcBit = 0x1;
// The range comparisons are made under this mask, so the DC bit and the bits outside CH1's range
// do not affect them.
constexpr uint32_t kCh1RangeBitsMask = 0x20 | 0x4 | 0x2 | 0xC0;

struct Span {
    int low;
    int high;
};

// The frame must hold at least one sample, because both iterators are dereferenced.
Span SpanOf(const std::vector<uint8_t>& frame)
{
    const auto [low, high] = std::minmax_element(frame.begin(), frame.end());
    return {*low, *high};
}

class YsystemBoardTest : public ::testing::Test {
protected:
    // CH1 on at 500 mV/div, centred, a 1 kHz 2 Vpp sine, a 7000-point record at 200 us/div.
    void SetUp() override
    {
        // The settings are stored here but not loaded, so that a test can mark the write log
        // before its own Load.
        rig.StoreCh1At500mV();
        rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000.0, 2.0);
        ProgramTimeBase();
    }

    void ProgramTimeBase()
    {
        rig.ProgramRecord7kAt200us();
        FpgaBus& bus = rig.board.bus;
        // The raster: columns 0..699, one ADC sample a column.
        bus.WriteReg(fpga_reg::kStartPixel, 0);
        bus.WriteReg(fpga_reg::kEndPixel, 699);
        bus.WriteReg(fpga_reg::kPixelDotsLow, 16);
        bus.WriteReg(fpga_reg::kPixelDotsHigh, 0);
    }

    // The rows of the display raster that hold a lit cell.
    std::vector<int> LitRasterRows()
    {
        std::vector<uint8_t> raster(kDisplayFrameBytes);
        rig.board.bus.WriteReg(fpga_reg::kFrameDump, 1);
        rig.board.bus.ReadFrame(std::span<uint8_t, kDisplayFrameBytes>(raster.data(), kDisplayFrameBytes));
        rig.board.bus.WriteReg(fpga_reg::kFrameDump, 0);
        std::vector<int> rows;
        // Each row is added once, at its first lit column, and the rows come out in ascending
        // order. So front() is the top of the trace and back() the bottom.
        for (int row = 0; row < 200; ++row)
            for (int column = 0; column < 700; ++column)
                if (raster[static_cast<size_t>(row * 700 + column)] != 0) {
                    rows.push_back(row);
                    break;
                }
        return rows;
    }

    Span FreshFrameSpan()
    {
        // The clock is simulated and has to be advanced by hand to give the new acquisition time
        // to run before the readout.
        rig.board.bus.ResetAcquire();
        rig.board.clock.Advance(20);
        const std::optional<std::vector<uint8_t>> frame = ReadFrame(rig.board.bus, FrameReadout{});
        EXPECT_TRUE(frame);
        // A failed readout gives {-1, -1}, so the caller's range checks fail as well and the empty
        // optional is not dereferenced. ASSERT_TRUE cannot be used in a function that returns a
        // value.
        return frame ? SpanOf(*frame) : Span{-1, -1};
    }

    VerticalRig rig;
};

TEST_F(YsystemBoardTest, LoadProgramsTheStoredScaleAndCentresTheTrace)
{
    const size_t first = rig.board.WriteCount();
    rig.Load();
    const RegWrites writes = rig.board.WritesSince(first);

    const std::optional<uint32_t> word = rig.LastFrontEndWord(writes);
    ASSERT_TRUE(word);
    EXPECT_EQ(*word & kCh1RangeBitsMask, 0x4u | 0xC0u);  // 500 mV/div
    EXPECT_EQ(*word & kCh1DcBit, kCh1DcBit);
    const auto dacs = DacWrites(writes);
    ASSERT_FALSE(dacs.empty());
    // A centred trace adds no distance, so the last DAC code is the bare offset code of row 11.
    EXPECT_EQ(dacs.back(), (std::pair<int, int>{0, rig.CaliU16(0, 11, cali_row::kOffsetCodes)}));

    // 2 Vpp is 1 V to each side, two divisions at 500 mV/div. With 25 codes a division that is 127
    // - 50 = 77 to 127 + 50 = 177.
    const Span span = FreshFrameSpan();
    EXPECT_NEAR(span.low, 77, 2);
    EXPECT_NEAR(span.high, 177, 2);
}

TEST_F(YsystemBoardTest, StepDownRestartsAtTheNextScaleAndStopsAtTheLimit)
{
    rig.Load();
    rig.state.SetRunStatus(0, run_status::kAuto);
    const size_t first = rig.board.WriteCount();
    rig.vertical.StepChScale(0, -1);
    const RegWrites writes = rig.board.WritesSince(first);

    EXPECT_EQ(rig.vertical.GetChScaleIndex(0), 10);
    const std::optional<uint32_t> word = rig.LastFrontEndWord(writes);
    ASSERT_TRUE(word);
    EXPECT_EQ(*word & kCh1RangeBitsMask, 0x4u | 0x40u);  // 200 mV/div
    const auto dacs = DacWrites(writes);
    ASSERT_FALSE(dacs.empty());
    EXPECT_EQ(dacs.back(), (std::pair<int, int>{0, rig.CaliU16(0, 10, cali_row::kOffsetCodes)}));
    // The restart: start, the front-end word, then the reset.
    ASSERT_GE(writes.size(), 11u);
    // The last eleven writes are compared, so whatever the step sends before the restart is left
    // open. The front-end word goes out in two halves between 24 at 0 and 24 at 1.
    const RegWrites tail(writes.end() - 11, writes.end());
    const RegWrites restart{{0, 1},  {128, 1}, {24, 0}, {26, static_cast<int>(*word & 0xFFFF)}, {28, static_cast<int>(*word >> 16)},
                            {24, 1}, {0, 0},   {0, 1},  {128, 0}, {0, 0}, {122, 0}};
    EXPECT_EQ(tail, restart);

    // At 200 mV/div the same 1 V is five divisions, 125 codes: 127 - 125 = 2 to 127 + 125 = 252.
    const Span span = FreshFrameSpan();
    EXPECT_NEAR(span.low, 2, 2);
    EXPECT_NEAR(span.high, 252, 2);

    // Six steps lead from index 10 to the top index, 16. The prompt is cleared before the seventh,
    // so that id 1 can come from the refused step alone.
    for (int i = 0; i < 6; ++i)
        rig.vertical.StepChScale(0, +1);
    EXPECT_EQ(rig.vertical.GetChScaleIndex(0), 16);
    rig.prompts.Clear();
    rig.vertical.StepChScale(0, +1);
    EXPECT_EQ(rig.vertical.GetChScaleIndex(0), 16);
    EXPECT_EQ(rig.prompts.GetId(), 1);
}

TEST_F(YsystemBoardTest, PositionStepWhileStoppedShiftsTheHeldFrameOnly)
{
    rig.Load();
    rig.vertical.SetChOnOff(0, 1);
    rig.board.bus.ResetAcquire();
    rig.board.clock.Advance(20);
    // Frames reach the raster when 170 falls.
    rig.board.bus.WriteReg(fpga_reg::kFrameDump, 1);
    rig.board.bus.WriteReg(fpga_reg::kFrameDump, 0);
    const std::optional<std::vector<uint8_t>> before = ReadFrame(rig.board.bus, FrameReadout{}, true);
    ASSERT_TRUE(before);
    rig.state.SetRunStatus(0, run_status::kStop);
    // Latching makes the present position, 127, the acquired one. The shift of 50 in 218 and the
    // unchanged code 127 in 212 are both measured against it.
    rig.vertical.LatchAcqSettings();
    const std::vector<int> rowsBefore = LitRasterRows();
    ASSERT_FALSE(rowsBefore.empty());

    const size_t first = rig.board.WriteCount();
    rig.horizontal.calls.clear();
    rig.vertical.AdjustChPos(0, +50);
    const RegWrites writes = rig.board.WritesSince(first);

    const int gain = static_cast<int>(Load(std::span<const uint8_t>(rig.info->bytes), InVerticalRecord(0, vr::kFineGainSent)));
    // Values copied from the log are not checked at this point; the registers, their order, the
    // shift and CH1's gain are.
    const RegWrites expected{{128, 1},  {128, 1},    {218, 50}, {220, static_cast<int>(writes[3].second)},
                             {212, writes[4].second}, {214, gain}, {210, 3}, {216, writes[7].second},
                             {210, 3}, {122, 1},    {122, 0}};
    EXPECT_EQ(writes, expected);
    EXPECT_TRUE(DacWrites(writes).empty());
    ASSERT_EQ(rig.horizontal.calls.size(), 1u);
    EXPECT_EQ(rig.horizontal.calls[0].name, "ApplyDotMode");
    // Nine writes come before the call, so the dot mode is applied after the last 210 and before
    // the pulse on 122.
    EXPECT_EQ(rig.horizontal.calls[0].writeIndex, first + 9);
    EXPECT_EQ(writes[4].second & 0xFF, 127);

    const std::optional<std::vector<uint8_t>> after = ReadFrame(rig.board.bus, FrameReadout{}, true);
    ASSERT_TRUE(after);
    // The samples stay the same although the trace moves: the shift acts on the drawing and not on
    // the held data.
    EXPECT_EQ(*after, *before);
    const std::vector<int> rowsAfter = LitRasterRows();
    ASSERT_FALSE(rowsAfter.empty());
    // The top of the trace leaves the screen.
    EXPECT_EQ(rowsAfter.front(), std::max(rowsBefore.front() - 50, 0));
    EXPECT_EQ(rowsAfter.back(), rowsBefore.back() - 50);
}

}  // namespace
