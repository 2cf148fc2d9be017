// The raw ADC capture: its check of the frame, and its bounded wait for the FPGA.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pages/system/raw_frame_check.h"
#include "platform/sim/fpga/fpga_faults.h"
#include "platform/sim/fpga/sim_signals.h"
#include "system_page_fixture.h"

namespace {

// One column of marks in a raw frame, where a row is counted in words of 4 bytes.
struct Marks {
    size_t columnWord;
    size_t rows;
    uint8_t byte;  // written to the word's first byte in the first `rows` rows
};

struct CheckCase {
    std::string name;
    std::vector<Marks> marks;
    bool clean;
};

// The limit holds for each word by itself: three words with 15 marked rows each still pass. The
// cases at words 0, 1, 173 and 174 pin the checked range to 1 through 173, and 0x80 alone does not
// count as a trace bit.
TEST(RawFrameCheckTest, AColumnWordWithTraceBitsInMoreThanFifteenRowsMakesTheCaptureBad)
{
    const std::vector<CheckCase> cases = {
        {"empty", {}, true},
        {"15 rows", {{1, 15, 0x01}}, true},
        {"16 rows", {{1, 16, 0x01}}, false},
        {"16 rows in the last word checked", {{173, 16, 0x40}}, false},
        {"only the bit outside the mask", {{50, 200, 0x80}}, true},
        {"every row of the word before the first", {{0, 200, 0x7F}}, true},
        {"every row of the word after the last", {{174, 200, 0x7F}}, true},
        {"15 rows in each of many words", {{1, 15, 0x7F}, {2, 15, 0x7F}, {100, 15, 0x7F}}, true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame starts as all zeros, so a case's marks are the only bits set. Word 173 begins
        // at byte 692 of its row.
        std::vector<uint8_t> frame(kRawFrameBytes);
        for (const Marks& m : c.marks)
            for (size_t row = 0; row < m.rows; ++row)
                frame[row * kRawFrameRowBytes + m.columnWord * 4] = m.byte;
        EXPECT_EQ(RawFrameIsClean(std::span<const uint8_t, kRawFrameBytes>(frame.data(), kRawFrameBytes)), c.clean);
    }
}

class AdcCaptureTest : public SystemPageTest {};

TEST_F(AdcCaptureTest, AnFpgaThatNeverGetsReadyFailsTheCaptureWithoutReadingIt)
{
    rig_.board.SimFpga().SetFault(FpgaFault::StateNeverReady);
    // Moves simulated time on by 1 ms, so that writes from the set-up carry an earlier stamp than
    // start and the filters below leave them out.
    rig_.clock.SleepFor(1);
    const int64_t start = rig_.clock.NowMs();
    const int16_t result = Locked([&] { return rig_.system.AdcCaptureTest(); });
    EXPECT_EQ(result, -1);
    // The wait is measured on the simulated clock: it must last the full 5 seconds and end within
    // 100 ms after that.
    EXPECT_GE(rig_.clock.NowMs() - start, 5000);
    EXPECT_LT(rig_.clock.NowMs() - start, 5100);
    // The write of 10 to register 126 shows that the capture got under way. Register 170, which
    // brackets the frame dump in the next test, must stay untouched.
    const std::vector<FpgaWrite> writes = rig_.board.SimFpga().Writes();
    EXPECT_TRUE(std::ranges::any_of(
        writes, [&](const FpgaWrite& w) { return w.ms >= start && w.reg == 126 && w.value == 10; }));
    EXPECT_FALSE(std::ranges::any_of(writes, [&](const FpgaWrite& w) { return w.ms >= start && w.reg == 170; }));
}

TEST_F(AdcCaptureTest, AReadyFpgaHandsItsRawFrameToTheDisplayRaster)
{
    // Without input the capture is a flat line at the mid code, as the phase checks take it.
    std::string error;
    ASSERT_TRUE(rig_.board.Signals().Set(SimInput::Ch1, SimSignal{}, error)) << error;
    rig_.clock.SleepFor(1);
    const int64_t start = rig_.clock.NowMs();
    // A known pattern, so that any byte that differs afterwards shows that the capture wrote to
    // the raster.
    DisplayRaster.fill(0x55);
    const int16_t result = Locked([&] { return rig_.system.AdcCaptureTest(); });
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(std::ranges::all_of(DisplayRaster, [](uint8_t b) { return b == 0x55; })) << "the frame replaced it";
    // Keeps just the writes to register 170 and those of 1 to register 128, so the comparison
    // checks their order whatever else is written between them.
    std::vector<std::pair<uint16_t, uint16_t>> dumpWrites;
    for (const FpgaWrite& w : rig_.board.SimFpga().Writes())
        if (w.ms >= start && (w.reg == 170 || (w.reg == 128 && w.value == 1)))
            dumpWrites.emplace_back(w.reg, w.value);
    EXPECT_EQ(dumpWrites, (std::vector<std::pair<uint16_t, uint16_t>>{{170, 1}, {128, 1}, {170, 0}}));
}

}  // namespace
