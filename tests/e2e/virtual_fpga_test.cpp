// The virtual FPGA of a running simulated board, steered through the real simctl: the board
// comes calibrated, register writes from simctl program it as the firmware would, and the
// frame in memory shows the signal simctl set. The screen composer serves the board here,
// because scopeapp's own main loop would program the FPGA at the same time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/scopeapp_fixture.h"
#include "platform/cali_data_layout.h"
#include "platform/le_bytes.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// CH1's codes of a "address,ch1,ch2" frame file.
std::vector<int> Ch1Codes(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "address,ch1,ch2");
    std::vector<int> codes;
    while (std::getline(in, line)) {
        const size_t first = line.find(',');
        codes.push_back(std::stoi(line.substr(first + 1, line.find(',', first + 1) - first - 1)));
    }
    return codes;
}

TEST(VirtualFpgaOnTheBoard, SignalFromSimctlReachesTheFrameThroughProgrammedRegisters)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    ASSERT_TRUE(scope.Start(SCREEN_COMPOSER_PATH)) << scope.Stderr();

    const std::vector<uint8_t> calibration = ReadBytes(scope.Root() / "home/user/Hardware/ChCaliDataForKEO3300TR.bin");
    ASSERT_EQ(calibration.size(), 140448u);

    ASSERT_EQ(scope.Simctl({"signal", "ch1", "sine", "5000", "1.0"}).exitCode, 0);
    const ChildResult state = scope.Simctl({"fpga", "state"});
    EXPECT_NE(state.out.find("input_ch1 sine 5000 Hz 1 Vpp offset 0 V"), std::string::npos) << state.out;

    // CH1 at 500 mV/div DC, its offset DAC at the base of its row 11, the 7K record at
    // 200 us/div, then a restart.
    const int base = LoadLe<int16_t>(calibration, CaliRowOffset(0, 11) + cali_row::kOffsetCodes);
    const std::vector<std::pair<std::string, std::string>> writes = {
        {"24", "0"},     {"26", "0x00C5"}, {"28", "0x0E"}, {"24", "1"},
        {"32", "0"},     {"10", "2"},      {"34", std::to_string(base | 0x1000 | 0xC000)},
        {"32", "1"},     {"42", "8"},      {"44", "80"},   {"124", "7"},
        {"50", "875"},   {"0", "0"},       {"0", "1"},
    };
    for (const auto& [reg, value] : writes)
        ASSERT_EQ(scope.Simctl({"fpga", "write", reg, value}).exitCode, 0) << reg;

    const std::filesystem::path frame = scope.WorkDir() / "frame.csv";
    ChildResult written;
    for (int tries = 0; tries < 100; ++tries) {
        written = scope.Simctl({"fpga", "frame", frame.string()});
        if (written.exitCode == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(written.exitCode, 0) << written.err;

    // 5 kHz of 1 Vpp at 500 mV/div over 7000 samples of 400 ns: 14 periods of ±25 codes.
    const std::vector<int> codes = Ch1Codes(frame);
    ASSERT_EQ(codes.size(), 7000u);
    EXPECT_NEAR(*std::max_element(codes.begin(), codes.end()), 152, 2);
    EXPECT_NEAR(*std::min_element(codes.begin(), codes.end()), 102, 2);
    int rises = 0;
    bool low = codes.front() < 117;
    for (const int code : codes) {
        rises += low && code > 137;
        low = code < 117 ? true : code > 137 ? false : low;
    }
    EXPECT_NEAR(rises, 14, 1);

    const ChildResult sawtooth = scope.Simctl({"signal", "ch1", "sawtooth"});
    EXPECT_EQ(sawtooth.exitCode, 1);
    EXPECT_NE(sawtooth.err.find("error: "), std::string::npos) << sawtooth.err;
}

TEST(VirtualFpgaOnTheBoard, AMisspeltAcquisitionKeyStopsTheBoard)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    std::ofstream(scope.Root() / "sim" / "board.json") << R"({"fpga": {"acquisition": {"noise_codess": 0}}})";
    EXPECT_FALSE(scope.Start());
    EXPECT_NE(scope.WaitForExit(5000).value_or(0), 0);
    const std::string err = scope.Stderr();
    EXPECT_NE(err.find("board.json"), std::string::npos) << err;
    EXPECT_NE(err.find("noise_codess"), std::string::npos) << err;
}

}  // namespace
