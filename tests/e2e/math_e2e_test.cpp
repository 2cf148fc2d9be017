// The Math page over scopeapp's SCPI port and simctl, on a first start with a noiseless ADC:
// CH1 on at 1 V/div, position 127, 1 us/div. A math code c shows as red pixels in row
// 233 - 2(c - 127). The cases run in order on one instance and build on each other; the last
// restarts it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "e2e/math_screen_test.h"

namespace {

using namespace std::chrono_literals;
using namespace math_screen;

// Takes the math trace through arithmetic, logic and filter modes, then through a settings block
// and a restart. A case sends commands, reads settings back and, where the trace matters, checks
// the codes found in a screen dump. State carries over on purpose: the zero position 60 and CH1 as
// both sources come from the first case and fix the codes expected in the later ones. The filter
// mode left by the third case is what the fourth finds in the settings block.
constexpr uint32_t kThresholdColour = 0xC70000;

class MathE2eTest : public MathScreenTest<MathE2eTest> {
protected:
    // Pixels of the threshold colour in `row` between columns 55 and 745, and whether any lies
    // outside them.
    static std::pair<int, bool> ThresholdPixels(const RgbImage& screen, uint32_t row)
    {
        int inside = 0;
        bool outside = false;
        for (uint32_t col = 0; col < screen.width; ++col) {
            // The comparison is exact, so a blended shade of the colour is not counted.
            if (screen.Pixel(row, col) != kThresholdColour)
                continue;
            if (col >= 55 && col <= 745)
                ++inside;
            else
                outside = true;
        }
        return {inside, outside};
    }
};

TEST_F(MathE2eTest, TheMathKeyShowsTheArithmeticOfTwoSources)
{
    Expect("FUNC:MATH:MODE?", "MATH");
    Expect("KEY:MATH:LED?", "0");
    Send("KEY:MATH");
    Expect("KEY:MATH:LED?", "1");
    Send("CHANnel5:SELect");
    Expect("CHANnel5:SELect?", "1");
    Send("CHANnel5:POSition 60");
    Simctl({"signal", "ch1", "dc", "0", "0", "1.0"});
    Send("FUNC:SOUR1 CHAN1");
    Send("FUNC:SOUR2 CHAN1");
    // Both sources are CH1 at 1.0 V, and the expected codes put 25 codes on one unit above the
    // zero position 60. The sum 2 gives 60 + 50 = 110, the difference 0 gives 60, and product and
    // quotient are both 1 and give 85.
    const std::pair<const char*, int> cases[] = {{"ADD", 110}, {"SUBTract", 60}, {"MULTiply", 85}, {"DIVide", 85}};
    for (const auto& [operation, code] : cases) {
        Send(std::string("FUNC:OPER ") + operation, kTraceSettle);
        Expect("FUNC:OPER?", operation);
        ExpectMathCodes(code, code, 1, operation);
    }
}

TEST_F(MathE2eTest, LogicComparesAgainstThresholdsAndShowsTheLine)
{
    Send("FUNC:MATH:MODE LOG", kTraceSettle);
    Send("FUNC:OPER AND");
    Send("FUNC:DIG1:THR 0.4", kTraceSettle);
    Expect("FUNC:DIG1:THR?", "4.000000e-01");
    Expect("FUNC:DIG2:THR?", "4.000000e-01");
    ExpectMathCodes(85, 85, 1, "above both thresholds");
    // CH1 still carries 1.0 V, so a first threshold of 1.2 V makes its input false and AND drops
    // from 85 to 60. Inverting brings the trace back to 85.
    Send("FUNC:DIG1:THR 1.2", kTraceSettle);
    ExpectMathCodes(60, 60, 1, "below the first");
    Send("FUNC:LOG:INV ON", kTraceSettle);
    ExpectMathCodes(85, 85, 1, "inverted");

    Send("KEY:F6", 100ms);
    Send("KEY:FKNRight", 500ms);
    const RgbImage shown = Screen();
    ASSERT_TRUE(shown.error.empty()) << shown.error;
    int best = 0;
    // By the row formula, rows 169 to 173 stand for codes 159 to 157; CH1's position 127 plus 1.2
    // V at 25 codes per volt is 157. The fullest row is taken because the line's exact row within
    // this band is left open.
    for (uint32_t row = 169; row <= 173; ++row) {
        const auto [inside, outside] = ThresholdPixels(shown, row);
        EXPECT_FALSE(outside) << row;
        best = std::max(best, inside);
    }
    EXPECT_GT(best, 300);  // dashes of 5 over 691 columns
    // The line is temporary: with no further key or knob action it has to be gone from the same
    // rows after this wait.
    std::this_thread::sleep_for(5s);
    const RgbImage later = Screen();
    for (uint32_t row = 169; row <= 173; ++row)
        EXPECT_EQ(ThresholdPixels(later, row).first, 0) << row;
}

TEST_F(MathE2eTest, FilterLimitsShapeASine)
{
    // A 1 MHz sine of 2.0 V spans about 50 codes around 60, which gives 34 to 85 when it passes. A
    // low pass at 500 kHz leaves 54 to 67, and a high pass at 5 MHz leaves a flat line at 60.
    Simctl({"signal", "ch1", "sine", "1000000", "2.0"});
    Send("FUNC:MATH:MODE FILT", kTraceSettle);
    Send("FUNC:FILT:TYPE LP");
    Send("FUNC:FILT:FREQ:HIGH 5M", kTraceSettle);
    Expect("FUNC:FILT:FREQ:HIGH?", "5.000000e+06");
    ExpectMathCodes(34, 85, 3, "passed");
    Send("FUNC:FILT:FREQ:HIGH 500K", kTraceSettle);
    ExpectMathCodes(54, 67, 3, "damped");
    Send("FUNC:FILT:TYPE HP");
    Send("FUNC:FILT:FREQ:LOW 5M", kTraceSettle);
    ExpectMathCodes(60, 60, 2, "stopped");
    Send("FUNC:FILT:FREQ:LOW 500K", kTraceSettle);
    ExpectMathCodes(31, 85, 3, "passed high");
    // Each pair is a command and the query with its expected reply, split at the first blank. The
    // replies show the limits held between 250 kHz and 25 MHz: 1G ends at the upper end and -5 at
    // the lower. The lower-case 500k also reads back as 250 kHz, unlike 500K above.
    const std::pair<const char*, const char*> cases[] = {
        {"FUNC:FILT:FREQ:LOW 500k", "FUNC:FILT:FREQ:LOW? 2.500000e+05"},
        {"FUNC:FILT:FREQ:HIGH 1G", "FUNC:FILT:FREQ:HIGH? 2.500000e+07"},
        {"FUNC:FILT:FREQ:HIGH -5", "FUNC:FILT:FREQ:HIGH? 2.500000e+05"},
    };
    for (const auto& [command, check] : cases) {
        Send(command);
        const std::string query(check);
        const size_t blank = query.find(' ');
        Expect(query.substr(0, blank), query.substr(blank + 1));
    }
}

TEST_F(MathE2eTest, TheSettingsBlockCarriesTheModeAndAShortOneChangesNothing)
{
    const std::string payload = SettingsPayload();
    const size_t at = payload.find("TASK-MATH\r\n");
    ASSERT_NE(at, std::string::npos);
    // The offsets count from the first byte of the tag; a line end at each of them pins the layout
    // of this part of the block.
    for (const size_t offset : {size_t{1243}, size_t{1569}, size_t{1573}})
        EXPECT_EQ(payload.substr(at + offset, 2), "\r\n") << offset;
    // The mode is moved away from the one in the payload first, so the reply FILTer can come from
    // the loaded block and not from the state before it.
    Send("FUNC:MATH:MODE MATH", kTraceSettle);
    LoadSettings(payload);
    Expect("FUNC:MATH:MODE?", "FILTer");
    Send("FUNC:MATH:MODE MATH", kTraceSettle);
    // The cut falls 600 bytes after the start of the tag, well before the line end at 1243, so the
    // math part is incomplete and the mode must stay MATH.
    LoadSettings(payload.substr(0, at + 600));
    Expect("FUNC:MATH:MODE?", "MATH");
}

TEST_F(MathE2eTest, TheUpperLimitAndTheHoldoffBothSurviveARestart)
{
    // The filter case ended with the upper limit at 250 kHz, so 5 MHz is a new value that the
    // restart has to preserve.
    Send("FUNC:FILT:TYPE LP");
    Send("FUNC:FILT:FREQ:HIGH 5M");
    Send("TIMebase:HOLDoff 0.000001");
    Expect("TIMebase:HOLDoff?", "1.000000e-06");
    // The old connection is dropped before the stop, and a new client is made once the application
    // runs again.
    client_.reset();
    EXPECT_EQ(scope_->Stop(), 0);
    ASSERT_TRUE(scope_->Start()) << scope_->Stderr();
    client_ = std::make_unique<ScpiTcpClient>(scope_->ConnectScpi());
    ASSERT_TRUE(client_->Connected());
    Expect("FUNC:FILT:FREQ:HIGH?", "5.000000e+06");
    Expect("TIMebase:HOLDoff?", "1.000000e-06");
}

}  // namespace
