// The calibration file, the temperature compensation and the background threads of scopeapp
// on the simulated board: the file a fresh board gets and its repair, the start-up
// measurement, USB disks coming and going, the Ethernet link and the web side.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/store/cali_data.h"
#include "e2e/scopeapp_fixture.h"
#include "platform/le_bytes.h"
#include "platform/sim/devices/sim_uevent_source.h"
#include "platform/sim/fpga/cal_truth.h"
#include "platform/sim/fpga/cali_file_generator.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartWaitMs = 8000;

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ReadBytes(const fs::path& file)
{
    const std::string text = ReadText(file);
    return {text.begin(), text.end()};
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

fs::path CaliFile(const ScopeAppInstance& scope) { return scope.Root() / "home/user/Hardware/ChCaliDataForKEO3300TR.bin"; }

std::vector<uint8_t> Generated() { return MakeCalibrationFile(CalTruth(CalTruthConfig{})); }

// Start-up has shown the screen: the backlight went to 0 and then to 50.
bool StartUpDone(const ScopeAppInstance& scope)
{
    const std::string log = ReadText(scope.Root() / "sim" / "backlight.log");
    return log.find("\t0\n") != std::string::npos && log.find("\t50\n") != std::string::npos;
}

bool StartAndWait(ScopeAppInstance& scope)
{
    return scope.Start() && WaitUntil([&] { return StartUpDone(scope); }, kStartWaitMs);
}

bool InBand(size_t row) { return (row >= 3 && row <= 16) || (row >= 25 && row <= 38); }

// A picture of Data/PicResource stands at (row, col) of a screen dump: every pixel but its key
// colour (the bottom-left one).
bool PictureShown(const ScopeAppInstance& scope, const std::string& picture, uint32_t row, uint32_t col)
{
    const RgbImage dump = DumpScreen(scope.Root(), scope.WorkDir() / "dump.png");
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> pixels = ReadBmpPixels(scope.WorkDir() / "Data/PicResource" / picture, width, height);
    if (pixels.empty() || !dump.error.empty())
        return false;
    const uint32_t key = pixels[(height - 1) * width];
    for (uint32_t r = 0; r < height; ++r)
        for (uint32_t c = 0; c < width; ++c) {
            const uint32_t pixel = pixels[r * width + c];
            if (pixel != key && dump.Pixel(row + r, col + c) != pixel)
                return false;
        }
    return true;
}

bool PictureShownWithin(const ScopeAppInstance& scope, const std::string& picture, uint32_t row, uint32_t col,
                        bool shown, int timeoutMs)
{
    return WaitUntil([&] { return PictureShown(scope, picture, row, col) == shown; }, timeoutMs);
}

constexpr char kUsbPicture[] = "StatusBarX/usb.bmp";
constexpr char kNetworkPicture[] = "StatusBarX/network.bmp";

}  // namespace

TEST(BackgroundThreads, AFreshBoardRunsItsThreads)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    // Warm enough to measure, but the default signals fail the quiet-input check.
    scope.WriteBoardJson(R"("temperature": {"celsius": 40})");
    // Without factory information the board is no maker's: no web side below.
    std::filesystem::remove(scope.WorkDir() / "Data" / "Information");
    ASSERT_TRUE(StartAndWait(scope)) << scope.Stderr();

    // The generated file passes the reload as it is, and no measurement touched it.
    EXPECT_EQ(ReadBytes(CaliFile(scope)), Generated());
    const std::string console = ReadText(scope.Root() / "sim" / "console.log");
    EXPECT_EQ(console.find("Save Cali Data"), std::string::npos) << console;
    EXPECT_NE(ReadText(scope.Root() / "sim" / "commands.log").find("echo 0 4 0 7 > /proc/sys/kernel/printk "),
              std::string::npos);

    // The soft-key column, which by default never hides by itself, covers the status marks at
    // the bottom right; the menu key hides it.
    ASSERT_EQ(scope.Simctl({"panel", "press", "KEY_MENU"}).exitCode, 0);
    ASSERT_EQ(scope.Simctl({"usb", "insert"}).exitCode, 0);
    EXPECT_TRUE(PictureShownWithin(scope, kUsbPicture, 456, 715, true, 1000));
    ASSERT_EQ(scope.Simctl({"usb", "remove"}).exitCode, 0);
    EXPECT_TRUE(PictureShownWithin(scope, kUsbPicture, 456, 715, false, 1000));

    // A disk of the test's own: no partition 1, partition 2 FAT32.
    std::string sector(512, '\0');
    std::ofstream(scope.Root() / "dev" / "sdb", std::ios::binary) << sector;
    sector.replace(82, 5, "FAT32");
    std::ofstream(scope.Root() / "dev" / "sdb2", std::ios::binary) << sector;
    ASSERT_TRUE(SendSimUevent(UeventSocketPath(scope.Root()), "add@/devices/test/usb"));
    EXPECT_TRUE(PictureShownWithin(scope, kUsbPicture, 456, 715, true, 1000));

    ASSERT_TRUE(PictureShownWithin(scope, kNetworkPicture, 456, 695, true, 3000));
    ASSERT_EQ(scope.Simctl({"link", "eth0", "down"}).exitCode, 0);
    EXPECT_TRUE(PictureShownWithin(scope, kNetworkPicture, 456, 695, false, 3000));
    ASSERT_EQ(scope.Simctl({"link", "eth0", "up"}).exitCode, 0);
    EXPECT_TRUE(PictureShownWithin(scope, kNetworkPicture, 456, 695, true, 3000));

    // Maker brand 0: the font loader ends without the web side (it would start 3 s after the
    // hand-shake).
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string commands = ReadText(scope.Root() / "sim" / "commands.log");
    EXPECT_EQ(commands.find("webserver"), std::string::npos);
    EXPECT_EQ(commands.find("frpc"), std::string::npos);
}

TEST(BackgroundThreads, ARepairedCalibrationFileIsRewrittenOnce)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson(R"("temperature": {"fault": "missing"})");
    std::vector<uint8_t> original = Generated();
    StoreLe(std::span<uint8_t>(original), CaliCoefficientAOffset(1), 1.5f);
    StoreLe(std::span<uint8_t>(original), CaliCoefficientAOffset(0), 0.3f);
    WriteBytes(CaliFile(scope), original);
    ASSERT_TRUE(StartAndWait(scope)) << scope.Stderr();

    const std::vector<uint8_t> repaired = ReadBytes(CaliFile(scope));
    ASSERT_EQ(repaired.size(), kCaliDataBytes);
    EXPECT_EQ(LoadLe<float>(repaired, CaliCoefficientAOffset(1)), 0.365904f);
    EXPECT_EQ(LoadLe<float>(repaired, CaliCoefficientBOffset(1)), -0.0005f);
    EXPECT_EQ(LoadLe<float>(repaired, CaliCoefficientAOffset(0)), 0.3f);
    EXPECT_EQ(LoadLe<float>(repaired, CaliCoefficientBOffset(0)), LoadLe<float>(original, CaliCoefficientBOffset(0)));
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t row = 0; row < kCaliRowsPerChannel; ++row) {
            const size_t start = CaliRowOffset(ch, row);
            if (!InBand(row)) {
                ASSERT_TRUE(std::equal(repaired.begin() + static_cast<ptrdiff_t>(start),
                                       repaired.begin() + static_cast<ptrdiff_t>(start + kCaliRowBytes),
                                       original.begin() + static_cast<ptrdiff_t>(start)))
                    << "ch " << ch << " row " << row;
                continue;
            }
            for (size_t offset : {132u, 136u, 220u, 224u, 228u, 316u})
                ASSERT_TRUE(std::isfinite(LoadLe<float>(repaired, start + offset))) << row << " " << offset;
        }

    ASSERT_EQ(scope.Stop(), 0);
    const auto written = fs::last_write_time(CaliFile(scope));
    ASSERT_TRUE(StartAndWait(scope)) << scope.Stderr();
    EXPECT_EQ(fs::last_write_time(CaliFile(scope)), written);
}

TEST(BackgroundThreads, AWarmStartOverQuietInputsMeasuresTheCoefficients)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson(R"("temperature": {"celsius": 40}, "signals": {"ch1": {"shape": "off"}, "ch2": {"shape": "off"}})");
    ASSERT_TRUE(StartAndWait(scope)) << scope.Stderr();
    const std::vector<uint8_t> measured = ReadBytes(CaliFile(scope));
    const std::vector<uint8_t> generated = Generated();
    ASSERT_EQ(measured.size(), kCaliDataBytes);
    for (size_t ch = 0; ch < 2; ++ch) {
        EXPECT_NE(LoadLe<float>(measured, CaliCoefficientAOffset(ch)), LoadLe<float>(generated, CaliCoefficientAOffset(ch)));
        EXPECT_NE(LoadLe<float>(measured, CaliCoefficientBOffset(ch)), LoadLe<float>(generated, CaliCoefficientBOffset(ch)));
    }
    EXPECT_NE(ReadText(scope.Root() / "sim" / "console.log").find("SelfTemperature = "), std::string::npos);
}
