// The Cursor page on scopeapp with factory defaults: the CURSOR key, its LED and the stored
// enable byte, the lines on the screen as the knob, Select and the type keys move them, the
// settings block and a refused one, a restart, the measurement window and the zoom window.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kKeyGap = 200ms;
constexpr int kScreenMs = 15000;
constexpr int kBlockMs = 15000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int kGridTop = 33;
constexpr int kGridBottom = 433;
// The readout table covers the grid's top rows (at most 35..94 here); vertical lines are read
// below it, a whole number of dash periods from the top.
constexpr int kBelowReadout = kGridTop + 8 * 8;
constexpr int kMenuColumn = 668;
constexpr char kTag[] = "TASK-CURSOR\r\n";
// The tag with its line end is 13 bytes; the type lies 4 × 56 = 224 bytes past it, at 237 from the
// tag's start. The two constants below are offsets in the EEPROM, not in the block.
constexpr size_t kTypeByte = 13 + 4 * 56;
constexpr size_t kEnableByte = 321;
constexpr size_t kTypeParamByte = 324;

class CursorE2eTest : public SharedScopeAppTest<CursorE2eTest> {
public:
    static void Prepare(ScopeAppInstance&) {}

protected:
    static std::string Simctl(const std::vector<std::string>& words)
    {
        const ChildResult result = scope_->Simctl(words);
        EXPECT_EQ(result.exitCode, 0) << result.out;
        return result.out;
    }
    static void Press(const std::string& key)
    {
        Simctl({"panel", "press", key});
        std::this_thread::sleep_for(kKeyGap);
    }
    // "*OPC?" answers once what came before it has been handled.
    static void WaitForCompletion()
    {
        ASSERT_TRUE(client_->Send("*OPC?\n"));
        std::string reply = client_->ReadLine(kBlockMs);
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
            reply.pop_back();
        EXPECT_EQ(reply, "1");
    }
    static void Scpi(const std::string& line)
    {
        ASSERT_TRUE(client_->Send(line + "\n"));
        WaitForCompletion();
    }
    static bool Lines(const RgbImage& screen, bool vertical, int at, int from, int to, bool dashed)
    {
        // `at` is the column of a vertical line or the row of a horizontal one, and k walks along
        // it. Each pixel must match: a solid line is white throughout, a dashed one is white at k
        // = 0..3, not white at 4..7, and so on. A solid line thus fails as dashed, and the
        // reverse.
        for (int k = 0; from + k < to; ++k) {
            const uint32_t pixel = vertical ? screen.Pixel(static_cast<uint32_t>(from + k), static_cast<uint32_t>(at))
                                            : screen.Pixel(static_cast<uint32_t>(at), static_cast<uint32_t>(from + k));
            if ((pixel == kWhite) != (!dashed || k % 8 < 4))
                return false;
        }
        return true;
    }
    static bool VerticalLine(const RgbImage& s, int col, bool dashed)
    {
        return Lines(s, true, col, kBelowReadout, kGridBottom, dashed);
    }
    static bool HorizontalLine(const RgbImage& s, int row, bool dashed)
    {
        // Checks columns 50 to 659, short of the menu; the dash pattern is taken to start at
        // column 50.
        return Lines(s, false, row, 50, kMenuColumn - 8, dashed);
    }
    static bool NoWhite(const RgbImage& s, bool vertical, int at)
    {
        // For a column this scans rows 97 to 432. For a row, k + 100 scans columns 133 to 532, a
        // middle stretch of the line.
        for (int k = vertical ? kBelowReadout : kGridTop; k < kGridBottom; ++k)
            if ((vertical ? s.Pixel(static_cast<uint32_t>(k), static_cast<uint32_t>(at))
                          : s.Pixel(static_cast<uint32_t>(at), static_cast<uint32_t>(k + 100))) == kWhite)
                return false;
        return true;
    }
    // White text is blended into the background: any light grey pixel of it.
    static bool TextAt(const RgbImage& s, uint32_t row, uint32_t col)
    {
        for (uint32_t r = row; r < row + 16; ++r)
            for (uint32_t c = col; c < col + 20; ++c) {
                const uint32_t pixel = s.Pixel(r, c);
                // The shift binds tighter than &, so each part is one colour channel. All three
                // must reach 0x80, which leaves out strong colours such as yellow, whose blue is
                // low.
                if ((pixel >> 16 & 0xFF) >= 0x80 && (pixel >> 8 & 0xFF) >= 0x80 && (pixel & 0xFF) >= 0x80)
                    return true;
            }
        return false;
    }
    // Screens until `seen` holds; the last one is kept for the failure message.
    static bool ScreenShows(const std::function<bool(const RgbImage&)>& seen)
    {
        // A dump that fails counts as not yet seen, and the next try comes 100 ms later, for up to
        // 15 s.
        return WaitUntil(
            [&] {
                const RgbImage screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
                return screen.error.empty() && seen(screen);
            },
            kScreenMs, 100);
    }
    static int EepromByte(size_t at)
    {
        std::ifstream in(scope_->Root() / "sim" / "eeprom.bin", std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The cast keeps a stored 0xFF as 255, apart from the -1 that means a missing or too short
        // file.
        return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : -1;
    }
    static bool CursorLed() { return Simctl({"panel", "leds"}).find("CURSOR") != std::string::npos; }
    static std::string Payload() { return ReadSettingsPayload(*client_, kBlockMs); }
    static size_t TypeAt(const std::string& payload)
    {
        const size_t tag = payload.find(kTag);
        // npos is handed on as it is; adding the offset would wrap round to a small number that
        // looks valid.
        return tag == std::string::npos ? std::string::npos : tag + kTypeByte;
    }
    static void Restart()
    {
        client_.reset();
        ASSERT_EQ(scope_->Stop(), 0);
        ASSERT_TRUE(scope_->Start());
        client_ = std::make_unique<ScpiTcpClient>(scope_->ConnectScpi());
        ASSERT_TRUE(client_->Connected());
    }
};

// One long case, since the steps build on each other: the type and the open or closed state left
// by one step are the start of the next.
TEST_F(CursorE2eTest, KeysLinesSettingsRestartWindowAndZoom)
{
    // The start-up prompt covers the grid's middle for a few seconds; line A shows whole once
    // it has gone.
    Press("CURSOR");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return VerticalLine(s, 250, false); })) << "line A solid";
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return VerticalLine(s, 550, true) && TextAt(s, 65, 253); }))
        << "line B dashed, AX beside line A";
    EXPECT_TRUE(CursorLed());
    EXPECT_TRUE(WaitUntil([] { return EepromByte(kEnableByte) == 1; }, kScreenMs));

    Simctl({"panel", "turn", "SELECT", "3", "300"});
    // Line A goes from column 250 to 253. The old column must be clear as well, or a line drawn
    // anew without erasing the first would pass.
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return VerticalLine(s, 253, false) && NoWhite(s, true, 250); }))
        << "line A moved by three columns";

    // The solid line is the selected one, so Select swaps the styles and moves neither line.
    Press("Select");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return VerticalLine(s, 253, true) && VerticalLine(s, 550, false); }))
        << "line B selected";

    Press("F4");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) {
        return HorizontalLine(s, 133, false) && HorizontalLine(s, 333, true) && TextAt(s, 136, 53);
    })) << "VOLTAGE: line A solid at row 133, B dashed at 333";
    EXPECT_TRUE(WaitUntil([] { return EepromByte(kTypeParamByte) == 1; }, kScreenMs));

    std::string payload = Payload();
    const size_t typeAt = TypeAt(payload);
    ASSERT_NE(typeAt, std::string::npos);
    ASSERT_LT(typeAt + 2, payload.size());
    EXPECT_EQ(payload[typeAt], 1);
    EXPECT_EQ(payload.substr(typeAt + 1, 2), "\r\n");
    payload[typeAt] = 7;
    ASSERT_TRUE(SendSettingsPayload(*client_, payload));
    // The screen already shows row 133, so without this wait the check below could pass before the
    // block has been handled.
    WaitForCompletion();
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return HorizontalLine(s, 133, false); })) << "refused: unchanged";
    payload = Payload();
    ASSERT_NE(TypeAt(payload), std::string::npos);
    EXPECT_EQ(payload[TypeAt(payload)], 1);

    Press("CURSOR");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return NoWhite(s, false, 133) && NoWhite(s, true, 253); }))
        << "the lines are gone";
    EXPECT_TRUE(WaitUntil([] { return !CursorLed(); }, kScreenMs));
    EXPECT_TRUE(WaitUntil([] { return EepromByte(kEnableByte) == 0; }, kScreenMs));

    Restart();
    // The cursors were closed before the stop, so the key has to open them again. Lines on rows
    // 133 and 333 instead of columns show that the type was kept.
    Press("CURSOR");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return HorizontalLine(s, 133, false) && HorizontalLine(s, 333, true); }))
        << "the stored VOLTAGE type after a restart";

    // The cursors are closed first, so the lines seen next are the window's doing. They are TIME
    // lines although VOLTAGE was in use.
    Press("CURSOR");
    Scpi("MEASure:WINDow CURSor");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return VerticalLine(s, 250, false) && VerticalLine(s, 550, true); }))
        << "the measurement window brings TIME cursors";
    Scpi("MEASure:WINDow SCReen");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return NoWhite(s, true, 250) && NoWhite(s, true, 550); }));

    Press("CURSOR");
    // The measurement window has left the type at TIME, so F4 is needed to get back to VOLTAGE.
    Press("F4");
    Scpi("TIMebase:MODE WINDow");
    // Rows 133 and 333 land on 235 and 375: the spacing of 200 shrinks to 140, a factor of 0.7,
    // which fits row = 165 + 0.7 × (old row - 33).
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return HorizontalLine(s, 235, false) && HorizontalLine(s, 375, true); }))
        << "the lines in the zoom window";
    Scpi("TIMebase:MODE MAIN");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) { return HorizontalLine(s, 133, false) && HorizontalLine(s, 333, true); }));
}

}  // namespace
