// The trigger-level knob and its push on the whole instrument: the level from a held frame,
// from the peak detector, and the user's settings given back on every way out of the
// peak-detector capture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/fpga/fpga_faults.h"
#include "platform/sim/fpga/sim_signals.h"
#include "system_page_fixture.h"

namespace {

constexpr int32_t kLevelLeft = 80;
constexpr int32_t kLevelRight = 81;
constexpr int32_t kRunStopKey = 91;
constexpr int kLevel1 = 1;
// Samples carry noise; a level within this many codes is in the middle.
constexpr int kCodeTolerance = 2;

class TriggerKnobTest : public SystemPageTest {
protected:
    int LevelCode(int level = kLevel1) const { return rig_.trigger.GetLevelCode(0, level); }
    void SetCh1Scale(int index)
    {
        Locked([&] { rig_.vertical.StepChScale(0, index - rig_.vertical.GetChScaleIndex(0)); });
        ASSERT_EQ(rig_.vertical.GetChScaleIndex(0), index);
    }
    // Frames come at the present settings, and the main loop takes them as the acquired ones.
    void Acquire()
    {
        rig_.clock.SleepFor(5);
        Locked([&] {
            rig_.vertical.LatchAcqSettings();
            rig_.horizontal.LatchAcqSettings(0);
        });
    }
    void RunStop() { Locked([&] { rig_.system.RunStop(kRunStopKey, 0); }); }
    void AutoSet() { Locked([&] { rig_.system.TriggerLevelAutoSet(); }); }
    void SetCh1Signal(const SimSignal& signal)
    {
        std::string error;
        ASSERT_TRUE(rig_.board.Signals().Set(SimInput::Ch1, signal, error)) << error;
    }
};

struct KnobCase {
    std::string name;
    bool stopped;
    int32_t code;
    int32_t count;
    int levelMove;
    std::vector<QueuedEvent> queued;
};

TEST_F(TriggerKnobTest, TheKnobStepsTheLevelAndARunningAcquisitionRestartsThroughTheRing)
{
    const std::vector<KnobCase> cases = {
        {"right while running", false, kLevelRight, 3, 3, {{80, 0, 0, 0}}},
        {"left while running", false, kLevelLeft, 2, -2, {{80, 0, 0, 0}}},
        {"right while stopped", true, kLevelRight, 4, 4, {}},
    };
    for (const KnobCase& c : cases) {
        SCOPED_TRACE(c.name);
        if ((rig_.state.GetRunStatus(0) == run_status::kStop) != c.stopped)
            RunStop();
        const int level = rig_.trigger.GetActiveLevelIndex();
        const int before = LevelCode(level);
        Locked([&] {
            rig_.system.InitSystemKeyEvents();
            rig_.state.ClearTrigLevelActive();
            rig_.system.TriggerKnob(c.code, c.count);
        });
        EXPECT_EQ(LevelCode(level), before + c.levelMove);
        EXPECT_EQ(Queued(), c.queued);
        EXPECT_NE(rig_.state.GetTrigLevelActive(), 0);
    }
}

struct HeldCase {
    std::string name;
    int heldScale;     // volts/div index the frame is taken at
    int presentScale;  // and the one when the push comes
    int position;      // CH1's position when the push comes
    int level;
};

TEST_F(TriggerKnobTest, ThePushOnAHeldFrameTakesItsMiddleOrTheZeroLineWhenItClips)
{
    // The default 0..3 V square: codes 127..202 at 1 V/div.
    const std::vector<HeldCase> cases = {
        {"on screen", 12, 12, 127, 37},
        {"taken at 1 V/div, shown at 500 mV/div", 12, 11, 127, 75},
        {"clipped", 9, 9, 140, 13},
    };
    // The Trigger page starts with its Edge trigger on level B, at code 0: on the square's low
    // rail, where no clean rising edge is found. Inside the swing the held frame holds the edge.
    Locked([&] {
        rig_.trigger.SetLevel(0, kLevel1, 10);
        rig_.trigger.StepLevel(0);
    });
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (rig_.state.GetRunStatus(0) == run_status::kStop)
            RunStop();
        SetCh1Scale(c.heldScale);
        Acquire();
        RunStop();
        ASSERT_EQ(rig_.vertical.GetChAcqScaleIndex(0), c.heldScale);
        SetCh1Scale(c.presentScale);
        Locked([&] { rig_.vertical.SetChPos(0, c.position); });
        AutoSet();
        EXPECT_NEAR(LevelCode(), c.level, kCodeTolerance);
    }
}

TEST_F(TriggerKnobTest, ThePeakDetectorOfTheMostSensitiveRangeSeesHalfTheSwing)
{
    // 500 uV/div runs the analog path at 1 mV/div and doubles the codes digitally, so the
    // detector reports the codes of 1 mV/div: the same signal must give twice the level.
    SetCh1Signal({SignalShape::Square, 1000.0, 0.001, 0.0005});
    int levels[2] = {};
    for (const int scale : {3, 2}) {
        SCOPED_TRACE(scale);
        SetCh1Scale(scale);
        Acquire();
        AutoSet();
        levels[scale == 3 ? 0 : 1] = LevelCode();
    }
    EXPECT_GT(levels[0], 5) << "the square's middle lies above the zero line";
    EXPECT_NEAR(levels[1], 2 * levels[0], kCodeTolerance);
}

struct RestoreCase {
    std::string name;
    bool noFrames;
};

TEST_F(TriggerKnobTest, ThePeakCaptureGivesTheUsersSettingsBackAlsoWhenNoFrameComes)
{
    EventRecordingPage acquirePage;
    Record(task_id::kAcquire, acquirePage);
    const std::vector<RestoreCase> cases = {{"a frame came", false}, {"no frame came", true}};
    constexpr int kUserTimebase = 15;
    constexpr int kUserDelaySteps = 40;
    constexpr int16_t kUserDepth = 3;
    constexpr int16_t kUserMode = 2;
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t userTrigPos = 0;
        Locked([&] {
            rig_.state.SetMemDepth(kUserDepth);
            rig_.state.SetAcqMode(kUserMode);
            rig_.horizontal.SetTimebaseIndex(0, kUserTimebase);
            rig_.horizontal.SetAcqTimebaseIndex(0, kUserTimebase);
            rig_.horizontal.StepTimebase(0, 0);
            rig_.horizontal.ApplyTrigDelay(0, kUserDelaySteps);
            rig_.horizontal.StepTimebase(0, 0);
            userTrigPos = rig_.horizontal.GetTrigPos(0);
            rig_.horizontal.SetCenterRefPos(0, userTrigPos);
            rig_.trigger.SetLevel(0, kLevel1, -50);
        });
        if (c.noFrames)
            rig_.board.SimFpga().SetFault(FpgaFault::NoFrames);
        acquirePage.events.clear();
        const int64_t start = rig_.clock.NowMs();

        AutoSet();

        EXPECT_EQ(rig_.horizontal.GetTimebaseIndex(0), kUserTimebase);
        EXPECT_EQ(rig_.horizontal.GetAcqTimebaseIndex(0), kUserTimebase);
        EXPECT_NE(userTrigPos, 35'000'000);
        EXPECT_EQ(rig_.horizontal.GetTrigPos(0), userTrigPos);
        EXPECT_EQ(rig_.horizontal.GetCenterRefPos(0), userTrigPos);
        EXPECT_EQ(rig_.state.GetRunStatus(0), run_status::kAuto);
        EXPECT_EQ(acquirePage.events,
                  (std::vector<RecordedEvent>{{3, 2, 1}, {3, 0, 1}, {3, 2, kUserDepth}, {3, 0, kUserMode}}));
        if (c.noFrames) {
            EXPECT_EQ(LevelCode(), -50);
            EXPECT_LT(rig_.clock.NowMs() - start, 2500) << "the frame wait is bounded";
        } else {
            EXPECT_NE(LevelCode(), -50);
        }
        rig_.board.SimFpga().ClearFaults();
    }
}

struct RefusalCase {
    std::string name;
    int trigSource;
    int16_t prompt;
};

TEST_F(TriggerKnobTest, ThePushOnASourceThatIsOffOnlySaysSo)
{
    const std::vector<RefusalCase> cases = {
        {"CH2 off", 1, 153},
        {"AC line", 4, -1},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        Locked([&] {
            rig_.prompts.Clear();
            rig_.trigger.SetSource(c.trigSource);
            rig_.trigger.SetLevel(0, kLevel1, -50);
            rig_.trigger.SetLevel(1, kLevel1, -60);
        });
        const int64_t start = rig_.clock.NowMs();
        AutoSet();
        EXPECT_EQ(rig_.prompts.GetId(), c.prompt);
        EXPECT_EQ(rig_.trigger.GetLevelCode(0, kLevel1), -50);
        EXPECT_EQ(rig_.trigger.GetLevelCode(1, kLevel1), -60);
        EXPECT_EQ(rig_.clock.NowMs(), start);
    }
}

}  // namespace
