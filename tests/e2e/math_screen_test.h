/*
 * Gives a math suite static helpers that drive the application and read the trace back from the
 * screen. Send and Simctl change the state and then sleep, because nothing here reports that the
 * picture has caught up; a dump taken too early would show the previous trace. ExpectMathCodes
 * dumps the screen through MathCodes and compares the extremes with a tolerance. A failed ASSERT
 * inside a helper returns from that helper alone, so the calling test goes on unless it checks for
 * the failure.
 */
#pragma once
// A suite on the math trace over scopeapp's SCPI port and simctl, on a first start with a
// noiseless ADC: commands with a settle time, replies, simctl, and the math codes a screen dump
// shows (a code c is red in row 233 - 2(c - 127)).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/run_simctl.h"
#include "support/screen_pixels.h"

namespace math_screen {

using namespace std::chrono_literals;

inline constexpr auto kSettle = 400ms;
inline constexpr auto kTraceSettle = 800ms;
inline constexpr int kReplyMs = 2000;
inline constexpr int kBlockMs = 15000;
inline constexpr uint32_t kMathColour = 0xFF0000;
inline constexpr uint32_t kFirstColumn = 100;
inline constexpr uint32_t kLastColumn = 600;
// Rows 33 to 433 cover codes 227 down to 27, a hundred either side of 127.
inline constexpr uint32_t kTopRow = 33;
inline constexpr uint32_t kBottomRow = 433;

}  // namespace math_screen

// Suite is the derived test class itself. Inherited statics are written with Base:: because the
// base depends on the template parameter, and a bare client_ would not be looked up there.
template <typename Suite>
class MathScreenTest : public SharedScopeAppTest<Suite> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("fpga": {"acquisition": {"noise_codes": 0}})");
    }

protected:
    using Base = SharedScopeAppTest<Suite>;

    static void Send(const std::string& command, std::chrono::milliseconds settle = math_screen::kSettle)
    {
        ASSERT_TRUE(Base::client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(settle);
    }
    static void Expect(const std::string& query, const std::string& expected)
    {
        // Ask waits for the expected length plus "\r\n". On a mismatch the rest is collected for
        // 200 ms, so the failure shows a longer reply whole and its tail doesn't run into the next
        // query. For an expected "1", a reply "10\r\n" gives "10\r" first.
        std::string reply = Base::client_->Ask(query + "\n", expected.size() + 2, math_screen::kReplyMs);
        if (reply != expected + "\r\n")
            reply += Base::client_->ReadFor(200);
        EXPECT_EQ(reply, expected + "\r\n") << query;
    }
    static void Simctl(std::initializer_list<std::string> words)
    {
        const SimctlResult result = RunSimctl(Base::scope_->Root(), words);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::this_thread::sleep_for(math_screen::kTraceSettle);
    }
    static RgbImage Screen() { return DumpScreen(Base::scope_->Root(), Base::scope_->WorkDir() / "screen.png"); }

    // The lowest and highest math code shown over the checked columns; none without a trace.
    static std::optional<std::pair<int, int>> MathCodes()
    {
        using namespace math_screen;
        const RgbImage screen = Screen();
        if (!screen.error.empty()) {
            ADD_FAILURE() << screen.error;
            return std::nullopt;
        }
        std::optional<std::pair<int, int>> codes;
        for (uint32_t col = kFirstColumn; col <= kLastColumn; ++col) {
            for (uint32_t row = kTopRow; row <= kBottomRow; ++row) {
                if (screen.Pixel(row, col) != kMathColour)
                    continue;
                // The cast comes before the subtraction because rows above 233 would wrap around
                // as unsigned. Row 267 gives 127 - 34 / 2 = 110 and row 199 gives 144. Division
                // truncates toward zero, so rows 232 to 234 all give 127.
                const int code = 127 - (static_cast<int>(row) - 233) / 2;
                // The first red pixel sets both ends of the range and later ones widen it; without
                // red pixels the result stays empty.
                codes = codes ? std::pair{std::min(codes->first, code), std::max(codes->second, code)}
                              : std::pair{code, code};
            }
        }
        return codes;
    }
    static void ExpectMathCodes(int low, int high, int tolerance, const std::string& what)
    {
        const std::optional<std::pair<int, int>> codes = MathCodes();
        ASSERT_TRUE(codes) << what << ": no math trace";
        EXPECT_NEAR(codes->first, low, tolerance) << what;
        EXPECT_NEAR(codes->second, high, tolerance) << what;
    }
    static std::string SettingsPayload() { return ReadSettingsPayload(*Base::client_, math_screen::kBlockMs); }
    static void LoadSettings(const std::string& payload)
    {
        ASSERT_TRUE(SendSettingsPayload(*Base::client_, payload));
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
};
