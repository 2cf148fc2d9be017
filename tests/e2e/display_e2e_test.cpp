// The Display page over scopeapp's SCPI port, on a first start with a blank EEPROM and CH1
// silent and moved off the pixels checked. One instance serves the suite: each case leaves
// the instrument as it found it.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"

namespace {

using namespace std::chrono_literals;

// Each case sends a setting, reads it back through Expect, and often follows it to where it takes
// effect: a pixel of the screen dump, the last value written to an FPGA register, or a simulator
// log. The suite's set-up starts the instance through the base class and then moves CH1. Because
// all the DisplayE2eTest cases share that instance, they end by restoring what they changed. The
// restart test at the end runs an instance of its own, since it has to stop and start it.
constexpr auto kKeySettle = 300ms;
constexpr int kReplyMs = 2000;
constexpr int kBlockMs = 15000;
constexpr uint32_t kBlack = 0;
// Each colour channel is twice the brightness: 50 gives 100, which is 0x64.
constexpr uint32_t kGridAt50 = 0x646464;

// Waits until `done` holds, at most `limit`.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit)
{
    // The steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the time, so one that already holds returns without sleeping, and one last
    // test may fall shortly after the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class DisplayE2eTest : public SharedScopeAppTest<DisplayE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        // The log of register writes is switched on for the cases that ask LastWrite what reached
        // the FPGA.
        scope.WriteBoardJson(R"("fpga": {"log_writes": true}, "signals": {"ch1": {"shape": "off"}})");
        std::ofstream(scope.WorkDir() / "SN.txt", std::ios::trunc) << "[SERIAL] ABC123456\n";
    }

    static void SetUpTestSuite()
    {
        // The base set-up has to come first because Send needs the client. If there is no
        // connected client, the command is skipped.
        SharedScopeAppTest::SetUpTestSuite();
        if (client_ && client_->Connected())
            Send("CHANnel1:POSition 200");
    }

protected:
    static void Send(const std::string& command, std::chrono::milliseconds settle = kKeySettle)
    {
        SharedScopeAppTest::Send(command, settle);
    }
    static void Expect(const std::string& query, const std::string& expected)
    {
        // The count includes CR LF. If "50" is expected and "100\r\n" comes, the first read takes
        // "100\r"; the extra 200 ms then fetch the line feed, so the failure shows the whole reply
        // and the next query doesn't start with leftovers.
        std::string reply = client_->Ask(query + "\n", expected.size() + 2, kReplyMs);
        if (reply != expected + "\r\n")
            reply += client_->ReadFor(200);
        EXPECT_EQ(reply, expected + "\r\n") << query;
    }
    static long LastWrite(int reg) { return LastFpgaWrite(scope_->Root(), reg); }
    static RgbImage Screen() { return DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png"); }
    static std::string SimFile(const char* name) { return ReadWholeFile(scope_->Root() / "sim" / name); }
};

TEST_F(DisplayE2eTest, FirstStartAnswersTheDefaults)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DISPlay:FORMat?", "VECTors"},       {"DISPlay:GRID?", "FULL"},
        {"DISPlay:GRID:BRIGhtness?", "50"},   {"DISPlay:WAVE:BRIGhtness?", "50"},
        {"SYSTem:BRIGhtness?", "50"},         {"DISPlay:GRAD:TIME?", "MINimum"},
        {"DISPlay:COLOR?", "0"},              {"DISPlay:COLOR:INVERt?", "0"},
        {"KEY:DISPlay:LOCK?", "0"},           {"DISPlay:TRANsparent?", "1"},
        {"SYSTem:MNUDisplay?", "INFinite"},   {"WAVeform:FORMat?", "BYTE"},
        {"WAVeform:POINts?", "1000"},         {"WAVeform:STARt?", "0"},
        {"WAVeform:STOP?", "-1"},             {"WAVeform:SOURce?", "CHANnel1"},
        {"WAVeform:XREFerence?", "0"},
    };
    for (const auto& [query, reply] : cases)
        Expect(query, reply);
}

TEST_F(DisplayE2eTest, GridBrightnessAndGraticuleReachTheScreen)
{
    EXPECT_EQ(Screen().Pixel(33, 100), kGridAt50);
    // 250 is cut to 100 and 0 is raised to 1, while "abc" also reads back as 1. The colour follows
    // the stored value, not the parameter: 100 gives 200 a channel, 0xC8. The last entry brings
    // back the default.
    const std::tuple<const char*, const char*, uint32_t> levels[] = {
        {"250", "100", 0xC8C8C8}, {"0", "1", 0x020202}, {"abc", "1", 0x020202}, {"50", "50", kGridAt50}};
    for (const auto& [parameter, stored, colour] : levels) {
        Send(std::string("DISPlay:GRID:BRIGhtness ") + parameter);
        Expect("DISPlay:GRID:BRIGhtness?", stored);
        EXPECT_EQ(Screen().Pixel(33, 100), colour) << parameter;
    }
    // This shows that the pixel is lit under FULL, so the black found there under NONE and CROSS
    // means that the grid line went.
    ASSERT_EQ(Screen().Pixel(133, 100), kGridAt50) << "a grid line under FULL";
    Send("DISPlay:GRID NONE");
    Expect("DISPlay:GRID?", "NONE");
    EXPECT_EQ(Screen().Pixel(133, 100), kBlack);
    Send("DISPlay:GRID CROSS");
    // One dump serves both checks: CROSS drops the line at row 133 and keeps the one at row 233.
    const RgbImage cross = Screen();
    EXPECT_EQ(cross.Pixel(133, 100), kBlack);
    EXPECT_EQ(cross.Pixel(233, 100), kGridAt50);
    Send("DISPlay:GRID FULL");
    Expect("DISPlay:GRID?", "FULL");
}

TEST_F(DisplayE2eTest, DisplayTypeAndPersistenceReachTheFpga)
{
    Send("DISPlay:FORMat DOTS");
    Expect("DISPlay:FORMat?", "DOTS");
    // Register 118 holds 1 for dots and 0 for vectors.
    EXPECT_EQ(LastWrite(118), 1);
    Send("DISPlay:FORMat VECTORS");
    Expect("DISPlay:FORMat?", "VECTors");
    EXPECT_EQ(LastWrite(118), 0);
    Send("DISPlay:GRAD:TIME 1s");
    Expect("DISPlay:GRAD:TIME?", "1s");
    // A persistence of 1 s is written to register 126 as 5.
    EXPECT_EQ(LastWrite(126), 5);
    Send("DISPlay:GRAD:TIME 1");
    Expect("DISPlay:GRAD:TIME?", "1s");
    Send("DISPlay:GRAD:TIME MINimum");
}

TEST_F(DisplayE2eTest, DsoPersistenceKeepsItsSweepBitThroughRunAndTimebase)
{
    Send("DISPlay:GRAD:TIME DSO");
    Expect("DISPlay:GRAD:TIME?", "DSO");
    EXPECT_EQ(LastWrite(126), 0);
    // DSO persistence writes 0 to register 126 and sets the bit of value 2 in register 72. Here
    // the whole register is compared; after the run and time base commands only that bit is,
    // because other bits may have changed.
    EXPECT_EQ(LastWrite(72), 2);
    Send("STOP");
    Send("RUN");
    Send("TIMebase:SCALe 2u");
    EXPECT_NE(LastWrite(72) & 2, 0) << "the sweep register keeps the single-frame bit";
    EXPECT_EQ(LastWrite(126), 0);
    Send("DISPlay:GRAD:TIME MINimum");
    EXPECT_EQ(LastWrite(72) & 2, 0);
    // The time base goes back to 500u for the cases that follow.
    Send("TIMebase:SCALe 500u");
}

TEST_F(DisplayE2eTest, BacklightFromTheCommandAndTheKnob)
{
    // 5 is below the range and becomes 10. The same level must then show in the reply, in simctl's
    // answer and in the recorded shell command.
    Send("SYSTem:BRIGhtness 5");
    Expect("SYSTem:BRIGhtness?", "10");
    const ChildResult backlight = scope_->Simctl({"backlight"});
    EXPECT_NE(backlight.out.find("level 10"), std::string::npos) << backlight.out;
    EXPECT_NE(SimFile("commands.log").find("echo 10 > /sys/class/backlight/backlight/brightness"), std::string::npos);

    Send("KEY:DISPlay");
    Send("KEY:F5");
    // One knob step to the right raises the level from 10 to 11.
    Send("KEY:FKNRight");
    Expect("SYSTem:BRIGhtness?", "11");
    // The level may reach the log after the query is answered, so it is polled. Only the log's end
    // is compared, which makes 11 the latest level written.
    EXPECT_TRUE(WaitUntil([] { return SimFile("backlight.log").ends_with("\t11\n"); }, 1200ms))
        << SimFile("backlight.log");
    Send("SYSTem:BRIGhtness 50");
    Send("KEY:MENU");
}

TEST_F(DisplayE2eTest, TransferSettingsAreCheckedAndKept)
{
    // Each step is a command and the query that checks it; the empty string beside the command is
    // not used. A start outside the range moves to its nearest end (5000 to 1400, -3 to 1), while
    // 70000 and 0 points both read back as the earlier 1000.
    const std::pair<const char*, const char*> steps[][2] = {
        {{"WAVeform:STARt 5000", ""}, {"WAVeform:STARt?", "1400"}},
        {{"WAVeform:STARt -3", ""}, {"WAVeform:STARt?", "1"}},
        {{"WAVeform:POINts 70000", ""}, {"WAVeform:POINts?", "1000"}},
        {{"WAVeform:POINts 0", ""}, {"WAVeform:POINts?", "1000"}},
        {{"WAVeform:POINts 2500", ""}, {"WAVeform:POINts?", "2500"}},
        {{"WAVeform:SOURce CHANnel2", ""}, {"WAVeform:SOURce?", "CHANnel2"}},
        {{"WAVeform:FORMat ASCII", ""}, {"WAVeform:FORMat?", "ASCII"}},
    };
    for (const auto& step : steps) {
        Send(step[0].first, 50ms);
        Expect(step[1].first, step[1].second);
    }
    for (const char* restore : {"WAVeform:STARt 0", "WAVeform:POINts 1000", "WAVeform:SOURce CHANnel1",
                                "WAVeform:FORMat BYTE"})
        Send(restore, 50ms);
}

TEST_F(DisplayE2eTest, TheMenuHidesAfterItsTimeout)
{
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> column =
        ReadBmpPixels(scope_->WorkDir() / "Data/PicResource/MenuX/column.bmp", width, height);
    ASSERT_GE(height, 440u - 2);
    // The picture's origin lies at screen row 2, column 667, so screen pixel (310, 670) is
    // compared with picture row 308, column 3. One differing pixel is enough for the column to
    // count as hidden.
    const auto showsColumn = [&](const RgbImage& screen) {
        for (uint32_t row = 310; row <= 440; ++row)
            for (uint32_t col = 670; col <= 795; ++col)
                if (screen.Pixel(row, col) != column[(row - 2) * width + (col - 667)])
                    return false;
        return true;
    };
    Send("KEY:DISPlay");
    Send("KEY:PGDN");
    EXPECT_TRUE(showsColumn(Screen()));
    Send("SYSTem:MNUDisplay 5S");
    Expect("SYSTem:MNUDisplay?", "5S");
    // Two seconds more than the 5 s timeout, without any command in between.
    std::this_thread::sleep_for(7s);
    EXPECT_FALSE(showsColumn(Screen()));
    Send("SYSTem:MNUDisplay INFinite");
    Send("KEY:DISPlay");
}

TEST_F(DisplayE2eTest, SettingsBlockCarriesTheDisplayPart)
{
    Send("DISPlay:GRID:BRIGhtness 80");
    const std::string payload = ReadSettingsPayload(*client_, kBlockMs);
    const size_t tag = payload.find("TASK-DISPLAY\r\n");
    ASSERT_NE(tag, std::string::npos);
    // The tag with its CR LF is 14 bytes, the display part 112 and the closing CR LF 2. Checking
    // the size first keeps substr from throwing on a short payload.
    ASSERT_GE(payload.size(), tag + 14 + 112 + 2);
    EXPECT_EQ(payload.substr(tag + 14 + 112, 2), "\r\n");
    // The brightness is moved away from the saved 80, so reading 80 again can only come from the
    // block sent back.
    Send("DISPlay:GRID:BRIGhtness 20");
    ASSERT_TRUE(SendSettingsPayload(*client_, payload));
    // The block may take effect after it is sent, so the value is polled. "20\r\n" and "80\r\n"
    // are both 4 bytes, which keeps each reply matched to its query.
    EXPECT_TRUE(WaitUntil(
        [] { return client_->Ask("DISPlay:GRID:BRIGhtness?\n", 4, kReplyMs) == "80\r\n"; }, 5000ms));
    Send("DISPlay:GRID:BRIGhtness 50");
}

// A restart reads the brightness back from the EEPROM.
TEST(DisplayRestartE2eTest, GridBrightnessSurvivesARestart)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson("");
    ASSERT_TRUE(scope.Start());
    {
        // The inner block ends this client's life before the instance is stopped; the second start
        // gets a new connection.
        ScpiTcpClient client = scope.ConnectScpi();
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send("DISPlay:GRID:BRIGhtness 80\n"));
        EXPECT_EQ(client.Ask("DISPlay:GRID:BRIGhtness?\n", 4, kReplyMs), "80\r\n");
    }
    EXPECT_EQ(scope.Stop(), 0);
    ASSERT_TRUE(scope.Start());
    ScpiTcpClient client = scope.ConnectScpi();
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Ask("DISPlay:GRID:BRIGhtness?\n", 4, kReplyMs), "80\r\n");
    const std::string eeprom = ReadWholeFile(scope.Root() / "sim" / "eeprom.bin");
    ASSERT_GT(eeprom.size(), 215u);
    // 0x50 is 80, the brightness set before the stop, kept as one byte at offset 215.
    EXPECT_EQ(static_cast<uint8_t>(eeprom[215]), 0x50);
}

}  // namespace
