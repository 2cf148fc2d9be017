/*
 * Checks how run state becomes LED bits and how those bits travel as four-byte frames on ttymxc1.
 * A test writes fields into the raw record, calls UpdateLeds, and compares both the bytes at the
 * far end of the pseudo-terminal and the bits the panel remembers. Because a refresh that changes
 * nothing sends nothing, tests switch the LEDs off between steps to make the next frame visible.
 * Silence is proved with a marker frame rather than by waiting.
 */
#include <array>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/panel/front_panel.h"
#include "core/panel/led_frame.h"
#include "core/state/sys_run_state.h"
#include "core/util/le_bytes.h"
#include "support/pty_ports.h"
#include "support/temp_dir.h"

namespace {

// The fields the LEDs show, at their offsets in the run-information record.
struct LedFields {
    int16_t runStatus = 0;
    int16_t sweep = 0;
    uint16_t knob = 0;
    uint16_t onMask = 0;
    uint64_t functions = 0;
    uint16_t navStop = 0;
    uint16_t navArrows = 0;
    uint32_t navWord = 0;
};

void StoreLedFields(_SysRunInfo& info, const LedFields& fields)
{
    // Clearing the whole record first keeps one case's fields, and any test-mode byte, out of the
    // next.
    info = {};
    // The run status is stored twice, at offsets 0 and 2, so both copies agree.
    StoreLe(std::span<uint8_t>(info.bytes), 0, fields.runStatus);
    StoreLe(std::span<uint8_t>(info.bytes), 2, fields.runStatus);
    StoreLe(std::span<uint8_t>(info.bytes), 150, fields.sweep);
    StoreLe(std::span<uint8_t>(info.bytes), 10, fields.knob);
    StoreLe(std::span<uint8_t>(info.bytes), 4, fields.onMask);
    StoreLe(std::span<uint8_t>(info.bytes), 1040, fields.functions);
    StoreLe(std::span<uint8_t>(info.bytes), 12, fields.navStop);
    StoreLe(std::span<uint8_t>(info.bytes), 14, fields.navArrows);
    StoreLe(std::span<uint8_t>(info.bytes), 16, fields.navWord);
}

std::string FrameOf(uint32_t bits)
{
    const auto bytes = LedFrameBytes(MakeLedFrame(bits));
    return std::string(bytes.begin(), bytes.end());
}

class FrontPanelLedsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ports_.Error(), "");
        panel_.Bind(&state_);
    }

    std::string NextFrame() const { return ports_.Receive("ttymxc1", 4); }

    // Whatever was sent before would come ahead of a marker frame.
    void ExpectNothingSent()
    {
        // The port delivers bytes in order, so an unexpected earlier frame would be read here in
        // place of the marker. The closing LedsOff leaves the remembered bits at 0, so a later
        // refresh of a lit state counts as a change.
        constexpr uint32_t kMarker = 0xA5C3E1;
        panel_.SetLeds(kMarker);
        EXPECT_EQ(NextFrame(), FrameOf(kMarker));
        panel_.LedsOff();
        EXPECT_EQ(NextFrame(), FrameOf(0));
    }

    TempDir dir_;
    PtyPorts ports_{dir_.Path(), {"ttymxc1"}};
    ManualClock clock_;
    // The state is built on this record and sees later writes to it, which is why tests can change
    // info_ after construction.
    _SysRunInfo info_{};
    SysRunState state_{info_, clock_};
    FrontPanel panel_{clock_, [root = dir_.Path()](std::string_view path) {
                          return BoardPathFor(BoardKind::Simulated, root, path);
                      }};
};

TEST_F(FrontPanelLedsTest, TheStateLightsItsLeds)
{
    struct Case {
        const char* what;
        LedFields fields;
        uint32_t bits;
    };
    // An all-zero record already gives 0x000A, so most rows show that base plus the bits under
    // test. With onMask 0x3, CH1 adds 0x0400 and CH2 adds 0x0200, giving 0x060A. The sweep and run
    // fields change the low byte itself: sweep 2 gives 0x23 while running and 0x24 when stopped.
    const Case cases[] = {
        {"CH1 and CH2 on, running, auto sweep", {.runStatus = 2, .onMask = 0x3}, 0x060A},
        {"single sweep running", {.runStatus = 0, .sweep = 2}, 0x0023},
        {"single sweep stopped", {.runStatus = 4, .sweep = 2}, 0x0024},
        {"normal sweep stopped", {.runStatus = 4, .sweep = 1}, 0x0014},
        {"knob usable", {.knob = 1}, 0x004A},
        {"math on", {.onMask = 1u << 3}, 0x008A},
        {"reference 6 on", {.onMask = 1u << 6}, 0x010A},
        {"reference 7 on", {.onMask = 1u << 7}, 0x010A},
        {"hold traces and the mask light nothing", {.onMask = (1u << 4) | (1u << 5) | (1u << 8)}, 0x000A},
        {"decode", {.functions = 1ull << 23}, 0x080A},
        {"cursors, lowest bit", {.functions = 1ull << 13}, 0x100A},
        {"cursors, highest bit", {.functions = 1ull << 17}, 0x100A},
        {"neighbours of the cursor bits", {.functions = (1ull << 12) | (1ull << 18) | (1ull << 22)}, 0x000A},
        {"navigation arrows flag", {.navArrows = 1}, 0x600A},
        {"navigation stop flag", {.navStop = 1}, 0x800A},
        {"navigation word LEFT", {.navWord = 1u << 13}, 0x200A},
        {"navigation word RIGHT", {.navWord = 1u << 14}, 0x400A},
        {"navigation word STOP", {.navWord = 1u << 15}, 0x800A},
        {"navigation word, other bits", {.navWord = 0xFFFF1FFFu}, 0x000A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Neighbouring rows can expect the same bits, as references 6 and 7 do with 0x010A.
        // Without this reset the second one would send no frame.
        panel_.LedsOff();
        ASSERT_EQ(NextFrame(), FrameOf(0));
        StoreLedFields(info_, c.fields);
        panel_.UpdateLeds(255);
        EXPECT_EQ(NextFrame(), FrameOf(c.bits));
        EXPECT_EQ(panel_.GetLedBits(), c.bits);
    }
}

TEST_F(FrontPanelLedsTest, TheExampleFrameOnTheWire)
{
    StoreLedFields(info_, {.runStatus = 0, .sweep = 0, .onMask = 0x3});
    panel_.UpdateLeds(255);
    // The lead byte 0x5A is followed by the 24 bits, lowest byte first: 0x00060A becomes 0A 06 00.
    EXPECT_EQ(NextFrame(), std::string("\x5A\x0A\x06\x00", 4));
    EXPECT_EQ(panel_.GetLedBits(), 0x060Au);
}

TEST_F(FrontPanelLedsTest, AnUnchangedFrameIsNotSentAgain)
{
    StoreLedFields(info_, {.onMask = 0x1});
    panel_.UpdateLeds(255);
    EXPECT_EQ(NextFrame(), FrameOf(0x040A));
    panel_.UpdateLeds(255);
    // Code 85 does refresh the LEDs, as the next test shows, so the silence here comes from the
    // unchanged bits.
    panel_.UpdateLeds(85);
    ExpectNothingSent();
}

TEST_F(FrontPanelLedsTest, KnobCodesLeaveTheLedsAlone)
{
    StoreLedFields(info_, {.onMask = 0x1});
    // Codes 67 to 84 are skipped by UpdateLeds, except 79, which is tested with the refreshing
    // codes below.
    for (int code = 67; code <= 84; ++code) {
        if (code == 79)
            continue;
        SCOPED_TRACE(code);
        panel_.UpdateLeds(code);
        // This also resets the bits to 0, so if the next code did refresh, a 0x040A frame would
        // come out and be noticed.
        ExpectNothingSent();
    }
    for (const int code : {79, 85, 32, 255}) {
        SCOPED_TRACE(code);
        panel_.UpdateLeds(code);
        EXPECT_EQ(NextFrame(), FrameOf(0x040A));
        panel_.LedsOff();
        EXPECT_EQ(NextFrame(), FrameOf(0));
    }
}

TEST_F(FrontPanelLedsTest, TestModesAndAnUnboundPanelSendNothing)
{
    for (const size_t testModeByte : {3325u, 3326u, 3327u}) {
        SCOPED_TRACE(testModeByte);
        StoreLedFields(info_, {.onMask = 0x1});
        // One set byte is enough to hold the LEDs back; the other two were cleared just above.
        info_.bytes[testModeByte] = 1;
        panel_.UpdateLeds(255);
        ExpectNothingSent();
    }

    // This second panel opens the same simulated port, so a frame from it would arrive ahead of
    // the marker that panel_ sends.
    FrontPanel unbound(clock_, [root = dir_.Path()](std::string_view path) {
        return BoardPathFor(BoardKind::Simulated, root, path);
    });
    StoreLedFields(info_, {.onMask = 0x1});
    unbound.Bind(nullptr);
    unbound.UpdateLeds(255);
    EXPECT_EQ(unbound.GetLedBits(), 0u);
    ExpectNothingSent();

    panel_.Bind(nullptr);  // keeps the state it has
    panel_.UpdateLeds(255);
    // The last marker check left the bits at 0, so the state kept from SetUp shows itself as a new
    // frame.
    EXPECT_EQ(NextFrame(), FrameOf(0x040A));
}

TEST_F(FrontPanelLedsTest, AllOnOffAndGivenBits)
{
    panel_.LedsAllOn();
    EXPECT_EQ(NextFrame(), std::string("\x5A\xFF\xFF\x00", 4));
    // All on means the low 16 bits; the top byte stays 0, although SetLeds passes on all 24 bits.
    EXPECT_EQ(panel_.GetLedBits(), 0x00FFFFu);
    panel_.SetLeds(0x123456);
    EXPECT_EQ(NextFrame(), std::string("\x5A\x56\x34\x12", 4));
    EXPECT_EQ(panel_.GetLedBits(), 0x123456u);
    panel_.LedsOff();
    EXPECT_EQ(NextFrame(), std::string("\x5A\x00\x00\x00", 4));
    EXPECT_EQ(panel_.GetLedBits(), 0u);
}

TEST_F(FrontPanelLedsTest, FramesFromTwoThreadsNeverInterleave)
{
    // This state yields 0x040A. None of the values sent in this test has 0x5A among its data
    // bytes, so a frame that was split or shifted cannot pass as a good one.
    StoreLedFields(info_, {.onMask = 0x1});
    constexpr int kRounds = 200;
    std::thread scpi([&] {
        for (int i = 0; i < kRounds; ++i) {
            panel_.UpdateLeds(255);
            panel_.SetLeds(0x000001);
        }
    });
    for (int i = 0; i < kRounds; ++i)
        panel_.SetLeds(i % 2 ? 0x00FFFF : 0x000F00);
    scpi.join();
    // Fewer frames than calls went out (repeats are not sent); all of them fit the port's buffer.
    const std::string received = ports_.Receive("ttymxc1", 4 * 3 * kRounds, 300);
    ASSERT_FALSE(received.empty());
    // At most 600 calls make 2400 bytes. The receive stops early when fewer come, so only a whole
    // number of frames can be required.
    ASSERT_EQ(received.size() % 4, 0u);
    for (size_t at = 0; at < received.size(); at += 4)
        ASSERT_EQ(static_cast<uint8_t>(received[at]), 0x5A) << "frame " << at / 4;
}

}  // namespace
