// board.json's acquisition and calibration-truth settings of the virtual FPGA.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/sim/control/board_config.h"
#include "support/temp_dir.h"

namespace {

// Writes a board.json around a given "fpga" object, loads it and checks the settings or the error
// that come back. Load does the first two steps for every test and leaves the path in file_, which
// the last test needs to check the start of the message. The tests cover a full set of keys, keys
// left out and refused values.
class FpgaAcquisitionConfigTest : public ::testing::Test {
protected:
    bool Load(const std::string& fpga, BoardConfig& config, std::string& error)
    {
        file_ = dir_.Path() / "board.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded. Truncating lets one test load many texts in turn.
        std::ofstream(file_, std::ios::trunc) << R"({"fpga": )" + fpga + "}";
        return LoadBoardConfig(file_, config, error);
    }

    TempDir dir_;
    std::filesystem::path file_;
};

TEST_F(FpgaAcquisitionConfigTest, SettingsAreReadAndShownAsWritten)
{
    const std::string fpga = R"({"acquisition": {"seed": 7, "noise_codes": 0, "min_frame_ms": 3, "dead_time_ms": 0},
        "cal_truth": {"seed": 9, "centre": 2000, "centre_spread": 10, "up": 7.5, "down": 7.75, "ext_centre": 1300,
                      "ext_centre_ac": 1350, "ext_hysteresis": 2}})";
    BoardConfig config;
    std::string error;
    ASSERT_TRUE(Load(fpga, config, error)) << error;
    // The values stand in the order seed, noise, shortest frame, dead time.
    EXPECT_EQ(config.fpga.acquisition, (SimAcquisitionConfig{7, 0.0, 3, 0}));
    EXPECT_EQ(config.fpga.calTruth, (CalTruthConfig{9, 2000, 10, 7.5, 7.75, 1300, 1350, 2}));
    const nlohmann::json shown = BoardConfigJson(config).at("fpga");
    // Comparing parsed JSON ignores key order and spacing, and counts 0 and 0.0 as equal.
    EXPECT_EQ(shown.at("acquisition"), nlohmann::json::parse(fpga).at("acquisition"));
    EXPECT_EQ(shown.at("cal_truth"), nlohmann::json::parse(fpga).at("cal_truth"));
}

TEST_F(FpgaAcquisitionConfigTest, KeysLeftOutKeepTheirDefaults)
{
    BoardConfig config;
    std::string error;
    ASSERT_TRUE(Load(R"({"acquisition": {"noise_codes": 1.5}})", config, error)) << error;
    // Only the noise was given; seed 1, shortest frame 1 ms and dead time 2 ms are the defaults.
    EXPECT_EQ(config.fpga.acquisition, (SimAcquisitionConfig{1, 1.5, 1, 2}));
    EXPECT_EQ(config.fpga.calTruth, CalTruthConfig{});
}

TEST_F(FpgaAcquisitionConfigTest, BadValuesRefuseTheStartNamingKeyAndReason)
{
    struct Case {
        const char* fpga;
        const char* reason;
    };
    // Some limits span two keys: centre 4080 is valid alone, but with a spread of 40 it reaches
    // 4120, above 4095.
    const Case cases[] = {
        {R"({"acquisition": {"noise_code": 1}})", "at /fpga: acquisition: unknown key \"noise_code\""},
        {R"({"acquisition": {"noise_codes": -0.1}})", "acquisition: noise_codes must be a number 0 or more"},
        {R"({"acquisition": {"seed": -1}})", "acquisition: seed must be a whole number 0 or more"},
        {R"({"acquisition": {"min_frame_ms": 0}})", "acquisition: min_frame_ms must be a whole number 1..60000"},
        {R"({"acquisition": {"dead_time_ms": 2.5}})", "acquisition: dead_time_ms must be a whole number 0..60000"},
        {R"({"acquisition": []})", "acquisition: must be an object with the keys seed, noise_codes"},
        {R"({"cal_truth": {"centre": 4096}})", "cal_truth: centre must be a whole number 0..4095"},
        {R"({"cal_truth": {"up": 0}})", "cal_truth: up must be a number above 0"},
        {R"({"cal_truth": {"down": "8"}})", "cal_truth: down must be a number above 0"},
        {R"({"cal_truth": {"centre": 4080, "centre_spread": 40}})",
         "cal_truth: centre ± centre_spread must stay within 0..4095"},
        {R"({"cal_truth": {"ext_hysteresis": -4}})", "cal_truth: ext_hysteresis must be a whole number 0..4095"},
        {R"({"cal_truth": {"extcentre": 1}})", "cal_truth: unknown key \"extcentre\""},
    };
    for (const Case& c : cases) {
        BoardConfig config;
        std::string error;
        EXPECT_FALSE(Load(c.fpga, config, error)) << c.fpga;
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the file's path.
        EXPECT_EQ(error.rfind(file_.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.fpga << " -> " << error;
    }
}

}  // namespace
