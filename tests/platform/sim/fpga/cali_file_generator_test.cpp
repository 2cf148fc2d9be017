// The calibration file a simulated board starts with, and that it matches the front end:
// the offset-DAC codes the program derives from it put the trace where it asked.

#include <gtest/gtest.h>

#include <fstream>
#include <span>

#include "acquisition_test_rig.h"
#include "platform/board_path.h"
#include "platform/cali_data_layout.h"
#include "platform/le_bytes.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/fpga/cali_file_generator.h"

namespace {

// Builds calibration files from a CalTruth, checks their bytes, then feeds offset codes read from
// them to a simulated front end and checks where the trace lands. Row picks one channel's row out
// of the file and OffsetDacCode turns that row and a wanted position into a DAC code. The file and
// the front end must come from the same truth, or the codes would not fit. The last two tests
// start a whole SimBoard on a temporary root and look at the file it leaves, or at the error it
// reports.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::span<const uint8_t> Row(const std::vector<uint8_t>& file, size_t channel, size_t row)
{
    // The span points into the caller's vector, so the file must outlive it and must not be
    // resized while a row is in use.
    return std::span(file).subspan(CaliRowOffset(channel, row), kCaliRowBytes);
}

// The program's offset-DAC code for a position, from the row of the channel's range.
int OffsetDacCode(std::span<const uint8_t> row, int position)
{
    // The base is the code for position 127, and a higher position needs a lower code. With base
    // 2048 and an up gain of 8, position 202 gives 2048 + (127 - 202) * 8 = 1448. The cast drops
    // the fraction towards zero.
    const int base = LoadLe<int16_t>(row, cali_row::kOffsetCodes);
    const float gain = LoadLe<float>(row, position >= 127 ? cali_row::kGainUp : cali_row::kGainDown);
    return base + static_cast<int>((127 - position) * gain);
}

TEST(CaliFileTest, LayoutOfTheGeneratedFile)
{
    const CalTruth truth(CalTruthConfig{});
    const std::vector<uint8_t> file = MakeCalibrationFile(truth);
    ASSERT_EQ(file.size(), 140448u);
    for (size_t channel = 0; channel < 2; ++channel) {
        for (size_t row = 2; row <= 16; ++row) {
            const RangeTruth& range = truth.At(static_cast<int>(channel), static_cast<int>(row));
            const std::span<const uint8_t> bytes = Row(file, channel, row);
            // The two outer points lie 75 positions either side of 127, at 202 and 52. The table
            // checked below holds three pairs, each a DAC code followed by its position.
            const int16_t up = static_cast<int16_t>(std::lround(range.centre - 75 * range.up));
            const int16_t down = static_cast<int16_t>(std::lround(range.centre + 75 * range.down));
            const int16_t codes[] = {static_cast<int16_t>(range.centre), 127, up, 202, down, 52};
            for (size_t index = 0; index < 6; ++index)
                EXPECT_EQ(LoadLe<int16_t>(bytes, 92 + 2 * index), codes[index]) << channel << " " << row;
            // The gains are worked out from the rounded codes, not copied from the truth. With
            // centre 2048 and up 8.01 the code is 1447, so the stored gain is 601 / 75 = 8.0133
            // and not 8.01.
            EXPECT_FLOAT_EQ(LoadLe<float>(bytes, 132), static_cast<float>(std::abs(up - range.centre) / 75.0));
            EXPECT_FLOAT_EQ(LoadLe<float>(bytes, 136), static_cast<float>(std::abs(range.centre - down) / 75.0));
            // The default truth may stray from its nominal values by up to 40 codes at the centre
            // and 2 % in either gain.
            EXPECT_NEAR(range.centre, 2048, 40);
            EXPECT_NEAR(range.up, 8.0, 0.16);
            EXPECT_NEAR(range.down, 8.2, 0.164);
        }
        EXPECT_FLOAT_EQ(LoadLe<float>(Row(file, channel, 3), 152), 0.365904f);
        EXPECT_FLOAT_EQ(LoadLe<float>(Row(file, channel, 3), 156), -0.0005f);
    }
    EXPECT_FLOAT_EQ(LoadLe<float>(Row(file, 0, 3), 144), 25.0f);
    EXPECT_EQ(LoadLe<uint16_t>(Row(file, 0, 3), 356), 1420);
    EXPECT_EQ(LoadLe<uint16_t>(Row(file, 0, 16), 444), 1460);
    EXPECT_EQ(LoadLe<uint16_t>(Row(file, 0, 2), 356), 0);
    EXPECT_EQ(LoadLe<uint16_t>(Row(file, 1, 16), 356), 0);
    // Rows the instrument does not calibrate are left empty.
    for (const size_t row : {0, 1, 17, 131})
        for (const uint8_t byte : Row(file, 1, row))
            ASSERT_EQ(byte, 0) << row;
}

TEST(CaliFileTest, OffsetCodesFromTheFilePutTheTraceWhereAsked)
{
    struct Range {
        int index;
        uint32_t word;  // the front end at that range, both channels DC
    };
    const Range ranges[] = {
        {3, 0xE0000 | 0x20 | 0x1 | 0x100 | 0x200},
        {11, kBothAt500mV},
        {16, 0xE0000 | 0x6 | 0x40 | 0x1 | 0x1400 | 0x4000 | 0x200},
    };
    for (const Range& range : ranges) {
        // Each range gets a new rig, so no DAC code or front-end setting carries over, and the
        // file is made from that rig's own truth.
        AcquisitionRig rig;
        const std::vector<uint8_t> file = MakeCalibrationFile(rig.truth);
        // With 0 V DC on both inputs, the offset code alone decides where the trace lies.
        rig.SetSignal(SimInput::Ch1, SignalShape::Dc, 0, 0, 0.0);
        rig.SetSignal(SimInput::Ch2, SignalShape::Dc, 0, 0, 0.0);
        rig.LoadFrontEnd(range.word);
        for (const int position : {127, 202, 52}) {
            for (int channel = 0; channel < 2; ++channel)
                rig.WriteDac(channel, OffsetDacCode(Row(file, static_cast<size_t>(channel),
                                                        static_cast<size_t>(range.index)),
                                                    position));
            // Both DACs are written before the restart, and the rig advances before anything is
            // read, so the samples belong to the new codes.
            rig.Restart();
            rig.Advance(100);
            for (uint16_t source = 1; source <= 2; ++source) {
                const int code = rig.ReadChannel(source, 0, 16, 1)[0];
                // At 127 the gain is multiplied by zero, so the result must be exact. Elsewhere
                // the rounded codes and the truncated product allow one code of error.
                if (position == 127)
                    EXPECT_EQ(code, 127) << range.index << " CH" << source;
                else
                    EXPECT_NEAR(code, position, 1) << range.index << " CH" << source;
            }
        }
    }
}

TEST(CaliFileTest, AFreshRootGetsTheFileAtBoardStartAndAKeptOneStays)
{
    TempDir dir;
    const std::filesystem::path file = BoardPathFor(BoardKind::Simulated, dir.Path(), kCaliDataFile);
    {
        // The inner scope destroys this board before the file is overwritten and a second board
        // starts on the same root.
        SimBoard board(dir.Path(), std::make_unique<ManualClock>());
        std::string error;
        ASSERT_TRUE(board.Start(error)) << error;
    }
    EXPECT_EQ(file, dir.Path() / "home/user/Hardware/ChCaliDataForKEO3300TR.bin");
    EXPECT_EQ(ReadBytes(file), MakeCalibrationFile(CalTruth(CalTruthConfig{})));

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next board looks for the file.
    std::ofstream(file, std::ios::trunc) << "calibrated by hand";
    SimBoard board(dir.Path(), std::make_unique<ManualClock>());
    std::string error;
    ASSERT_TRUE(board.Start(error)) << error;
    const std::vector<uint8_t> kept = ReadBytes(file);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "calibrated by hand");
}

TEST(CaliFileTest, BoardStartFailsWhenTheFileCannotBeWritten)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "home/user");
    // A plain file where a folder is needed blocks the write whatever rights the test runs with,
    // which removing permissions would not do for root.
    std::ofstream(dir.Path() / "home/user/Hardware") << "a file where the folder should be";
    SimBoard board(dir.Path(), std::make_unique<ManualClock>());
    std::string error;
    EXPECT_FALSE(board.Start(error));
    EXPECT_NE(error.find("Hardware"), std::string::npos) << error;
}

}  // namespace
