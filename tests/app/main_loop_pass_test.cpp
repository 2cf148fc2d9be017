// One main-loop pass at a time on the whole instrument: key routing, the acquisition step and
// what an idle pass costs.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "platform/fpga_registers.h"
#include "support/instrument_rig.h"

namespace {

namespace sf = state_field;

constexpr uint16_t kMenuKey = 32;
constexpr uint16_t kSoftKey1 = 33;
constexpr uint16_t kCh1Key = 40;
constexpr uint16_t kCh2Key = 41;
constexpr uint16_t kForceKey = 49;
constexpr uint16_t kSelectRight = 84;
constexpr int16_t kPositionRight = 71;
constexpr uint16_t kNoKey = 255;

// Each test begins after a complete start-up, with no settled frame waiting and an empty log, so
// logged entries come from the test's own passes.
class MainLoopPassTest : public ::testing::Test {
protected:
    MainLoopPassTest()
    {
        // An ASSERT macro cannot be used in a constructor, so a failed start is reported here and
        // the set-up carries on.
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
        rig_.state.ClearSettledFlag();
        rig_.log.clear();
    }

    bool Logged(const std::string& entry) const
    {
        return std::ranges::find(rig_.log, entry) != rig_.log.end();
    }
    // The key arrives as a panel frame, which is subject to the key lock. PostKeyEvent puts an
    // event straight into the ring instead.
    void PressOnPanel(uint16_t code) { rig_.panel.InjectKey(code, 1, 1); }
    void HideMenu()
    {
        // The state is changed by a toggle, so calling it on a hidden menu would show it.
        if (rig_.state.IsMenuShown())
            rig_.state.ToggleMenuShown();
    }

    InstrumentRig rig_;
};

TEST_F(MainLoopPassTest, StartUpOpensCh1AndHandsShakeWithTheFontLoader)
{
    EXPECT_EQ(rig_.tasks.GetCurTaskId(), task_id::kCh1);
    EXPECT_EQ(MainReady.load(), 1u);
    EXPECT_EQ(rig_.board.SimRunner().Backlight(), 50);
}

TEST_F(MainLoopPassTest, TheRingsOldestEventBeatsAPanelFrameOfTheSamePass)
{
    // Both keys wait for the same pass, and the ring's CH2 wins. The second pass, with the log
    // cleared, proves that the CH1 frame was discarded and not merely delayed.
    PressOnPanel(kCh1Key);
    ASSERT_EQ(rig_.panel.PostKeyEvent(kCh2Key, 1), 0);
    EXPECT_EQ(rig_.Pass(), PassEnd::Done);
    EXPECT_EQ(rig_.tasks.GetCurTaskId(), task_id::kCh2);
    EXPECT_FALSE(rig_.panel.HasKeyEvent());
    rig_.log.clear();
    EXPECT_EQ(rig_.Pass(), PassEnd::Done);
    EXPECT_EQ(rig_.tasks.GetCurTaskId(), task_id::kCh2) << "the panel frame was dropped";
    EXPECT_FALSE(Logged("CH1.OnMessage"));
}

TEST_F(MainLoopPassTest, ALockedPanelFrameShowsThePromptAndEndsThePassWithoutDelivery)
{
    rig_.panel.LockAllKeys();
    PressOnPanel(kSoftKey1);
    EXPECT_EQ(rig_.Pass(), PassEnd::KeyLocked);
    EXPECT_EQ(rig_.prompts.GetId(), 81);
    EXPECT_FALSE(Logged("CH1.OnMessage"));
}

TEST_F(MainLoopPassTest, ALockedKeyFromTheRingIsDelivered)
{
    // The lock applies to panel frames only: a locked key already in the ring still reaches the
    // page.
    ASSERT_EQ(rig_.panel.SetKeyLock(kSoftKey1, 1), 1);
    ASSERT_EQ(rig_.panel.PostKeyEvent(kSoftKey1, 1), 0);
    EXPECT_EQ(rig_.Pass(), PassEnd::Done);
    EXPECT_TRUE(Logged("CH1.OnMessage"));
    EXPECT_EQ(rig_.ch1.lastCode, kSoftKey1);
}

TEST_F(MainLoopPassTest, TheMenuKeyReachesSystemAsNoKeyOnceAPageConsumedIt)
{
    struct Case {
        int32_t currentConsumes;
        int32_t preFilterConsumes;
        bool systemToggledTheMenu;
    };
    // PreFilter is offered to the pages on the display list.
    rig_.tasks.AddDisplay(task_id::kCh1, 0, 0);
    // Either the current page or a page's PreFilter can consume the key, and one of them is enough
    // to keep SYSTEM from toggling the menu. Only the last case, where both decline, changes it.
    for (const Case c : {Case{1, 0, false}, Case{0, 1, false}, Case{0, 0, true}}) {
        rig_.ch1.consumes = c.currentConsumes;
        rig_.ch1.preFilterResult = c.preFilterConsumes;
        // Compared with the value before the pass, since the menu state carries over from case to
        // case.
        const int shownBefore = rig_.state.IsMenuShown();
        ASSERT_EQ(rig_.panel.PostKeyEvent(kMenuKey, 1), 0);
        rig_.Pass();
        EXPECT_EQ(rig_.state.IsMenuShown() != shownBefore, c.systemToggledTheMenu)
            << c.currentConsumes << c.preFilterConsumes;
    }
}

TEST_F(MainLoopPassTest, LeaveRunsOnlyWhenThePageChanges)
{
    // CH1 is already the current page after start-up, so its own key changes nothing and must not
    // run Leave.
    ASSERT_EQ(rig_.panel.PostKeyEvent(kCh1Key, 1), 0);
    rig_.Pass();
    EXPECT_FALSE(Logged("CH1.Leave"));
    ASSERT_EQ(rig_.panel.PostKeyEvent(kCh2Key, 1), 0);
    rig_.Pass();
    EXPECT_TRUE(Logged("CH1.Leave"));
    EXPECT_EQ(rig_.tasks.GetCurTaskId(), task_id::kCh2);
}

TEST_F(MainLoopPassTest, ACodeOutsideTheKeyTableReachesTheCurrentPage)
{
    ASSERT_EQ(rig_.panel.PostKeyEvent(kNoKey, 1), 0);
    rig_.Pass();
    EXPECT_EQ(rig_.tasks.GetCurTaskId(), task_id::kCh1);
    EXPECT_EQ(rig_.ch1.lastCode, kNoKey);
}

TEST_F(MainLoopPassTest, TheMenuComesBackForKeysThatNeedIt)
{
    struct Case {
        uint16_t code;
        bool shown;
    };
    for (const Case c : {Case{kSoftKey1, true}, Case{kForceKey, false}, Case{kSelectRight, false}}) {
        // Hidden again for each case, because the soft key's pass leaves the menu shown.
        HideMenu();
        ASSERT_EQ(rig_.panel.PostKeyEvent(c.code, 1), 0);
        rig_.Pass();
        EXPECT_EQ(rig_.state.IsMenuShown() != 0, c.shown) << c.code;
    }
}

TEST_F(MainLoopPassTest, SingleSweepEndsWithTheRunStopEventAndTheRasterRead)
{
    // Together these lines set up the end of a single sweep: the sweep mode is written directly
    // into the state's bytes, the channel runs in auto, the poll reports a trigger and a settled
    // frame is waiting.
    Store(std::span<uint8_t>(rig_.info->bytes), sf::kTrigSweep, int16_t{2});
    rig_.state.SetRunStatus(0, run_status::kAuto);
    rig_.loopServices.pollTriggerStatus = [] { return run_status::kTriged; };
    rig_.state.SetSettledFlag();
    {
        // A knob change waiting for the pass must not outlive the ended sweep.
        std::lock_guard lock(_SysMutex());
        rig_.system.PostSystemKeyEvent(kPositionRight, 0, 5, 0);
    }
    const int position = rig_.vertical.GetChPos(0);
    // The single frame is in: the board takes no further frame while the pass runs.
    rig_.bus.WriteReg(fpga_reg::kHold, 1);
    // The board's log goes back to start-up, so this index separates the writes made by the pass
    // from earlier ones, including the hold just above.
    const size_t before = rig_.WriteCount();
    rig_.Pass();
    // The SYSTEM page took the end of the sweep as RUN/STOP: the acquisition stopped.
    EXPECT_EQ(rig_.state.GetRunStatus(0), run_status::kStop);
    // An empty queue alone could mean that the knob change was applied; the unchanged position
    // below shows that it was dropped.
    EXPECT_EQ(rig_.system.QueuedEvents(), 0);
    EXPECT_EQ(rig_.vertical.GetChPos(0), position);
    EXPECT_EQ(rig_.state.GetSettledFlag(), 0);
    // The loop remembers the status it polled, while the run state already holds the stop that
    // followed from it.
    EXPECT_EQ(rig_.loop.lastRunStatus, run_status::kTriged);
    const RegWrites writes = [&] {
        RegWrites all;
        const std::vector<FpgaWrite> logged = rig_.board.SimFpga().Writes();
        for (size_t i = before; i < logged.size(); ++i)
            all.push_back({logged[i].reg, logged[i].value});
        return all;
    }();
    // Each of these checks looks for its write anywhere in the pass; the order among them is not
    // tested.
    EXPECT_NE(std::ranges::find(writes, RegWrite{128, 1}), writes.end());
    const auto raster = std::ranges::search(writes, RegWrites{{170, 1}});
    EXPECT_FALSE(raster.empty());
    EXPECT_NE(std::ranges::find(writes, RegWrite{170, 0}), writes.end());
}

TEST_F(MainLoopPassTest, AnIdlePassTouchesNoFpgaRegister)
{
    // These passes use up work left over from start-up. The settled flag is then cleared, because
    // a waiting frame would make the measured pass read it.
    for (int i = 0; i < 3; ++i)
        rig_.Pass();
    rig_.state.ClearSettledFlag();
    const size_t before = rig_.WriteCount();
    EXPECT_EQ(rig_.Pass(), PassEnd::Done);
    EXPECT_EQ(rig_.WriteCount(), before);
}

TEST_F(MainLoopPassTest, SelfTestPassesRunTheTestScreensOnly)
{
    int steps = 0;
    rig_.loopServices.runTestScreens = [&steps] { ++steps; };
    rig_.state.SetKeyTestMode(1);
    ASSERT_EQ(rig_.panel.PostKeyEvent(kCh2Key, 1), 0);
    EXPECT_EQ(rig_.Pass(), PassEnd::SelfTest);
    EXPECT_EQ(steps, 1);
    // The key is still in the ring, so a self-test pass takes no input and the page does not
    // change.
    EXPECT_TRUE(rig_.panel.HasKeyEvent());
}

TEST_F(MainLoopPassTest, PassesRunWhileAnotherThreadPostsKeysAndRunsLockedJobs)
{
    constexpr int kRounds = 100;
    std::thread remote([this] {
        for (int i = 0; i < kRounds; ++i) {
            // Posted before taking the lock, so keys arrive while the main thread is inside a
            // pass. Even rounds post CH2 and odd rounds CH1, which keeps the pages changing.
            rig_.panel.PostKeyEvent(i % 2 == 0 ? kCh2Key : kCh1Key, 1);
            // What a SCPI job does: the state under the process-wide lock.
            std::lock_guard lock(_SysMutex());
            rig_.utility.SetTestMode("OFF");
            rig_.state.RequestRedraw();
        }
    });
    for (int i = 0; i < kRounds; ++i)
        rig_.Pass();
    remote.join();
    // The passes may finish before the other thread's last posts. After the join nothing more is
    // added, so this loop empties the ring and ends.
    while (rig_.panel.HasKeyEvent())
        rig_.Pass();
    // The results of the posts are ignored, so the test asks only that a CH2 key got through, not
    // how many did.
    EXPECT_TRUE(Logged("CH2.OnMessage"));
}

}  // namespace
