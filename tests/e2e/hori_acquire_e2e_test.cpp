// The Horizontal and Acquire pages over scopeapp's SCPI port, on a first start with both
// inputs silent, so every trace is a flat line on its window's centre, away from the pixels
// checked. One instance serves the suite: each case leaves the instrument as it found it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kKeySettle = 300ms;
constexpr auto kScaleSettle = 600ms;
constexpr auto kMultiScopeSettle = 2s;
constexpr int kReplyMs = 2000;
constexpr uint32_t kBlack = 0;
// Pixels of this colour in the pad picture are left out of the comparison in ShareOfNumberPad.
constexpr uint32_t kPictureKey = 0xFFF200;
constexpr uint32_t kPadRow = 100;
constexpr uint32_t kPadColumn = 280;
// Lengths of the two pages' values in the settings block, without the task name line before them
// or the \r\n after them.
constexpr size_t kHoriValueBytes = 1008;
constexpr size_t kAcquireValueBytes = 56;
constexpr int kBlockMs = 15000;

class HoriAcquireE2eTest : public SharedScopeAppTest<HoriAcquireE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        // LastWrite depends on log_writes: without it there would be no register log to search.
        scope.WriteBoardJson(R"("fpga": {"log_writes": true}, "signals": {"ch1": {"shape": "off"},)"
                             R"( "ch2": {"shape": "off"}})");
    }

protected:
    // Hides the base class's Send to give the settle time a default; cases that change the scale
    // or MultiScope pass a longer one.
    static void Send(const std::string& command, std::chrono::milliseconds settle = kKeySettle)
    {
        SharedScopeAppTest::Send(command, settle);
    }
    static long LastWrite(int reg) { return LastFpgaWrite(scope_->Root(), reg); }
    static std::string SettingsPayload() { return ReadSettingsPayload(*client_, kBlockMs); }
    // A failed ASSERT leaves only this helper, not the calling case, which goes on to its own
    // checks. The wait lets the loaded settings take effect before the next query.
    static void LoadSettings(const std::string& payload)
    {
        ASSERT_TRUE(SendSettingsPayload(*client_, payload));
        std::this_thread::sleep_for(kMultiScopeSettle);
    }
    static RgbImage Screen() { return DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png"); }
    // A grid pixel from the same dump serves as the reference, so the cases need no fixed grid
    // colour.
    static uint32_t GridColour(const RgbImage& screen) { return screen.Pixel(33, 100); }
    // The share of the number pad's own pixels (picture 169, drawn at row 100, column 280)
    // that the screen shows; the key colour and the typed text are not the pad's.
    static double ShareOfNumberPad(const RgbImage& screen)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> pad =
            ReadBmpPixels(scope_->WorkDir() / "Data/PicResource/WidgetX/number-pad.bmp", width, height);
        size_t own = 0;
        size_t shown = 0;
        for (uint32_t row = 0; row < height; ++row) {
            for (uint32_t col = 0; col < width; ++col) {
                const uint32_t pixel = pad[row * width + col];
                if (pixel == kPictureKey)
                    continue;
                ++own;
                shown += screen.Pixel(kPadRow + row, kPadColumn + col) == pixel ? 1 : 0;
            }
        }
        // If no pixel was counted the share is 0 instead of 0/0, and the check that the pad is
        // open then fails.
        return own == 0 ? 0.0 : static_cast<double>(shown) / static_cast<double>(own);
    }
};

// Has to run before the other cases, as it does in gtest's default order: the average count of 2
// and the split of 0 hold only until later cases send 8192 and ON.
TEST_F(HoriAcquireE2eTest, FirstStartShowsTheDefaults)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DISPlay:TYPE?", "YT\r\n"},
        {"TIMebase:MODE?", "MAIN\r\n"},
        {"TIMebase:SCALe?", "1.000000e-06\r\n"},
        {"TIMebase1:SCALe?", "1.000000e-06\r\n"},
        {"TIMebase2:SCALe?", "1.000000e-06\r\n"},
        {"TIMebase:OFFSet?", "0.000000e+00\r\n"},
        {"TIMebase:HOLDoff?", "1.000000e-07\r\n"},
        {"TIMebase:INDPendent?", "0\r\n"},
        {"TIMebase:SPLit:SCReen?", "0\r\n"},
        {"KEY:HMENu:LOCK?", "0\r\n"},
        {"KEY:ACQuire:LOCK?", "0\r\n"},
        {"ACQuire:TYPE?", "NORMal\r\n"},
        {"ACQuire:AVERages:COUNt?", "2\r\n"},
        {"ACQuire:MEMory:DEPTh?", "AUTO\r\n"},
    };
    for (const auto& [query, reply] : cases)
        Expect(query, reply);
}

TEST_F(HoriAcquireE2eTest, ScaleSelectsStepsAndRefusesWhatLiesOutside)
{
    // The rows build on each other: UP steps from 20 us to 50 us, the 50 ps request is refused and
    // leaves 50 us, and the last row returns to the 1 us that the following cases start from.
    const std::pair<const char*, const char*> cases[] = {
        {"TIMebase:SCALe 20u", "2.000000e-05\r\n"},
        {"TIMebase:SCALe UP", "5.000000e-05\r\n"},
        {"TIMebase:SCALe 0.00000000005", "5.000000e-05\r\n"},
        {"TIMebase:SCALe 0.000001", "1.000000e-06\r\n"},
    };
    for (const auto& [command, scale] : cases) {
        Send(command, kScaleSettle);
        Expect("TIMebase:SCALe?", scale);
    }
}

TEST_F(HoriAcquireE2eTest, OffsetMovesTheTriggerAndRefusesText)
{
    Send("TIMebase:OFFSet 0.0000002");
    Expect("TIMebase:OFFSet?", "2.000000e-07\r\n");
    // The position is expected as two raw bytes, not as decimal text like the offset.
    Expect("TIMebase1:POSition?", std::string("\x54\x01", 2));
    Send("TIMebase:OFFSet -0.0000002");
    Expect("TIMebase:OFFSet?", "-2.000000e-07\r\n");
    Send("TIMebase:OFFSet 0");
    Send("TIMebase:OFFSet abc");
    Expect("TIMebase:OFFSet?", "0.000000e+00\r\n");
}

TEST_F(HoriAcquireE2eTest, HoldoffIsClampedAndProgrammedInTicks)
{
    struct Case {
        const char* command;
        const char* holdoff;
        long low;
        long high;
    };
    // The holdoff is kept within 80 ns to 10 s and programmed in 4 ns ticks, low 16 bits in
    // register 226 and high 16 bits in 228. So 80 ns is 20 ticks, 0x14, and 10 s is 2500000000
    // ticks, 0x9502F900, split into 0xF900 and 0x9502. The last row puts the default of 100 ns
    // back.
    const Case cases[] = {
        {"TIMebase:HOLDoff 50ns", "8.000000e-08\r\n", 0x14, 0},
        {"TIMebase:HOLDoff 100ns", "1.000000e-07\r\n", 0x19, 0},
        {"TIMebase:HOLDoff 20", "1.000000e+01\r\n", 0xF900, 0x9502},
        {"TIMebase:HOLDoff 1e-7", "1.000000e-07\r\n", 0x19, 0},
    };
    for (const Case& c : cases) {
        Send(c.command);
        Expect("TIMebase:HOLDoff?", c.holdoff);
        EXPECT_EQ(LastWrite(226), c.low) << c.command;
        EXPECT_EQ(LastWrite(228), c.high) << c.command;
    }
}

TEST_F(HoriAcquireE2eTest, ZoomWindowAndXyShowTheirGrids)
{
    Send("TIMebase:MODE WINDow");
    Expect("TIMebase:MODE?", "WINDow\r\n");
    RgbImage screen = Screen();
    ASSERT_TRUE(screen.error.empty()) << screen.error;
    // This pixel lies on a grid line only in the zoom layout; the same pixel is black once the
    // mode is MAIN again.
    EXPECT_EQ(screen.Pixel(165, 100), GridColour(screen));
    Expect("TIMebase:WINDow:OFFSet?", "0.000000e+00\r\n");
    Send("TIMebase:MODE MAIN");
    screen = Screen();
    EXPECT_EQ(screen.Pixel(165, 100), kBlack);

    Send("DISPlay:TYPE XY");
    Expect("DISPlay:TYPE?", "XY\r\n");
    screen = Screen();
    EXPECT_EQ(screen.Pixel(165, 300), GridColour(screen));
    EXPECT_EQ(LastWrite(130), 1);
    EXPECT_EQ(LastWrite(120), 1);
    Send("DISPlay:TYPE YT");
    Expect("DISPlay:TYPE?", "YT\r\n");
    EXPECT_EQ(LastWrite(120), 0);

    // While acquisition is stopped the switch to XY is refused, so the type stays YT. RUN must
    // follow, or the next cases would start on a stopped instrument.
    Send("STOP");
    Send("DISPlay:TYPE XY");
    Expect("DISPlay:TYPE?", "YT\r\n");
    Send("RUN");
}

TEST_F(HoriAcquireE2eTest, MultiScopeLocksOutWhatItCannotShare)
{
    Send("TIMebase:INDPendent ON", kMultiScopeSettle);
    Expect("TIMebase:INDPendent?", "1\r\n");
    EXPECT_EQ(LastWrite(66), 0);
    // All four are sent before any query, so the replies below also show that none of them
    // disturbed another's setting.
    for (const char* refused :
         {"ACQuire:MEMory:DEPTh 7K", "ACQuire:TYPE AVERage", "DISPlay:TYPE XY", "TIMebase:MODE WINDow"})
        Send(refused);
    Expect("ACQuire:MEMory:DEPTh?", "AUTO\r\n");
    Expect("ACQuire:TYPE?", "NORMal\r\n");
    Expect("DISPlay:TYPE?", "YT\r\n");
    Expect("TIMebase:MODE?", "MAIN\r\n");

    Send("TIMebase:SPLit:SCReen ON");
    Expect("TIMebase:SPLit:SCReen?", "1\r\n");
    EXPECT_EQ(LastWrite(4), 1);
    RgbImage screen = Screen();
    // Row 241 carries a grid line only while the screen is split. Turning MultiScope off clears it
    // although the split setting still reads 1.
    EXPECT_EQ(screen.Pixel(241, 100), GridColour(screen));

    Send("TIMebase:INDPendent OFF", kMultiScopeSettle);
    Expect("TIMebase:INDPendent?", "0\r\n");
    screen = Screen();
    EXPECT_EQ(screen.Pixel(241, 100), kBlack);
    // Without MultiScope there is nothing to split.
    Send("TIMebase:SPLit:SCReen OFF");
    Expect("TIMebase:SPLit:SCReen?", "1\r\n");
}

TEST_F(HoriAcquireE2eTest, AcquireSettersAndTheirRefusals)
{
    struct Case {
        const char* command;
        const char* query;
        const char* reply;
    };
    // The rows run in order. Setting a count also selects averaging, hence the TYPE? query after
    // 8192, and the refused 12 leaves that 8192 in place.
    const Case cases[] = {
        {"ACQuire:MEMory:DEPTh 7K", "ACQuire:MEMory:DEPTh?", "7k\r\n"},
        {"ACQuire:MEMory:DEPTh 7", "ACQuire:MEMory:DEPTh?", "7k\r\n"},
        {"ACQuire:MEMory:DEPTh 56M", "ACQuire:MEMory:DEPTh?", "56M\r\n"},
        {"ACQuire:MEMory:DEPTh AUTO", "ACQuire:MEMory:DEPTh?", "AUTO\r\n"},
        {"ACQuire:AVERages:COUNt 8192", "ACQuire:TYPE?", "AVERage\r\n"},
        {"ACQuire:AVERages:COUNt 12", "ACQuire:AVERages:COUNt?", "8192\r\n"},
        {"ACQuire:TYPE HRES", "ACQuire:TYPE?", "HRESolution\r\n"},
    };
    for (const Case& c : cases) {
        Send(c.command);
        Expect(c.query, c.reply);
    }

    // At 0.1 s/div averaging is not available: the type reads NORMal, not the HRESolution set just
    // before, and a new count is refused as well.
    Send("TIMebase:SCALe 0.1", kScaleSettle);
    Send("ACQuire:TYPE AVERage");
    Expect("ACQuire:TYPE?", "NORMal\r\n");
    Send("ACQuire:AVERages:COUNt 16");
    Expect("ACQuire:AVERages:COUNt?", "8192\r\n");

    Send("TIMebase:SCALe 0.000001", kScaleSettle);
    // When stopped, all three setters are refused, so the queries return what was there before:
    // NORMal, AUTO and 8192.
    Send("STOP");
    for (const char* refused : {"ACQuire:TYPE PEAK", "ACQuire:MEMory:DEPTh 70K", "ACQuire:AVERages:COUNt 4"})
        Send(refused);
    Expect("ACQuire:TYPE?", "NORMal\r\n");
    Expect("ACQuire:MEMory:DEPTh?", "AUTO\r\n");
    Expect("ACQuire:AVERages:COUNt?", "8192\r\n");
    Send("RUN");
}

TEST_F(HoriAcquireE2eTest, HoldoffKeyboardOpensFromItsSoftKeyAndTheMenuKeyClosesIt)
{
    Send("KEY:HMENu");
    Send("KEY:F5");
    const RgbImage open = Screen();
    Send("KEY:MENu");
    const RgbImage closed = Screen();
    ASSERT_TRUE(open.error.empty() && closed.error.empty());
    // The limits leave some slack: typed text may cover part of an open pad, and with the pad
    // closed some screen pixels can match its colours by chance.
    EXPECT_GT(ShareOfNumberPad(open), 0.9);
    EXPECT_LT(ShareOfNumberPad(closed), 0.5);
    EXPECT_EQ(closed.Pixel(2, 700), open.Pixel(2, 700));  // the soft-key menu's title bar stays
}

TEST_F(HoriAcquireE2eTest, SettingsBlocksCarryBothPagesAndLoadBack)
{
    Send("ACQuire:MEMory:DEPTh 7K");
    Send("TIMebase:HOLDoff 1u");
    const std::string saved = SettingsPayload();
    const size_t hori = saved.find("TASK-HORI\r\n");
    const size_t acquire = saved.find("TASK-ACQUIRE\r\n");
    // Both positions must be valid before the offsets are added to them. The 11 and 14 below are
    // the lengths of the two task names with their \r\n, and finding \r\n straight after each
    // value confirms its size.
    ASSERT_NE(hori, std::string::npos);
    ASSERT_NE(acquire, std::string::npos);
    EXPECT_EQ(saved.substr(hori + 11 + kHoriValueBytes, 2), "\r\n");
    EXPECT_EQ(saved.substr(acquire + 14 + kAcquireValueBytes, 2), "\r\n");

    // Both settings are moved away from the saved ones, so the replies after the load can only
    // come from the block.
    Send("ACQuire:MEMory:DEPTh 70K");
    Send("TIMebase:HOLDoff 50ns");
    LoadSettings(saved);
    Expect("ACQuire:MEMory:DEPTh?", "7k\r\n");
    Expect("TIMebase:HOLDoff?", "1.000000e-06\r\n");

    // A time-base mode past its two options refuses the whole horizontal part.
    std::string foreign = saved;
    // The first byte after the task name holds the time-base mode.
    foreign[hori + 11] = 5;
    // The block still carries 1 us. Reading 80 ns after the load, the clamped 50 ns, shows that
    // the holdoff was not taken from the refused part either.
    Send("TIMebase:HOLDoff 50ns");
    LoadSettings(foreign);
    Expect("TIMebase:HOLDoff?", "8.000000e-08\r\n");
    Expect("DISPlay:TYPE?", "YT\r\n");
    Send("ACQuire:MEMory:DEPTh AUTO");
    Send("TIMebase:HOLDoff 100ns");
}

TEST_F(HoriAcquireE2eTest, TheHoldoffIsKeptInTheEeprom)
{
    Send("TIMebase:HOLDoff 1u");
    const std::string eeprom = ReadWholeFile(scope_->Root() / "sim" / "eeprom.bin");
    // Stops the case on a short file, where substr could throw.
    ASSERT_EQ(eeprom.size(), 512u);
    // The eight bytes at offset 312 are 1e-6 as a double, 0x3EB0C6F7A0B5ED8D, lowest byte first.
    EXPECT_EQ(eeprom.substr(312, 8), std::string("\x8D\xED\xB5\xA0\xF7\xC6\xB0\x3E", 8));
    Send("TIMebase:HOLDoff 100ns");
}

}  // namespace
