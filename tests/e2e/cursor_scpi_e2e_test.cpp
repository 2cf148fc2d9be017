// The CURSor commands on scopeapp over TCP with a 500 kHz square from 0 to 3 V on CH1 at
// 1 µs/div: positions and their limits, times in seconds and hertz, values at the lines, the
// whole measurement, the keys, the measurement window, the readout table above the DVM box
// and the settings block.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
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

constexpr auto kSettle = 1s;
constexpr int kReplyMs = 5000;
constexpr int kNoReplyMs = 2000;
constexpr int kScreenMs = 15000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kCh1 = 0xFFCC00;
constexpr char kNoMeasurement[] = "*,*,*,*,*,*,0\r\n";

class CursorScpiE2eTest : public SharedScopeAppTest<CursorScpiE2eTest> {
public:
    // Offset 1.5 plus and minus half of 3.0 gives the levels 0 and 3 V, and 500 kHz a period of 2
    // µs. Without noise the replies can be compared as exact text. The phase shifts the wave by 2
    // µs × 0.09 / 360 = 0.5 ns.
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("fpga": {"acquisition": {"noise_codes": 0}}, "signals": {"ch1": {"shape": "square",)"
                             R"( "frequency": 500000, "amplitude": 3.0, "offset": 1.5, "edge_ns": 0,)"
                             R"( "phase_deg": -0.09}})");
    }

    // This hides the base's function of the same name, so it has to call it first to get an
    // instance and a client.
    static void SetUpTestSuite()
    {
        SharedScopeAppTest::SetUpTestSuite();
        if (!client_ || !client_->Connected())
            return;
        Set("TRIGger:LEVel 1.5");
    }

protected:
    // Closes the cursors after each case, so the next starts without them. Other settings stay as
    // the case leaves them.
    void TearDown() override { Set("CURSor:TYPE CLOSe"); }

    static void Set(const std::string& command)
    {
        ASSERT_TRUE(client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(kSettle);
    }
    static void Expect(const std::string& query, const std::string& expected)
    {
        // Asks for as many bytes as the expected reply has with its line end. On a mismatch it
        // reads on for 200 ms, so that the message can show a longer reply whole.
        std::string reply = client_->Ask(query + "\n", expected.size() + 2, kReplyMs);
        if (reply != expected + "\r\n")
            reply += client_->ReadFor(200);
        EXPECT_EQ(reply, expected + "\r\n") << query;
    }
    static void ExpectNoReply(const std::string& line)
    {
        ASSERT_TRUE(client_->Send(line + "\n"));
        EXPECT_EQ(client_->ReadFor(kNoReplyMs), "") << line;
    }
    static bool AnyIn(const RgbImage& s, int row0, int row1, int col0, int col1, uint32_t colour)
    {
        for (int row = row0; row <= row1; ++row)
            for (int col = col0; col <= col1; ++col)
                if (s.Pixel(static_cast<uint32_t>(row), static_cast<uint32_t>(col)) == colour)
                    return true;
        return false;
    }
    static bool ScreenShows(const std::function<bool(const RgbImage&)>& seen)
    {
        return WaitUntil(
            [&] {
                const RgbImage screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
                return screen.error.empty() && seen(screen);
            },
            kScreenMs, 100);
    }
};

TEST_F(CursorScpiE2eTest, PositionsAreClampedAndTextIsRefused)
{
    Set("CURSor:TYPE TIME");
    Expect("CURSor:TYPE?", "TIME");
    // Positions run from 0 to 699 here, so 700 and -5 are held at the ends, while text leaves the
    // 300 set before.
    Set("CURSor:CURAX 700");
    Expect("CURSor:CURAX?", "699");
    Set("CURSor:CURAX -5");
    Expect("CURSor:CURAX?", "0");
    Set("CURSor:CURAX 300");
    Set("CURSor:CURAX abc");
    Expect("CURSor:CURAX?", "300");
    Expect("CURSor:CURAY?", "0");
    Set("CURSor:TYPE AMPlitude");
    Expect("CURSor:CURAX?", "-50");
    Expect("CURSor:CURBX?", "0");
    Set("CURSor:CURAY 27");
    Expect("CURSor:CURAY?", "28");
    Set("CURSor:CURAY 227");
    Expect("CURSor:CURAY?", "227");
}

TEST_F(CursorScpiE2eTest, TimesAndValuesAtTheLines)
{
    Set("CURSor:TYPE TIME");
    Set("CURSor:SOURce CHANnel1");
    Set("CURSor:CURAX 125");
    Set("CURSor:CURBX 375");
    // A column is 20 ns and column 350 is time zero: (125 - 350) × 20 ns = -4.5 µs and (375 - 350)
    // × 20 ns = 0.5 µs. With a 2 µs period rising at zero, the first falls in a low half and the
    // second in a high one, hence 0 and 3 V.
    Expect("CURSor:AXValue?", "-4.500000e-06");
    Expect("CURSor:BXValue?", "5.000000e-07");
    Expect("CURSor:XDELta?", "5.000000e-06");
    Expect("CURSor:AYValue?", "0.000000e+00");
    Expect("CURSor:BYValue?", "3.000000e+00");
    Expect("CURSor:YDELta?", "3.000000e+00");
    // The fields are A, B and their difference for X, then the same for Y, and a flag that is 0
    // when the cursors are closed.
    Expect("CURSor:MEASure?", "-4.500000e-06,5.000000e-07,5.000000e-06,0.000000e+00,3.000000e+00,3.000000e+00,1");

    Set("CURSor:XUNITs HZ");
    Expect("CURSor:XUNITs?", "HZ");
    // Hertz are the reciprocal without the sign: 1 / 4.5 µs = 222222 and 1 / 0.5 µs = 2e6. The
    // difference is 1 / 5 µs = 2e5, not B minus A.
    Expect("CURSor:AXValue?", "2.222222e+05");
    Expect("CURSor:BXValue?", "2.000000e+06");
    Expect("CURSor:XDELta?", "2.000000e+05");
    Set("CURSor:CURAX 350");  // line A on the time origin: no frequency
    Expect("CURSor:AXValue?", "*");
    // The unit outlives the case, and later ones expect seconds.
    Set("CURSor:XUNITs SECond");
    Expect("CURSor:XUNITs?", "SECond");
}

TEST_F(CursorScpiE2eTest, AmplitudeAndScreenValues)
{
    Set("CURSor:TYPE TIME");
    Set("CURSor:SOURce CHANnel1");
    Set("CURSor:CURAX 125");
    Set("CURSor:CURBX 375");
    Set("CURSor:TYPE AMPlitude");
    // The screen row is 311 minus the position. Row 233 is 0 V and 100 rows are 2 V, so row 133
    // gives +2 and row 333 gives -2.
    Set("CURSor:CURAY 178");  // row 133
    Set("CURSor:CURBY 78");   // row 333
    Expect("CURSor:AYValue?", "2.000000e+00");
    Expect("CURSor:BYValue?", "-2.000000e+00");
    Expect("CURSor:YDELta?", "4.000000e+00");
    Expect("CURSor:MEASure?", "*,*,*,2.000000e+00,-2.000000e+00,4.000000e+00,1");
    // SCReen fills both halves of the reply: CURBX and the Y positions are still those set under
    // TIME and AMPlitude.
    Set("CURSor:TYPE SCReen");
    Set("CURSor:CURAX 125");
    Expect("CURSor:MEASure?",
           "-4.500000e-06,5.000000e-07,5.000000e-06,2.000000e+00,-2.000000e+00,4.000000e+00,1");
}

TEST_F(CursorScpiE2eTest, ClosedCursorsMeasureNothing)
{
    Set("CURSor:TYPE CLOSe");
    Expect("CURSor:TYPE?", "CLOSe");
    Expect("CURSor:MEASure?", "*,*,*,*,*,*,0");
    Expect("CURSor:XY?", "*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*,*");
    ExpectNoReply("CURSor:XUNITs");  // no parameter: refused without a reply
}

TEST_F(CursorScpiE2eTest, KeyLockModeAndLed)
{
    Set("KEY:CURSor:LOCK ON");
    Expect("KEY:CURSor:LOCK?", "1");
    Expect("KEY:MEASure:LOCK?", "0");
    Set("KEY:CURSor:LOCK OFF");
    Expect("KEY:CURSor:LED?", "0");
    Set("CURSor:TYPE TIME");
    Expect("KEY:CURSor:LED?", "1");
    Set("CURSor:MODE TRACK");
    Expect("CURSor:MODE?", "TRACK");
    Set("CURSor:MODE INDependent");
    Expect("CURSor:MODE?", "INDependent");
}

TEST_F(CursorScpiE2eTest, TheMeasurementWindowFollowsTheCursors)
{
    // Closed first, so the TIME read below comes from opening the measurement window.
    Set("CURSor:TYPE CLOSe");
    Set("MEASure:WINDow CURSor");
    Expect("MEASure:WINDow?", "CURSor");
    Expect("CURSor:TYPE?", "TIME");
    Set("CURSor:CURAX 100");
    Set("CURSor:CURBX 200");
    // Columns 100 to 200 span 2 µs, one period, high for half of it: 3 V × 1 µs = 3e-6. The
    // average matches 3 × 500 / 1001, just under 1.5.
    Expect("MEASure:AREa?", "3.000000e-06");
    Expect("MEASure:VAVerage?", "1.498501e+00");
    Set("MEASure:WINDow SCReen");
    Expect("CURSor:TYPE?", "CLOSe");
}

TEST_F(CursorScpiE2eTest, TheReadoutTableSitsAboveTheDvmBox)
{
    Set("DVM:ENABle ON");
    Set("DVM:SOURCe CHANnel1");
    Set("CURSor:TYPE TIME");
    Set("CURSor:SOURce CHANnel1");
    EXPECT_TRUE(ScreenShows([](const RgbImage& s) {
        // At these columns the table is white in rows 35 and 94 but no longer in row 95, which
        // pins its lower edge.
        for (const int col : {122, 192, 262})
            if (!AnyIn(s, 35, 35, col, col, kWhite) || !AnyIn(s, 94, 94, col, col, kWhite) ||
                AnyIn(s, 95, 95, col, col, kWhite))
                return false;
        // CH1's colour has to appear in the DVM box's rows below the table and nowhere in the
        // sampled rows that the table covers.
        return AnyIn(s, 108, 127, 55, 120, kCh1) && !AnyIn(s, 48, 66, 55, 120, kCh1);
    }));
    Set("DVM:ENABle OFF");
}

TEST_F(CursorScpiE2eTest, TheCursorTypeTravelsInTheSettingsBlock)
{
    Set("CURSor:TYPE AMPlitude");
    const std::string saved = ReadSettingsPayload(*client_, kReplyMs);
    ASSERT_FALSE(saved.empty());
    Set("CURSor:TYPE TIME");
    ASSERT_TRUE(SendSettingsPayload(*client_, saved));
    std::this_thread::sleep_for(kSettle);
    EXPECT_TRUE(WaitUntil(
        [] {
            return client_->Ask("CURSor:TYPE?\n", 11, kReplyMs) == "AMPlitude\r\n";
        },
        kScreenMs, 200));
}

TEST_F(CursorScpiE2eTest, TheXyAmplitudeCursorsAndTheirPanel)
{
    Set("CHANnel2:DISPlay ON");
    Set("CHANnel2:SCALe 1");
    Set("DISPlay:TYPE XY");
    Set("CURSor:TYPE AMPlitude");
    Expect("CURSor:CURAX?", "103");
    Expect("CURSor:CURAY?", "153");
    // Groups of three hold A, B and their difference. A is at X -1, Y 1 and B at X 1, Y -1, so the
    // difference is 2 and -2. After X and Y come the distance (√2, √2, 2√2), the angle, the
    // product and the quotient. The angles fit π taken as 3.1416: 45 × π / 3.1416 = 44.99989.
    Expect("CURSor:XY?", "*,*,*,-1.000000e+00,1.000000e+00,2.000000e+00,1.000000e+00,-1.000000e+00,-2.000000e+00,"
                         "1.414214e+00,1.414214e+00,2.828427e+00,1.349997e+02,-4.499989e+01,-4.499989e+01,"
                         "-1.000000e+00,-1.000000e+00,-4.000000e+00,-1.000000e+00,-1.000000e+00,-1.000000e+00,");

    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> panel =
        ReadBmpPixels(scope_->WorkDir() / "Data/PicResource/Cursor/XY-Cursor.bmp", width, height);
    ASSERT_GT(width, 0u);
    const uint32_t key = panel[0];  // keyed on its top-left pixel
    EXPECT_TRUE(ScreenShows([&](const RgbImage& s) {
        for (uint32_t row = 0; row < height; ++row) {
            // Just the panel's leftmost column is compared, with screen column 334 from row 165
            // down. Pixels in the key colour count as transparent and are skipped.
            const uint32_t pixel = panel[row * width];
            if (pixel != key && s.Pixel(165 + row, 334) != pixel)
                return false;
        }
        return true;
    }));
    Set("CURSor:TYPE CLOSe");
    // TearDown closes the cursors but neither leaves XY nor turns CH2 off.
    Set("DISPlay:TYPE YT");
    Set("CHANnel2:DISPlay OFF");
}

}  // namespace
