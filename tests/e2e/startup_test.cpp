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
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartWaitMs = 8000;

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

RgbImage Screen(const ScopeAppInstance& scope) { return DumpScreen(scope.Root(), scope.WorkDir() / "screen.png"); }

// An EEPROM image of a configured instrument with CH1 on at position 127 and 200 us/div; every
// other parameter unwritten.
void SeedEepromWithCh1On(const ScopeAppInstance& scope)
{
    std::vector<char> bytes(512, static_cast<char>(0xFF));
    bytes[0] = 0x5A;   // configured: no first start
    bytes[93] = 1;     // channel on-mask: CH1
    bytes[66] = 0x00;  // CH1 position, most significant byte first
    bytes[67] = 0x7F;
    bytes[42] = 19;    // time/div index: 200 us
    std::ofstream(scope.Root() / "sim" / "eeprom.bin", std::ios::binary).write(bytes.data(), bytes.size());
}

// Where CH1's trace lies in the grid: the first and last row with at least `minPixels`
// CH1-coloured pixels. Columns start right of the position label and the trigger marker,
// which are drawn in CH1's colour too.
struct TraceRows {
    uint32_t first = 0;
    uint32_t last = 0;
    bool found = false;
};

constexpr uint32_t kFirstTraceRow = 46;

TraceRows Ch1TraceRows(const RgbImage& screen, int minPixels)
{
    TraceRows rows;
    if (!screen.error.empty() || screen.width != 800 || screen.height != 480)
        return rows;
    // From below the trigger-position marker, which hangs from the top of the grid.
    for (uint32_t row = kFirstTraceRow; row <= 432; ++row) {
        int pixels = 0;
        for (uint32_t col = 100; col <= 749; ++col)
            pixels += Ch1Coloured(screen.Pixel(row, col)) ? 1 : 0;
        if (pixels < minPixels)
            continue;
        rows.first = rows.found ? rows.first : row;
        rows.last = row;
        rows.found = true;
    }
    return rows;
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

    // Registering the pages applies the stored sources before the defaults replace them, so
    // a start with defaults due may send a second frame; after that nothing is sent again.
    const size_t framesAtStart = Lines(scope.Root() / "sim" / "leds.log").size();
    ScpiTcpClient client = scope.ConnectScpi(2000);
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Ask("TEST:MODe?\n", 5), "OFF\r\n");
    const std::vector<std::string> frames = Lines(scope.Root() / "sim" / "leds.log");
    EXPECT_EQ(frames.size(), framesAtStart) << "no repeat while nothing changes";
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames.back().find("RUN AUTO CH1"), std::string::npos) << frames.back();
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
        const bool shown = WaitUntil(
            [&] {
                const RgbImage image = Screen(scope);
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

TEST(StartUp, AStoredChannelShowsItsSquareWaveAndAFlatLineOnceTheSignalIsOff)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson("");
    SeedEepromWithCh1On(scope);
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return StartUpDone(scope); }, kStartWaitMs));

    TraceRows levels;
    const auto bothLevelsShown = [&] {
        levels = Ch1TraceRows(Screen(scope), 50);
        return levels.found && levels.last - levels.first >= 20;
    };
    EXPECT_TRUE(WaitUntil(bothLevelsShown, 3000))
        << "both levels of the square wave, well apart: rows " << levels.first << ".." << levels.last;
    // Passes that find no new frame draw the last one again, so the trace never blinks out.
    for (int dump = 0; dump < 20; ++dump)
        EXPECT_TRUE(bothLevelsShown()) << "dump " << dump << ": rows " << levels.first << ".." << levels.last;

    ASSERT_EQ(scope.Simctl({"signal", "ch1", "off"}).exitCode, 0);
    // One level left; the ADC noise spreads it over a few codes of two screen rows each, while
    // a square wave's edges would still reach from one level to the other.
    TraceRows line;
    TraceRows anyPixel;
    EXPECT_TRUE(WaitUntil(
        [&] {
            const RgbImage screen = Screen(scope);
            line = Ch1TraceRows(screen, 50);
            anyPixel = Ch1TraceRows(screen, 1);
            return line.found && line.last - line.first <= 6 && anyPixel.last - anyPixel.first <= 16;
        },
        1000))
        << "rows " << line.first << ".." << line.last << ", any pixel " << anyPixel.first << ".." << anyPixel.last;
}

TEST(StartUp, ByDefaultTheScpiPortOpensAboutTenSecondsAfterTheFirstLedFrame)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson("", ScopeAppInstance::StartDelay::Default);
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    const fs::path leds = scope.Root() / "sim" / "leds.log";
    ASSERT_TRUE(WaitUntil([&] { return !Lines(leds).empty(); }, kStartWaitMs));
    const auto firstFrame = std::chrono::steady_clock::now();

    const auto refusedUntil = firstFrame + std::chrono::milliseconds(9500);
    while (std::chrono::steady_clock::now() < refusedUntil) {
        ASSERT_FALSE(scope.ConnectScpi(0).Connected());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The refusal above shows the delay; a loaded machine may take a few seconds more to listen.
    const auto acceptedBy = firstFrame + std::chrono::milliseconds(15000);
    const auto left = acceptedBy - std::chrono::steady_clock::now();
    EXPECT_TRUE(scope.ConnectScpi(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()))
                    .Connected());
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
    // Generous: three presses pass the pty, the test screen and a sanitizer build's slow passes.
    EXPECT_TRUE(WaitUntil([&] { return client.Ask("TEST:MODe?\n", 5) == "OFF\r\n"; }, 10000));
}

}  // namespace
