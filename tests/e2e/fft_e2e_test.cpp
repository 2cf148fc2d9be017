// The math channel's FFT over scopeapp's SCPI port and simctl, on a first start with a
// noiseless ADC: CH1 at 1 V/div, position 127, carries a 1 kHz sine of 2 Vpp at 10 ms/div
// (50 kSa/s, 6.1035 Hz a bin; 1 kHz lies in screen column 28). The cases run in order on one
// instance and build on each other.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/math_screen_test.h"

namespace {

using namespace std::chrono_literals;
using namespace math_screen;

constexpr uint32_t kRasterColour = 0xC70000;
constexpr uint32_t kAverageColour = 0x0066CC;
constexpr auto kPeakWait = 2s;

struct Peak {
    double frequency = 0.0;
    double amplitude = 0.0;
};

class FftE2eTest : public MathScreenTest<FftE2eTest> {
protected:
    // The definite-length block of MARK:DATA?, whole.
    static std::string PeakBlock()
    {
        const std::string head = client_->Ask("FUNC:FFT:MARK:DATA?\n", 2, kReplyMs);
        if (head.size() != 2 || head[0] != '#' || head[1] < '1' || head[1] > '9') {
            ADD_FAILURE() << "block header " << head;
            return {};
        }
        const std::string digits = client_->Read(static_cast<size_t>(head[1] - '0'), kReplyMs);
        const size_t length = std::stoul(digits);
        const std::string rest = client_->Read(length + 2, kReplyMs);
        EXPECT_TRUE(rest.ends_with("\r\n"));
        return rest.substr(0, length);
    }
    // The first peak of the block, when it holds exactly the headers and one line.
    static std::optional<Peak> FirstPeak()
    {
        const std::string block = PeakBlock();
        constexpr std::string_view kHeader = "FFT\nID,Freq,Amp\n1,";
        if (!block.starts_with(kHeader)) {
            ADD_FAILURE() << block;
            return std::nullopt;
        }
        Peak peak;
        int used = 0;
        if (std::sscanf(block.c_str() + kHeader.size(), "%lf,%lf,\n%n", &peak.frequency, &peak.amplitude, &used) != 2 ||
            kHeader.size() + static_cast<size_t>(used) != block.size()) {
            ADD_FAILURE() << block;
            return std::nullopt;
        }
        return peak;
    }
    // The reply to `query` once it is `expected`, polled until a deadline; the last reply.
    static std::string PollFor(const std::string& query, const std::string& expected)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string reply;
        do {
            reply = client_->Ask(query + "\n", expected.size() + 2, kReplyMs);
            if (reply != expected + "\r\n")
                reply += client_->ReadFor(100);
            if (reply == expected + "\r\n")
                break;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return reply;
    }
    // The highest row of `colour` in column `col` within rows first..end - 1 (by default above
    // row 226); none when there is no pixel.
    static std::optional<uint32_t> TopRow(const RgbImage& screen, uint32_t col, uint32_t colour, uint32_t first = 0,
                                          uint32_t end = 226)
    {
        for (uint32_t row = first; row < end; ++row)
            if (screen.Pixel(row, col) == colour)
                return row;
        return std::nullopt;
    }
    // The screen once `shows` holds for it, or the last dump after 15 s.
    template <typename Shows>
    static RgbImage ScreenWhen(Shows shows)
    {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        RgbImage screen = Screen();
        while (screen.error.empty() && !shows(screen) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            screen = Screen();
        }
        return screen;
    }
};

TEST_F(FftE2eTest, TheSpectrumOfASineShowsItsPeakAtItsFrequency)
{
    Simctl({"signal", "ch1", "sine", "1000", "2.0"});
    Send("TIMebase:SCALe 10m");
    Send("FUNC:MATH:MODE FFT", kTraceSettle);
    Expect("FUNC:MATH:MODE?", "FFT");
    Expect("KEY:MATH:LED?", "1");
    Send("FUNC:FFT:POIN 8K", kTraceSettle);
    Expect("FUNC:FFT:POIN?", "8K");
    Expect("FUNC:FFT:FREQ:END?", "2.500000e+04");
    Send("FUNC:FFT:MARK:TYPE AUTO");
    Send("FUNC:FFT:MARK:POIN 1");
    struct Case {
        const char* window;
        double volts;
    };
    // Ideal samples and samples rounded to whole codes bracket each amplitude.
    const Case cases[] = {
        {"HAMM", 0.7155}, {"BMAN", 0.561}, {"RECT", 1.297}, {"HANN", 0.6655}, {"FLAT", 0.2915},
    };
    for (const Case& c : cases) {
        Send(std::string("FUNC:FFT:WIND ") + c.window, kPeakWait);
        const std::optional<Peak> peak = FirstPeak();
        ASSERT_TRUE(peak) << c.window;
        EXPECT_NEAR(peak->frequency, 1000.0, 36.0) << c.window;
        EXPECT_NEAR(peak->amplitude, c.volts, 0.03 * c.volts) << c.window;
    }
}

TEST_F(FftE2eTest, TheRasterAndTheAveragedTraceReachThePeak)
{
    Send("FUNC:FFT:WIND HAMM", kPeakWait);
    const RgbImage screen = Screen();
    ASSERT_TRUE(screen.error.empty()) << screen.error;
    for (const uint32_t col : {77u, 78u}) {
        const std::optional<uint32_t> top = TopRow(screen, col, kRasterColour);
        ASSERT_TRUE(top) << col;
        EXPECT_NEAR(static_cast<double>(*top), 197.0, 3.0) << col;
    }
    for (uint32_t col = 0; col < screen.width; ++col) {
        if (col != 77 && col != 78) {
            EXPECT_FALSE(TopRow(screen, col, kRasterColour)) << col;
        }
    }
    Send("FUNC:FFT:DETE:AVER PPEAK", kPeakWait);
    const RgbImage averaged = Screen();
    ASSERT_TRUE(averaged.error.empty()) << averaged.error;
    const std::optional<uint32_t> top = TopRow(averaged, 78, kAverageColour);
    ASSERT_TRUE(top);
    EXPECT_NEAR(static_cast<double>(*top), 199.0, 3.0);
    Send("FUNC:FFT:DETE:AVER OFF");
}

TEST_F(FftE2eTest, SettingsAreKeptWithinTheirRanges)
{
    Send("FUNC:FFT:WIND HANN");
    Expect("FUNC:FFT:WIND?", "HANNing");
    Send("FUNC:FFT:WIND 7");
    Expect("FUNC:FFT:WIND?", "HANNing");
    Send("FUNC:FFT:MARK:POIN 60");
    Expect("FUNC:FFT:MARK:POIN?", "50");
    Send("FUNC:FFT:DETE:AVER:COUN 1");
    Expect("FUNC:FFT:DETE:AVER:COUN?", "2");
    Send("FUNC:FFT:FREQ:STAR 1KHz");
    const std::string kilo = client_->Ask("FUNC:FFT:FREQ:STAR?\n", 14, kReplyMs);
    Send("FUNC:FFT:FREQ:STAR 1000");
    Expect("FUNC:FFT:FREQ:STAR?", kilo.substr(0, kilo.size() - 2));
    EXPECT_NE(kilo, "0.000000e+00\r\n");
    Send("FUNC:FFT:FREQ:STAR 1kHz");
    Expect("FUNC:FFT:FREQ:STAR?", "0.000000e+00");
    Send("FUNC:FFT:MARK:THR:LEV -3V");
    Expect("FUNC:FFT:MARK:THR:LEV?", "0.000000e+00");
    Send("FUNC:FFT:MARK:THR:LEV 1V");
    Send("FUNC:FFT:MARK:THR:LEV 1dB");
    Expect("FUNC:FFT:MARK:THR:LEV?", "1.000000e+00");
}

TEST_F(FftE2eTest, PointsFollowTheMemoryDepthAndAreRefusedWhileStopped)
{
    Send("ACQuire:MEMory:DEPTh 7K");
    Send("FUNC:FFT:POIN 16K", kTraceSettle);
    Expect("ACQuire:MEMory:DEPTh?", "70k");
    Expect("FUNC:FFT:POIN?", "16K");
    Send("STOP");
    Send("FUNC:FFT:POIN 8K");
    Expect("FUNC:FFT:POIN?", "16K");
    Send("RUN");
}

TEST_F(FftE2eTest, AfterTheTimeBaseKnobTheSpanKeepsItsFrequenciesAtTheNewRate)
{
    Send("FUNC:FFT:POIN 8K", kTraceSettle);
    Send("KEY:TBKNLeft");
    ASSERT_EQ(PollFor("TIMebase:SCALe?", "2.000000e-02"), "2.000000e-02\r\n");
    // 25 kSa/s: the whole spectrum ends at 12.5 kHz.
    EXPECT_EQ(PollFor("FUNC:FFT:FREQ:END?", "1.250000e+04"), "1.250000e+04\r\n");
    Send("TIMebase:SCALe 10m", kTraceSettle);
    Expect("TIMebase:SCALe?", "1.000000e-02");
    // The span keeps its 12.5 kHz; at 50 kSa/s it can reach 25 kHz again.
    EXPECT_EQ(PollFor("FUNC:FFT:FREQ:END?", "1.250000e+04"), "1.250000e+04\r\n");
    Send("FUNC:FFT:FREQ:END 25000", kTraceSettle);
    EXPECT_EQ(PollFor("FUNC:FFT:FREQ:END?", "2.500000e+04"), "2.500000e+04\r\n");
}

TEST_F(FftE2eTest, SixTimeBaseKeysMakeSixStepsOnceTheMainLoopTookThem)
{
    Send("TIMebase:SCALe 1u", kTraceSettle);
    Expect("TIMebase:SCALe?", "1.000000e-06");
    // The keys are queued for the main loop: one line, then the time base is polled.
    std::string keys;
    for (int key = 0; key < 6; ++key)
        keys += "KEY:TBKNLeft\n";
    ASSERT_TRUE(client_->Send(keys));
    EXPECT_EQ(PollFor("TIMebase:SCALe?", "1.000000e-04"), "1.000000e-04\r\n");
    Send("TIMebase:SCALe 10m", kTraceSettle);
    Send("FUNC:FFT:FREQ:END 25000", kTraceSettle);
}

TEST_F(FftE2eTest, ASavedSetupBringsTheFftSettingsBack)
{
    struct Setting {
        const char* command;
        const char* saved;
        const char* changed;
    };
    // Each query's answer before the save is what the load must bring back.
    const Setting settings[] = {
        {"FUNC:FFT:WIND", "BMAN", "FLAT"},
        {"FUNC:FFT:VTYP", "DBRMS", "VRMS"},
        {"FUNC:FFT:POIN", "8K", "16K"},
        {"FUNC:FFT:DETE:AVER:COUN", "64", "8"},
        {"FUNC:FFT:MARK:TYPE", "THR", "AUTO"},
        {"FUNC:FFT:MARK:THR:LEV", "20dB", "-10dB"},
        {"FUNC:FFT:FREQ:TRAC", "ON", "OFF"},
        {"FUNC:FFT:FREQ:END", "10000", "20000"},
        {"FUNC:FFT:FREQ:STAR", "1000", "2000"},
    };
    std::vector<std::string> answers;
    for (const Setting& s : settings) {
        Send(std::string(s.command) + " " + s.saved, kSettle);
        answers.push_back(client_->AskLine(std::string(s.command) + "?", kReplyMs));
    }
    const std::string payload = ReadSettingsPayload(*client_, kBlockMs);
    ASSERT_FALSE(payload.empty());
    for (const Setting& s : settings)
        Send(std::string(s.command) + " " + s.changed, kSettle);
    ASSERT_TRUE(SendSettingsPayload(*client_, payload));
    for (size_t i = 0; i < std::size(settings); ++i)
        EXPECT_EQ(PollFor(std::string(settings[i].command) + "?", answers[i]), answers[i] + "\r\n");
    Send("FUNC:FFT:VTYP VRMS");
    Send("FUNC:FFT:MARK:TYPE OFF");
}

TEST_F(FftE2eTest, AWaterfallTakesAtMost64KPointsAndAFullViewHasNoSlice)
{
    Send("FUNC:FFT:POIN 1M", kTraceSettle);
    Send("FUNC:FFT:DISP WAT1");
    Expect("FUNC:FFT:DISP?", "FULL");
    Send("FUNC:FFT:POIN 8K", kTraceSettle);
    // 1M points raised the memory depth; the shortest one keeps the frames quick.
    Send("ACQuire:MEMory:DEPTh 7K", kTraceSettle);
    Send("FUNC:FFT:DISP WAT1", kTraceSettle);
    Expect("FUNC:FFT:DISP?", "WATerfall1");
    Send("FUNC:FFT:POIN 1M");
    Expect("FUNC:FFT:POIN?", "8K");
    Send("FUNC:FFT:DISP FULL", kTraceSettle);
    Expect("FUNC:FFT:WAT:SLIC?", "0");
}

TEST_F(FftE2eTest, TheSplitViewShowsTheWholeSpectrumAboveAndTheSpanBelow)
{
    Send("FUNC:FFT:WIND HAMM");
    Send("FUNC:FFT:FREQ:STAR 0");
    Send("FUNC:FFT:FREQ:END 25000");
    Expect("FUNC:FFT:POIN?", "8K");
    Expect("FUNC:FFT:FREQ:END?", "2.500000e+04");
    Send("FUNC:FFT:DISP SPLIt");
    Expect("FUNC:FFT:DISP?", "SPLIt");
    // The peak of level 144: in the overview (one row a level from row 33) in column 63
    // (bins 156..167 of the 350 columns), below (from row 233) in column 171 (bins 163..170 of
    // 500 columns).
    const RgbImage screen = ScreenWhen([](const RgbImage& s) {
        const std::optional<uint32_t> above = TopRow(s, 63, kRasterColour, 33, 233);
        const std::optional<uint32_t> below = TopRow(s, 171, kRasterColour, 233, 433);
        return above && below && std::abs(static_cast<int>(*above) - 115) <= 3 &&
               std::abs(static_cast<int>(*below) - 315) <= 3;
    });
    ASSERT_TRUE(screen.error.empty()) << screen.error;
    const std::optional<uint32_t> above = TopRow(screen, 63, kRasterColour, 33, 233);
    const std::optional<uint32_t> below = TopRow(screen, 171, kRasterColour, 233, 433);
    ASSERT_TRUE(above && below);
    EXPECT_NEAR(static_cast<double>(*above), 115.0, 3.0);
    EXPECT_NEAR(static_cast<double>(*below), 315.0, 3.0);
    // Elsewhere below only the floor, level 127 in row 332.
    EXPECT_FALSE(TopRow(screen, 300, kRasterColour, 233, 320));
    Send("FUNC:FFT:DISP FULL", kTraceSettle);
}

TEST_F(FftE2eTest, TheWaterfallRollsItsRowsAndMarksTheSliceWhenStopped)
{
    Send("FUNC:FFT:DISP WAT2");
    Expect("FUNC:FFT:DISP?", "WATerfall2");
    // A few spectra a second, newest in row 232: every row holds the same spectrum, whose peak
    // column 171 differs from its floor.
    const auto rolled = [](const RgbImage& s) {
        for (const uint32_t row : {220u, 226u, 232u})
            if (s.Pixel(row, 171) == s.Pixel(row, 400) || s.Pixel(row, 171) != s.Pixel(232, 171))
                return false;
        return true;
    };
    const RgbImage screen = ScreenWhen(rolled);
    ASSERT_TRUE(screen.error.empty()) << screen.error;
    EXPECT_TRUE(rolled(screen));
    EXPECT_TRUE(TopRow(screen, 171, kRasterColour, 233, 433));
    Send("FUNC:FFT:WAT:SLIC 3");
    Expect("FUNC:FFT:WAT:SLIC?", "3");
    // Slice 3 is the third newest row.
    const RgbImage stopped = ScreenWhen([](const RgbImage& s) { return s.Pixel(230, 400) == 0xFFFFFF; });
    ASSERT_TRUE(stopped.error.empty()) << stopped.error;
    EXPECT_EQ(stopped.Pixel(230, 400), 0xFFFFFFu);
    EXPECT_NE(stopped.Pixel(231, 400), 0xFFFFFFu);
    Send("RUN");
    Send("FUNC:FFT:DISP FULL", kTraceSettle);
}

}  // namespace
