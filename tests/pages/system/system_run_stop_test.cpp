// RUN/STOP on the whole instrument: the start with its single-sweep hand-off to the trigger
// page, and the stop that holds the frame, empties the ring and keeps a slow sweep's place.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "platform/fpga_registers.h"
#include "system_page_fixture.h"

namespace {

namespace sf = state_field;

// RunStop receives this code for the key itself. The cases below pass 0 instead to stand for a
// start made by a set-up load, and only the key's code reaches the trigger page.
constexpr int32_t kRunStopKey = 91;
constexpr int16_t kSingleStopPrompt = 61;

class RunStopTest : public SystemPageTest {
protected:
    // RunStop toggles, so the status is checked first: called on a stopped instrument it would
    // start it. A failing ASSERT leaves this helper only, and the calling test carries on.
    void Stop()
    {
        ASSERT_NE(rig_.state.GetRunStatus(0), run_status::kStop);
        Locked([&] { rig_.system.RunStop(kRunStopKey, 0); });
        ASSERT_EQ(rig_.state.GetRunStatus(0), run_status::kStop);
    }
    // Moves the clock on, so that what follows is told apart in the write log.
    int64_t Mark()
    {
        // After the sleep the returned time is later than the stamp of every earlier write, so the
        // `>=` in WrittenSince cannot match an old one.
        rig_.clock.SleepFor(1);
        return rig_.clock.NowMs();
    }
    bool WrittenSince(int64_t sinceMs, uint16_t reg, uint16_t value)
    {
        const std::vector<FpgaWrite> writes = rig_.board.SimFpga().Writes();
        return std::ranges::any_of(
            writes, [&](const FpgaWrite& w) { return w.ms >= sinceMs && w.reg == reg && w.value == value; });
    }
    // The first register holds the low half and the second the high half: 0x0002 and 0x0001 make
    // 0x00010002.
    uint32_t RollIndexRegisters()
    {
        VirtualFpga& fpga = rig_.board.SimFpga();
        return fpga.ReadRegister(fpga_reg::kRollHandedCh1) | static_cast<uint32_t>(fpga.ReadRegister(fpga_reg::kRollHandedCh2)) << 16;
    }
};

struct StartCase {
    std::string name;
    int16_t sweep;
    int32_t code;
    bool toldTriggerPage;
};

TEST_F(RunStopTest, AStartWithSingleSweepByTheKeyResetsTheTriggerPagesSingleItemAndClearsThePrompt)
{
    const std::vector<StartCase> cases = {
        {"single sweep by the key", 2, kRunStopKey, true},
        {"single sweep by a set-up load", 2, 0, false},
        {"auto sweep by the key", 0, kRunStopKey, false},
    };
    // The recorder stays registered for all cases, so its list is cleared after each Stop and
    // holds just what the start sends.
    EventRecordingPage triggerPage;
    Record(task_id::kTrigger, triggerPage);
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stop();
        triggerPage.events.clear();
        // Sweep, prompt and raster are set under the same lock as the start, so no other holder of
        // the mutex can change them in between. The 0x11 fill makes an untouched raster differ
        // from a cleared one.
        Locked([&] {
            Store(rig_.info->bytes, sf::kTrigSweep, c.sweep);
            rig_.prompts.Show(kSingleStopPrompt);
            DisplayRaster.fill(0x11);
            rig_.system.RunStop(c.code, 0);
        });
        EXPECT_EQ(rig_.state.GetRunStatus(0), run_status::kAuto);
        EXPECT_EQ(rig_.state.GetRunStatus(1), run_status::kAuto);
        const bool rasterCleared = std::ranges::all_of(DisplayRaster, [](uint8_t b) { return b == 0; });
        // Clearing the raster depends on single sweep alone. The set-up load clears it too,
        // although it neither tells the trigger page nor takes the prompt away.
        EXPECT_EQ(rasterCleared, c.sweep == 2);
        if (c.toldTriggerPage) {
            EXPECT_EQ(triggerPage.events, (std::vector<RecordedEvent>{{3, 2, 0}}));
            EXPECT_EQ(rig_.prompts.GetId(), -1);
        } else {
            EXPECT_TRUE(triggerPage.events.empty());
            EXPECT_EQ(rig_.prompts.GetId(), kSingleStopPrompt);
        }
    }
}

TEST_F(RunStopTest, AStopHoldsTheFrameTellsTheUtilityPageAndEmptiesTheRing)
{
    EventRecordingPage utilityPage;
    Record(task_id::kUtility, utilityPage);
    Locked([&] {
        rig_.system.PostSystemKeyEvent(71, 0, 2, 0);
        rig_.system.PostSystemKeyEvent(80, 0, 0, 0);
    });
    // Both events must still be waiting here, or the empty ring after the stop would prove
    // nothing.
    ASSERT_EQ(rig_.system.QueuedEvents(), 2);
    const int64_t since = Mark();

    Stop();
    EXPECT_TRUE(WrittenSince(since, fpga_reg::kHold, 1));
    EXPECT_EQ(rig_.state.GetRunStatus(1), run_status::kStop);
    EXPECT_EQ(utilityPage.events, (std::vector<RecordedEvent>{{3, 6, 0}}));
    EXPECT_EQ(rig_.system.QueuedEvents(), 0);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(rig_.prompts.GetId(), -1) << "the single-sweep prompt needs single sweep";
    // With the ring emptied there is no event left to run, and the call answers -1.
    EXPECT_EQ(Locked([&] { return rig_.system.RunSystemKeyEvents(); }), -1);
}

TEST_F(RunStopTest, AStopAtTheEndOfASingleSweepSaysSo)
{
    // The sweep mode is the one difference from the test above, where the same stop leaves no
    // prompt.
    Locked([&] { Store(rig_.info->bytes, sf::kTrigSweep, int16_t{2}); });
    Stop();
    EXPECT_EQ(rig_.prompts.GetId(), kSingleStopPrompt);
}

struct RollCase {
    std::string name;
    int16_t waveType;
    uint8_t roll;
    bool latched;
};

// The slow sweep is wave type 3. Its stop keeps the old index as the stop index and takes over the
// FPGA's value, unless roll mode is on.
TEST_F(RunStopTest, AStopOfASlowSweepLatchesTheRollIndexTheFpgaReports)
{
    const std::vector<RollCase> cases = {
        {"slow sweep", 3, 0, true},
        {"slow sweep in roll mode", 3, 1, false},
        {"frames", 1, 0, false},
    };
    constexpr uint32_t kIndexBefore = 1234;
    for (const RollCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case finds the instrument running. Later ones find it stopped by the case
        // before and must start it again, since Stop insists on a running instrument.
        if (rig_.state.GetRunStatus(0) == run_status::kStop)
            Locked([&] { rig_.system.RunStop(kRunStopKey, 0); });
        // Every stop puts the wave type back to 1, so each case stores its own after the start.
        // The index is set to 1234 again so that a change can be seen.
        Locked([&] {
            rig_.core.SetRollIndex(kIndexBefore);
            rig_.core.LatchRollIndex();
            Store(rig_.info->bytes, sf::kWaveType, c.waveType);
            rig_.state.SetRollMode(c.roll);
        });
        // Read before the stop, so the expected index is what the registers held when the stop
        // took it.
        const uint32_t reported = RollIndexRegisters();
        Stop();
        EXPECT_EQ(rig_.state.GetWaveType(), 1);
        if (c.latched) {
            EXPECT_EQ(rig_.core.GetRollStopIndex(), kIndexBefore);
            EXPECT_EQ(rig_.core.GetRollIndex(), reported);
        } else {
            EXPECT_EQ(rig_.core.GetRollIndex(), kIndexBefore);
        }
    }
}

}  // namespace
