// The Measure page on scopeapp: keys from the panel, pictures on the screen, the user slot in
// the EEPROM and in the settings block, a refused block, the statistics table, the DVM with
// its accumulators and alarm, and the slot kept over a restart. CH1 carries a 500 kHz square
// from 0 to 3 V without noise and without edges; CH2 is off; 1 us/div.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"

namespace {

using namespace std::chrono_literals;

// Walks the Measure page in one long case, in which each step builds on the screen and settings
// left by the one before. Panel keys go through simctl, and results are read from screen dumps,
// the EEPROM file, the settings block, FPGA registers and the command log. The payload read after
// item 5 is chosen serves twice as a base: once with a bad item that must be refused, and once
// with the DVM and its alarm switched on. A restart at the end shows that the chosen item was
// stored.
constexpr auto kKeyGap = 200ms;
constexpr auto kLoadSettle = 1500ms;
constexpr int kBlockMs = 15000;
constexpr uint32_t kFileKey = 0xFF00FF;  // a keyed picture's background in its file
constexpr uint32_t kHighlight = 0x3399FF;
constexpr char kTag[] = "TASK-MEASURE\r\n";
// This offset and the three below count from the first byte of the tag.
constexpr size_t kUserItems = 464;
constexpr size_t kUserMask = 484;
// The tag with its line end is 14 bytes long, and the values follow in steps of eight, so this is
// offset 126 and the alarm below is at 182.
constexpr size_t kDvmValue = 14 + 8 * 0x0E;
constexpr size_t kAlarmValue = 14 + 8 * 0x15;

class MeasureE2eTest : public SharedScopeAppTest<MeasureE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("fpga": {"acquisition": {"noise_codes": 0}}, "signals": {"ch1": {"shape": "square",)"
                             R"( "frequency": 500000, "amplitude": 3.0, "offset": 1.5, "edge_ns": 0},)"
                             R"( "ch2": {"shape": "off"}})");
    }

protected:
    static std::string Simctl(const std::vector<std::string>& words)
    {
        // EXPECT is used because ASSERT can't stand in a function that returns a value; after a
        // failure the caller still gets the output.
        const SimctlResult result = RunSimctl(scope_->Root(), words);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
    static void Press(const std::string& key, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // Each press is a separate simctl run followed by a gap, so two presses of one key
            // arrive as two distinct keys.
            Simctl({"panel", "press", key});
            std::this_thread::sleep_for(kKeyGap);
        }
    }
    static RgbImage Screen()
    {
        // This wait comes on top of the gap after a key press and gives the screen time to redraw.
        std::this_thread::sleep_for(kKeyGap);
        return DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
    }
    static std::vector<uint32_t> Picture(const std::string& file, uint32_t& width, uint32_t& height)
    {
        return ReadBmpPixels(scope_->WorkDir() / "Data/PicResource" / file, width, height);
    }
    // Rows of the picture's first column against the screen's column `col` from `row`.
    static void ExpectFirstColumn(const RgbImage& screen, const std::string& file, uint32_t row, uint32_t col,
                                  uint32_t rows)
    {
        // The pixels are stored row by row, so r * width is the first pixel of row r. The height
        // is checked before any indexing. Pixels in the key colour are skipped, since the picture
        // doesn't cover the screen there.
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> picture = Picture(file, width, height);
        ASSERT_GE(height, rows) << file;
        for (uint32_t r = 0; r < rows; ++r) {
            const uint32_t pixel = picture[r * width];
            if (pixel != kFileKey) {
                EXPECT_EQ(screen.Pixel(row + r, col), pixel) << file << " row " << r;
            }
        }
    }
    // Text in CH1's colour: its glyphs' edges are smoothed, so the hue is what is checked.
    static bool AnyCh1Pixel(const RgbImage& screen, uint32_t row0, uint32_t row1, uint32_t col0, uint32_t col1)
    {
        // The end row and column are exclusive, here and in AnyLightGrey: 405 to 425 checks rows
        // 405 to 424.
        for (uint32_t r = row0; r < row1; ++r)
            for (uint32_t c = col0; c < col1; ++c)
                if (Ch1Coloured(screen.Pixel(r, c)))
                    return true;
        return false;
    }
    // White or light grey text: its smoothed glyphs and the blended digits keep the grey, not
    // the exact colour.
    static bool AnyLightGrey(const RgbImage& screen, uint32_t row0, uint32_t row1, uint32_t col0, uint32_t col1,
                             uint32_t least)
    {
        for (uint32_t r = row0; r < row1; ++r) {
            for (uint32_t c = col0; c < col1; ++c) {
                const uint32_t pixel = screen.Pixel(r, c);
                // Grey means three equal channels, and least sets how bright they must be. With
                // 0xD0, 0xE0E0E0 counts, while 0x3399FF fails on its unequal channels.
                const uint32_t red = pixel >> 16 & 0xFF;
                if (red >= least && red == (pixel >> 8 & 0xFF) && red == (pixel & 0xFF))
                    return true;
            }
        }
        return false;
    }
    static std::string SettingsPayload() { return ReadSettingsPayload(*client_, kBlockMs); }
    static void LoadSettings(const std::string& payload)
    {
        ASSERT_TRUE(SendSettingsPayload(*client_, payload));
        std::this_thread::sleep_for(kLoadSettle);
    }
    static std::string Bytes(const std::string& payload, size_t offset, size_t count)
    {
        // A missing tag gives an empty string, which then fails the comparison in the caller; a
        // payload that ends before the offset makes substr throw.
        const size_t tag = payload.find(kTag);
        return tag == std::string::npos ? std::string() : payload.substr(tag + offset, count);
    }
    static unsigned long Register(int reg)
    {
        // The output is read as an address and a hexadecimal value. Without a second word the
        // result is 0, the same as for a register that holds 0.
        std::istringstream words(Simctl({"fpga", "reg", std::to_string(reg)}));
        std::string address;
        std::string value;
        words >> address >> value;
        return value.empty() ? 0 : std::stoul(value, nullptr, 16);
    }
    static std::string CommandsLog()
    {
        std::ifstream in(scope_->Root() / "sim" / "commands.log");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(MeasureE2eTest, PanelsUserSlotSettingsDvmAndRestart)
{
    // Under the factory setting the menu is transparent and the panels blend with what lies
    // beneath them; opaque, they show their pictures' own pixels, which the checks compare.
    ASSERT_TRUE(client_->Send("DISPlay:TRANsparent OFF\n"));
    Press("MEASURE");
    RgbImage screen = Screen();
    ASSERT_EQ(screen.error, "");
    EXPECT_TRUE(AnyLightGrey(screen, 2, 22, 673, 780, 0xD0)) << "the page's title in white";
    Press("F3", 2);
    ExpectFirstColumn(Screen(), "MeasureX/all-para-en.bmp", 38, 70, 246);

    Press("F4");
    screen = Screen();
    ExpectFirstColumn(screen, "MeasureX/user-def-en.bmp", 83, 175, 340);
    // Five steps of the knob bring the highlight to item 5, the number later found in the EEPROM
    // and in the settings block. The three pixels checked lie on the highlight.
    Simctl({"panel", "turn", "SELECT", "5", "300"});
    std::this_thread::sleep_for(kKeyGap);
    screen = Screen();
    for (const auto& [row, col] : {std::pair{133u, 303u}, std::pair{156u, 303u}, std::pair{133u, 391u}})
        EXPECT_EQ(screen.Pixel(row, col), kHighlight) << row << "," << col;
    Press("Select");
    std::ifstream eeprom(scope_->Root() / "sim" / "eeprom.bin", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(eeprom)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 512u);
    // The item is stored here as 00 05, while the settings block carries it as 05 00. The explicit
    // length is needed because the literal begins with a zero byte, which would otherwise end the
    // string.
    EXPECT_EQ(bytes.substr(229, 2), std::string("\x00\x05", 2));

    Press("KEY_MENU");
    EXPECT_TRUE(AnyCh1Pixel(Screen(), 405, 425, 50, 70)) << "the Pk-Pk value line";

    const std::string payload = SettingsPayload();
    // The first entry holds item 5 and the eight bytes after it are still FF. In the mask below,
    // the lowest bit is the one set, and the line end follows directly.
    EXPECT_EQ(Bytes(payload, kUserItems, 10), std::string("\x05\x00\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10));
    EXPECT_EQ(Bytes(payload, kUserMask, 6), std::string("\x01\x00\x00\x00\r\n", 6));

    std::string refused = payload;
    // This changes the low byte of the first item from 05 to 7F. The block must be refused, so the
    // item read back is still 5 and its value line stays on the screen.
    refused[payload.find(kTag) + kUserItems] = 0x7F;
    LoadSettings(refused);
    EXPECT_EQ(Bytes(SettingsPayload(), kUserItems, 2), std::string("\x05\x00", 2));
    EXPECT_TRUE(AnyCh1Pixel(Screen(), 405, 425, 50, 70)) << "the value line stays";

    Press("MEASURE");
    Press("F5", 2);
    screen = Screen();
    // The two row pictures are stacked: the first fills 18 rows from 393, and the second starts at
    // 393 + 18 = 411.
    ExpectFirstColumn(screen, "MeasureX/Statistic_grep.bmp", 393, 54, 18);
    ExpectFirstColumn(screen, "MeasureX/Statistic_black.bmp", 411, 54, 18);

    // The log's length is noted before the load, so that the search below sees just the commands
    // added after this point.
    const size_t logStart = CommandsLog().size();
    // The copy is taken from the good payload, not from the refused one, so the DVM and alarm
    // bytes are its only differences.
    std::string dvm = payload;
    dvm[payload.find(kTag) + kDvmValue] = 1;
    dvm[payload.find(kTag) + kAlarmValue] = 1;
    LoadSettings(dvm);
    screen = Screen();
    EXPECT_TRUE(AnyCh1Pixel(screen, 48, 68, 55, 90)) << "the DC label";
    EXPECT_TRUE(AnyLightGrey(screen, 45, 70, 90, 200, 0x80)) << "the reading";
    EXPECT_EQ(Register(870), 7000u);
    EXPECT_EQ(Register(874), 0x920Cu);
    EXPECT_EQ(Register(876), 0x0011u);
    const std::string log = CommandsLog().substr(logStart);
    const size_t on = log.find("\techo 1 > /sys/class/pwm/pwmchip4/pwm0/enable");
    ASSERT_NE(on, std::string::npos) << log;
    // The search starts at the enable command, so an earlier disable can't be taken for the end of
    // this beep.
    const size_t off = log.find("\techo 0 > /sys/class/pwm/pwmchip4/pwm0/enable", on);
    ASSERT_NE(off, std::string::npos) << log;
    // The time in milliseconds opens the line and ends at the tab where the match begins. rfind
    // gives the line break before it; on the first line it gives npos, and adding 1 wraps to 0,
    // the start of the text.
    const long onMs = std::stol(log.substr(log.rfind('\n', on) + 1));
    const long offMs = std::stol(log.substr(log.rfind('\n', off) + 1));
    // By the log's times, the PWM output stays enabled for 100 to 200 ms.
    EXPECT_GE(offMs - onMs, 100);
    EXPECT_LE(offMs - onMs, 200);

    client_.reset();
    ASSERT_EQ(scope_->Stop(), 0);
    ASSERT_TRUE(scope_->Start());
    client_ = std::make_unique<ScpiTcpClient>(scope_->ConnectScpi());
    // No key is pressed after the restart, so the value line has to come back from the stored
    // slot; the wait leaves time for the first measurements to be drawn.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(AnyCh1Pixel(Screen(), 405, 425, 50, 70)) << "the value line after a restart";
}

}  // namespace
