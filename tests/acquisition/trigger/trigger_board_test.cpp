// The trigger control on the simulated board: where the read-back frames trigger.

#include <gtest/gtest.h>

#include "acquisition/capture/frame_readback.h"
#include "acquisition/vertical/vertical_rig.h"
#include "platform/fpga_registers.h"

namespace {

namespace sf = state_field;

constexpr int kTriggerSample = 3500;

// The first sample around the trigger where the frame passes `code` in the given direction;
// -1 when it does not.
int CrossingNearTrigger(const std::vector<uint8_t>& frame, int code, bool rising)
{
    for (int i = kTriggerSample - 5; i <= kTriggerSample + 5; ++i) {
        const int before = frame[static_cast<size_t>(i - 1)];
        const int at = frame[static_cast<size_t>(i)];
        if (rising ? before < code && at >= code : before > code && at <= code)
            return i;
    }
    return -1;
}

class TriggerBoardTest : public ::testing::Test {
protected:
    // CH1 at 500 mV/div, a 20 kHz 2 Vpp sine, edge trigger on CH1, normal sweep.
    void SetUp() override
    {
        rig.StoreCh1At500mV();
        rig.params.PutU8(98, 3);
        rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 20000.0, 2.0);
        rig.ProgramRecord7kAt200us();
        rig.Load();
        rig.state.SetRunStatus(0, run_status::kAuto);
        rig.SetState(sf::kTrigType, int16_t{0});
        rig.SetState(sf::kTrigSourceCode, int16_t{0});
        rig.SetState(sf::kTrigSweep, int16_t{1});
    }

    std::optional<std::vector<uint8_t>> FrameAtSlope(uint16_t slope)
    {
        rig.SetState(sf::kTrigSlope, slope);
        rig.trigger.Apply();
        rig.board.clock.Advance(20);
        return ReadFrame(rig.board.bus, FrameReadout{});
    }

    VerticalRig rig;
};

TEST_F(TriggerBoardTest, FramesTriggerAtTheLevelOnEitherSlope)
{
    const size_t mark = rig.board.WriteCount();
    rig.trigger.SetLevel(0, 1, 25);
    EXPECT_EQ(LastValue(rig.board.WritesSince(mark), 88).value_or(-1) & 0xFF, 152);

    const std::optional<std::vector<uint8_t>> rising = FrameAtSlope(0);
    ASSERT_TRUE(rising);
    EXPECT_NEAR(CrossingNearTrigger(*rising, 152, true), kTriggerSample, 1);

    const std::optional<std::vector<uint8_t>> falling = FrameAtSlope(1);
    ASSERT_TRUE(falling);
    EXPECT_NEAR(CrossingNearTrigger(*falling, 152, false), kTriggerSample, 1);
}

TEST_F(TriggerBoardTest, LevelAboveTheSignalLeavesTheAcquisitionWaiting)
{
    rig.trigger.SetLevel(0, 1, 100);
    rig.trigger.Apply();
    rig.board.clock.Advance(50);
    EXPECT_EQ(rig.board.bus.ReadReg(fpga_reg::kRunStatus) & 0xF, 4);
}

TEST_F(TriggerBoardTest, InvertedChannelTriggersOnTheMirroredLevel)
{
    rig.vertical.SetChInvert(0, 1);
    rig.trigger.SetLevel(0, 1, 25);
    const std::optional<std::vector<uint8_t>> frame = FrameAtSlope(0);
    ASSERT_TRUE(frame);
    // The comparator sees the mirrored code (255 - sample) against 153, so the samples as
    // read fall through 102.5 at the trigger.
    EXPECT_NEAR(CrossingNearTrigger(*frame, 103, false), kTriggerSample, 1);
}

}  // namespace
