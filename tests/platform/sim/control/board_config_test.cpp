/*
 * Writes small JSON files and loads them with LoadBoardConfig, checking both the fields read and
 * the errors for bad input. A missing file is not an error and gives the defaults, whereas an
 * empty file is refused as a parse error. Several tests also turn the loaded config back into JSON
 * with BoardConfigJson, so that reading and showing use the same keys.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/sim/control/board_config.h"
#include "support/temp_dir.h"

namespace {

class BoardConfigTest : public ::testing::Test {
protected:
    // Every call overwrites the same board.json, so load one text before writing the next. The
    // temporary stream closes at the end of its statement, which puts the text on disk before the
    // path is returned.
    std::filesystem::path Write(const std::string& text)
    {
        const auto file = dir_.Path() / "board.json";
        std::ofstream(file) << text;
        return file;
    }

    TempDir dir_;
};

TEST_F(BoardConfigTest, MissingFileGivesTheDefaults)
{
    BoardConfig config;
    // Set to something other than the default, so the check below proves that loading resets the
    // field and does not merely leave it alone.
    config.gateway = "1.1.1.1";
    std::string error;
    ASSERT_TRUE(LoadBoardConfig(dir_.Path() / "none.json", config, error));
    EXPECT_EQ(config.gateway, "192.168.1.1");
}

TEST_F(BoardConfigTest, ValidFileIsRead)
{
    BoardConfig config;
    std::string error;
    ASSERT_TRUE(LoadBoardConfig(Write(R"({"gateway": "10.0.0.254"})"), config, error)) << error;
    EXPECT_EQ(config.gateway, "10.0.0.254");
    EXPECT_EQ(BoardConfigJson(config).at("gateway"), "10.0.0.254");
}

TEST_F(BoardConfigTest, FpgaSectionAndBoardIdAreRead)
{
    BoardConfig config;
    std::string error;
    const char* text = R"({"board_id": 7, "fpga": {"log_writes": true, "faults": ["self_reset", "pll_unlocked"]}})";
    ASSERT_TRUE(LoadBoardConfig(Write(text), config, error)) << error;
    EXPECT_EQ(config.boardId, 7);
    EXPECT_TRUE(config.fpga.logWrites);
    // The file names self_reset first, but the list comes back with pll_unlocked first: the order
    // does not follow the input.
    EXPECT_EQ(FpgaFaultNameList(config.fpga.faults), std::vector<std::string>({"pll_unlocked", "self_reset"}));
    const nlohmann::json shown = BoardConfigJson(config);
    EXPECT_EQ(shown.at("board_id"), 7);
    EXPECT_EQ(shown.at("fpga").at("log_writes"), true);
    EXPECT_EQ(shown.at("fpga").at("faults"), nlohmann::json::parse(R"(["pll_unlocked", "self_reset"])"));
}

TEST_F(BoardConfigTest, ScpiStartDelayAndPortAreRead)
{
    BoardConfig config;
    std::string error;
    // The missing file shows the defaults first; the same config object is then loaded again and
    // must take the new values.
    ASSERT_TRUE(LoadBoardConfig(dir_.Path() / "none.json", config, error));
    EXPECT_EQ(config.scpiStartDelayMs, 10000);
    EXPECT_EQ(config.scpiTcpPort, 777);
    ASSERT_TRUE(LoadBoardConfig(Write(R"({"scpi_start_delay_ms": 1000, "scpi_tcp_port": 40777})"), config, error))
        << error;
    EXPECT_EQ(config.scpiStartDelayMs, 1000);
    EXPECT_EQ(config.scpiTcpPort, 40777);
    EXPECT_EQ(BoardConfigJson(config).at("scpi_tcp_port"), 40777);
}

TEST_F(BoardConfigTest, RefusalsNameFilePositionAndReason)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\n  \"gateway\": \"10.0.0.1\",\n}", "at byte 28: [json.exception.parse_error.101] parse error at line 3, column 1"},
        {"", "at byte 1"},
        {R"({"gatway": "10.0.0.1"})", "at /gatway: unknown key"},
        {R"({"gateway": "10.0.0"})", "at /gateway: must be a dotted IPv4 address"},
        {R"({"gateway": 10})", "at /gateway: must be a dotted IPv4 address"},
        {R"(["gateway"])", "the top level must be an object"},
        {R"({"fpga": {"log_writes": 1}})", "at /fpga: log_writes must be true or false"},
        {R"({"fpga": {"faults": ["pll_unlocked", "hot"]}})", "at /fpga: faults: \"hot\" is not one of pll_unlocked|"},
        {R"({"fpga": {"faults": "pll_unlocked"}})", "at /fpga: faults must be a list of pll_unlocked|"},
        {R"({"fpga": {"fault": []}})", "at /fpga: unknown key \"fault\""},
        {R"({"board_id": 8})", "at /board_id: must be a whole number 0..7"},
        {R"({"board_id": -1})", "at /board_id: must be a whole number 0..7"},
        {R"({"board_id": 2.5})", "at /board_id: must be a whole number 0..7"},
        {R"({"scpi_tcp_port": 0})", "at /scpi_tcp_port: must be a TCP port 1..65535"},
        {R"({"scpi_tcp_port": 65536})", "at /scpi_tcp_port: must be a TCP port 1..65535"},
        {R"({"scpi_tcp_port": "777"})", "at /scpi_tcp_port: must be a TCP port 1..65535"},
        {R"({"scpi_start_delay_ms": -1})", "at /scpi_start_delay_ms: must be a whole number of milliseconds"},
    };
    for (const auto& c : cases) {
        // A new config and error for each case keep one refusal from hiding behind the text of the
        // one before.
        BoardConfig config;
        std::string error;
        const auto file = Write(c.text);
        EXPECT_FALSE(LoadBoardConfig(file, config, error)) << c.text;
        // rfind with position 0 tests for a prefix: the message must begin with the file's path.
        EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
