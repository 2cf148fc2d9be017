// scopeapp's start-up on the simulated board: the console and the command log, the hardware
// report and its halt, the first-start clean-up, the factory-default request, the backlight
// and the hand-shake before the SCPI port opens.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "support/png_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartWaitMs = 8000;

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> Lines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The second column of "<ms>\t<level>" lines.
std::vector<std::string> BacklightLevels(const ScopeAppInstance& scope)
{
    std::vector<std::string> levels;
    for (const std::string& line : Lines(scope.Root() / "sim" / "backlight.log"))
        levels.push_back(line.substr(line.find('\t') + 1));
    return levels;
}

bool StartUpDone(const ScopeAppInstance& scope) { return BacklightLevels(scope).size() >= 2; }

void Touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(StartUp, AHealthyStartRestartsTheNetworkShowsTheScreenAndAnswersScpi)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson("");
    const fs::path request = scope.Root() / "home/user/KEO4410Q/ToDoDefault";
    fs::create_directories(request.parent_path());
    std::ofstream(request) << "restore=true\n";
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return StartUpDone(scope); }, kStartWaitMs));

    const std::vector<std::string> commands = Lines(scope.Root() / "sim" / "commands.log");
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(commands.front().find("\trecorded\t/etc/init.d/networking restart &"), std::string::npos)
        << commands.front();
    EXPECT_EQ(BacklightLevels(scope), (std::vector<std::string>{"0", "50"}));
    EXPECT_EQ(ReadText(request), "false");
    const ChildResult backlight = scope.Simctl({"backlight"});
    EXPECT_NE(backlight.out.find("50"), std::string::npos) << backlight.out;

    ScpiTcpClient client = scope.ConnectScpi(2000);
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Ask("TEST:MODe?\n", 5), "OFF\r\n");
    EXPECT_EQ(Lines(scope.Root() / "sim" / "leds.log").size(), 1u) << "no repeat while nothing changes";
}

TEST(StartUp, EachHardwareFaultLeavesTheReportOnScreenAndNoScpi)
{
    const std::vector<std::string> faults = {"pll_unlocked", "ddr_not_ready", "echo_mismatch", "self_reset",
                                             "not_configured"};
    // One instance per fault, all running at once.
    std::vector<std::unique_ptr<ScopeAppInstance>> scopes;
    for (const std::string& fault : faults) {
        auto& scope = *scopes.emplace_back(std::make_unique<ScopeAppInstance>());
        ASSERT_TRUE(scope.Prepared());
        // Without a start delay a SCPI thread started by mistake would answer at once.
        scope.WriteBoardJson(R"("scpi_start_delay_ms": 0, "fpga": {"faults": [")" + fault + "\"]}");
        ASSERT_TRUE(scope.Start()) << scope.Stderr();
    }
    for (size_t i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE(faults[i]);
        const ScopeAppInstance& scope = *scopes[i];
        const fs::path png = scope.WorkDir() / "screen.png";
        const bool shown = WaitUntil(
            [&] {
                if (scope.Simctl({"screen", png.string()}).exitCode != 0)
                    return false;
                const RgbImage image = ReadPng(png);
                return image.error.empty() && image.Pixel(150, 300) == 0xFFFFFF && image.Pixel(160, 305) == 0xC70000;
            },
            5000);
        EXPECT_TRUE(shown);
    }
    for (size_t i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE(faults[i]);
        ScopeAppInstance& scope = *scopes[i];
        EXPECT_FALSE(scope.ConnectScpi(i == 0 ? 500 : 0).Connected());
        EXPECT_FALSE(scope.WaitForExit(0)) << "the process stays alive";
        EXPECT_TRUE(BacklightLevels(scope).empty());
    }
}

TEST(StartUp, AFirstStartDeletesStoredFilesOnceAndMarksTheStore)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson("");
    const fs::path setup = scope.WorkDir() / "Data/Storage/Set/a.dat";
    const fs::path wave = scope.WorkDir() / "Data/Storage/Wave/w.wav";
    Touch(setup);
    Touch(wave);
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return StartUpDone(scope); }, kStartWaitMs));
    EXPECT_FALSE(fs::exists(setup));
    EXPECT_FALSE(fs::exists(wave));
    std::ifstream eeprom(scope.Root() / "sim" / "eeprom.bin", std::ios::binary);
    EXPECT_EQ(eeprom.get(), 0x5A);
    EXPECT_EQ(scope.Stop(), 0);

    const fs::path kept = scope.WorkDir() / "Data/Storage/Set/b.dat";
    Touch(kept);
    fs::remove(scope.Root() / "sim" / "backlight.log");
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return StartUpDone(scope); }, kStartWaitMs));
    EXPECT_TRUE(fs::exists(kept));
}

TEST(StartUp, AnUnreadableStoreDeletesNothing)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson(R"("eeprom": {"fault": "missing"})");
    const fs::path setup = scope.WorkDir() / "Data/Storage/Set/a.dat";
    Touch(setup);
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return StartUpDone(scope); }, kStartWaitMs));
    EXPECT_TRUE(fs::exists(setup));
}

TEST(StartUp, TheSelfTestModesRunInPlaceOfThePass)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson(R"("scpi_start_delay_ms": 0)");
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return StartUpDone(scope); }, kStartWaitMs));
    ScpiTcpClient client = scope.ConnectScpi(2000);
    ASSERT_TRUE(client.Connected());
    const fs::path leds = scope.Root() / "sim" / "leds.log";
    const auto lastLedFrame = [&] {
        const std::vector<std::string> lines = Lines(leds);
        return lines.empty() ? std::string() : lines.back().substr(lines.back().find('\t') + 1, 11);
    };

    ASSERT_TRUE(client.Send("TEST:MODe LED\n"));
    EXPECT_TRUE(WaitUntil([&] { return lastLedFrame() == "5A 02 00 00"; }, 2000));
    scope.Simctl({"panel", "press", "Select_Left"});
    EXPECT_TRUE(WaitUntil([&] { return lastLedFrame() == "5A FF FF 00"; }, 2000));
    scope.Simctl({"panel", "press", "Select_Right"});
    EXPECT_TRUE(WaitUntil([&] { return lastLedFrame() == "5A 02 00 00"; }, 2000));

    ASSERT_TRUE(client.Send("TEST:MODe KEY\n"));
    EXPECT_EQ(client.Ask("TEST:MODe?\n", 5), "KEY\r\n");
    scope.Simctl({"panel", "press", "KEY_MENU", "3"});
    EXPECT_TRUE(WaitUntil([&] { return client.Ask("TEST:MODe?\n", 5) == "OFF\r\n"; }, 3000));
}

}  // namespace
