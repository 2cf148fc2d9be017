// The math channel's ADVance mode over scopeapp's SCPI port and simctl: formulas sent with
// FUNCtion:EXPRession drawn as the math trace, the formula record in the settings block, and
// the formula keyboard on the screen. CH1 at 1 V/div, position 127, carries 1 V; the math
// trace sits at position 60, 1 V/div. The cases run in order on one instance.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/math_screen_test.h"

namespace {

using namespace std::chrono_literals;
using namespace math_screen;

class FormulaE2eTest : public MathScreenTest<FormulaE2eTest> {};

TEST_F(FormulaE2eTest, FormulasSentAsTextBecomeTheMathTrace)
{
    Send("KEY:MATH");
    Send("CHANnel5:POSition 60");
    Simctl({"signal", "ch1", "dc", "0", "0", "1.0"});
    Send("FUNC:MATH:MODE ADV", kTraceSettle);
    Expect("FUNC:MATH:MODE?", "ADVance");
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"CH1*2", 110},  {"CH1>0.5", 85},       {"CH1>1.5", 60}, {"-CH1", 36},
        {"2^3^2/64", 85}, {"CH1/0", std::nullopt}, {"(*CH1)", std::nullopt}, {"sin()", std::nullopt},
    };
    for (const auto& [formula, code] : cases) {
        Send(std::string("FUNC:EXPR ") + formula, kTraceSettle);
        Expect("*OPC?", "1");
        if (code)
            ExpectMathCodes(*code, *code, 0, formula);
        else
            EXPECT_FALSE(MathCodes()) << formula;
    }
    Send("FUNC:EXPR CH1*2", kTraceSettle);
    Send("FUNC:EXPR CH1*3+" + std::string(48, '0'), kTraceSettle);  // 54 characters
    ExpectMathCodes(110, 110, 0, "a text of 54 characters changes nothing");
}

TEST_F(FormulaE2eTest, TheSettingsBlockCarriesTheFormula)
{
    Send("FUNC:EXPR CH1*2", kTraceSettle);
    const std::string payload = SettingsPayload();
    const size_t at = payload.find("TASK-MATH\r\n");
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(payload.size(), at + 1251);
    EXPECT_EQ(payload.substr(at + 1247, 4), std::string("\x00\x16\x25\xFF", 4));
    Send("FUNC:EXPR CH1>1.5", kTraceSettle);
    ExpectMathCodes(60, 60, 0, "before the load");
    LoadSettings(payload);
    ExpectMathCodes(110, 110, 0, "after the load");
}

TEST_F(FormulaE2eTest, TheExpressionItemOpensTheKeyboard)
{
    Send("FUNC:EXPR sin()", kTraceSettle);
    Send("KEY:F2");
    Send("KEY:F2", kTraceSettle);
    const RgbImage screen = Screen();
    ASSERT_TRUE(screen.error.empty()) << screen.error;
    const auto channels = [](uint32_t pixel) {
        return std::array<uint32_t, 3>{pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF};
    };
    // Copied, the boxes keep their colours; blended over the frame, they stay close to them.
    const auto [r0, g0, b0] = channels(screen.Pixel(173, 272));
    EXPECT_TRUE(r0 < 0x60 && g0 > 0x70 && g0 < 0xC0 && b0 > 0xC8) << std::hex << screen.Pixel(173, 272);
    const auto [r20, g20, b20] = channels(screen.Pixel(279, 272));
    EXPECT_TRUE(r20 < 0x50 && g20 < 0x50 && b20 < 0x58) << std::hex << screen.Pixel(279, 272);
}

}  // namespace
