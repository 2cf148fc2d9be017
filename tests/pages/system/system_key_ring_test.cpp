// The SYSTEM page's ring of deferred knob changes: merging and dropping on post, a pass over
// the queued events, and the measurement refresh after a scale change.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "system_page_fixture.h"

namespace {

namespace sf = state_field;

// Drives the ring from both ends: posts put events in, and a pass takes them out and applies them
// to the vertical, run-status and measurement state. Offset-DAC events serve as filler, since they
// never merge and so need a slot each. Every post and every pass takes the system mutex on its
// own, so a pass can fall between two posts.
constexpr int16_t kVoltsLeft = 67;
constexpr int16_t kPositionLeft = 70;
constexpr int16_t kPositionRight = 71;
constexpr int16_t kPreTrigLeft = 73;
constexpr int16_t kPreTrigRight = 74;
constexpr int16_t kTimebaseLeft = 76;
constexpr int16_t kTrigLevelLeft = 80;
constexpr int16_t kOffsetDac = 177;
constexpr int kRingSlots = 20;

class SystemKeyRingTest : public SystemPageTest {
protected:
    void Post(const QueuedEvent& e)
    {
        Locked([&] { rig_.system.PostSystemKeyEvent(e.code, e.source, e.step, e.status); });
    }
    void PostAll(const std::vector<QueuedEvent>& events)
    {
        for (const QueuedEvent& e : events)
            Post(e);
    }
    int32_t RunPass()
    {
        return Locked([&] { return rig_.system.RunSystemKeyEvents(); });
    }
};

// For the volts knob the code alone makes a duplicate: the second post differs in source, step and
// status and is still dropped. A merge adds the steps and keeps the status already waiting, so
// position left -1 with status 0 followed by -2 with status 3 gives -3 with status 0.
TEST_F(SystemKeyRingTest, PostingMergesPositionStepsAndDropsOtherDuplicates)
{
    struct Case {
        std::string name;
        std::vector<QueuedEvent> posted;
        std::vector<QueuedEvent> queued;
    };
    const std::vector<Case> cases{
        {"position steps 1 then 2 make one step of 3",
         {{kPositionRight, 0, 1, 0}, {kPositionRight, 0, 2, 0}},
         {{kPositionRight, 0, 3, 0}}},
        {"both position knobs merge per code",
         {{kPositionLeft, 1, -1, 0}, {kPreTrigLeft, 0, -4, 0}, {kPositionLeft, 1, -2, 3}, {kPreTrigRight, 0, 2, 0},
          {kPreTrigLeft, 0, -1, 9}},
         {{kPositionLeft, 1, -3, 0}, {kPreTrigLeft, 0, -5, 0}, {kPreTrigRight, 0, 2, 0}}},
        {"a second volts step is dropped, not merged",
         {{kVoltsLeft, 0, 1, 0}, {kVoltsLeft, 1, -1, 3}},
         {{kVoltsLeft, 0, 1, 0}}},
        {"a second trigger-level event is dropped",
         {{kTrigLevelLeft, 0, 0, 0}, {kTrigLevelLeft, 0, 0, 0}},
         {{kTrigLevelLeft, 0, 0, 0}}},
        {"offset-DAC events never match",
         {{kOffsetDac, 0, 5, 0}, {kOffsetDac, 0, 5, 0}, {kOffsetDac, 1, -7, 0}},
         {{kOffsetDac, 0, 5, 0}, {kOffsetDac, 0, 5, 0}, {kOffsetDac, 1, -7, 0}}},
    };
    for (const Case& c : cases) {
        Locked([&] { rig_.system.InitSystemKeyEvents(); });
        PostAll(c.posted);
        EXPECT_EQ(Queued(), c.queued) << c.name;
        EXPECT_EQ(rig_.system.QueuedEvents(), static_cast<int32_t>(c.queued.size())) << c.name;
    }
}

TEST_F(SystemKeyRingTest, AFullRingDropsTheTwentyFirstEvent)
{
    // Runs from 0 to 20 inclusive, 21 posts for 20 slots. The step doubles as a serial number, so
    // a step of 20 in the ring would mean the last post had been stored.
    for (int i = 0; i <= kRingSlots; ++i)
        Post({kOffsetDac, 0, static_cast<int16_t>(i), 0});
    EXPECT_EQ(rig_.system.QueuedEvents(), kRingSlots);
    for (const SystemKeyEvent& e : rig_.system.Ring())
        EXPECT_NE(e.step, kRingSlots) << "the twenty-first event took a slot";
}

TEST_F(SystemKeyRingTest, ADuplicateIsFoundAmongTheQueuedEventsAfterTheWriteSlotWrapped)
{
    // Move both ends of the ring to its last slot, so the next two posts straddle the wrap.
    for (int i = 0; i < kRingSlots - 1; ++i)
        Post({kOffsetDac, 0, 0, 0});
    // The pass brings the read end up to the write end after 19 posts. The next post fills slot 19
    // and the write end returns to slot 0, so a duplicate search that simply counted from slot 0
    // up to the write end would miss the waiting event.
    RunPass();
    ASSERT_EQ(rig_.system.QueuedEvents(), 0);

    PostAll({{kPositionRight, 0, 1, 0}, {kPositionRight, 0, 2, 0}});
    EXPECT_EQ(Queued(), (std::vector<QueuedEvent>{{kPositionRight, 0, 3, 0}}));
    EXPECT_EQ(rig_.system.QueuedEvents(), 1);
}

TEST_F(SystemKeyRingTest, APassAppliesTheQueueAndAsksForARedrawUnlessItEndedOnAnOffsetDacEvent)
{
    struct Case {
        std::string name;
        std::vector<QueuedEvent> posted;
        int32_t result;
        bool redraw;
        int positionMoved;  // CH1's
    };
    // A result of -1 stands for an empty ring and also for a pass that ended on an offset-DAC
    // event. In the second case the earlier events are still applied, as the move of 3 in the last
    // row shows.
    const std::vector<Case> cases{
        {"empty ring", {}, -1, false, 0},
        {"one position step", {{kPositionRight, 0, 4, 0}}, 0, true, 4},
        {"offset DAC first", {{kOffsetDac, 0, 0, 0}, {kPositionLeft, 0, -2, 0}}, 1, true, -2},
        {"ends on the offset DAC", {{kPositionRight, 0, 3, 0}, {kOffsetDac, 0, 0, 0}}, -1, false, 3},
    };
    for (const Case& c : cases) {
        Locked([&] {
            rig_.system.InitSystemKeyEvents();
            // The third row expects a redraw request and the fourth expects none, so a leftover
            // request would spoil the check.
            rig_.state.ClearRedrawRequest();
        });
        const int before = rig_.vertical.GetChPos(0);
        PostAll(c.posted);
        EXPECT_EQ(RunPass(), c.result) << c.name;
        EXPECT_EQ(rig_.state.IsRedrawRequested() != 0, c.redraw) << c.name;
        EXPECT_EQ(rig_.vertical.GetChPos(0) - before, c.positionMoved) << c.name;
        EXPECT_EQ(rig_.system.QueuedEvents(), 0) << c.name;
        EXPECT_TRUE(Queued().empty()) << c.name;
    }
}

TEST_F(SystemKeyRingTest, AnAppliedEventSetsItsRunStatus)
{
    struct Case {
        int16_t status;
        int16_t sweep;
        QueuedEvent event;
        int16_t statusAfter;
    };
    // In the first row the event's status 8 replaces the run status 1. Two rows depart from that:
    // a volts event carrying 0 under sweep 1 ends in 3, and an offset-DAC event carrying 8 leaves
    // the 2 it found.
    for (const Case c : {Case{1, 0, {kPreTrigLeft, 0, -1, 8}, 8}, Case{3, 0, {kTrigLevelLeft, 0, 0, 3}, 3},
                         Case{1, 0, {kVoltsLeft, 0, 1, 0}, 0}, Case{1, 1, {kVoltsLeft, 0, -1, 0}, 3},
                         Case{2, 0, {kOffsetDac, 0, 0, 8}, 2}}) {
        Locked([&] {
            rig_.state.SetRunStatus(0, c.status);
            Store(std::span<uint8_t>(rig_.info->bytes), sf::kTrigSweep, c.sweep);
        });
        Post(c.event);
        RunPass();
        EXPECT_EQ(rig_.state.GetRunStatus(0), c.statusAfter) << c.event.code << " status " << c.event.status;
    }
}

// With sweep 0 a scale change sends the measurement page one event and empties the fetch mask. A
// fresh frame is awaited only when the mask names a channel that is on: 0x3 includes CH1's bit,
// 0x2 does not.
TEST_F(SystemKeyRingTest, AScaleChangeRefreshesTheMeasurementsOnlyOutsideNormalAndSingleSweep)
{
    struct Case {
        int16_t code;
        int16_t sweep;
        uint32_t fetchMask;
        bool refreshed;
        bool awaitsFreshFrame;
    };
    // CH1 alone is on: a fetch pending for CH2 needs no fresh frame.
    for (const Case c : {Case{kTimebaseLeft, 0, 0x3, true, true}, Case{kVoltsLeft, 0, 0x1, true, true},
                         Case{kVoltsLeft, 0, 0x2, true, false}, Case{kTimebaseLeft, 1, 0x3, false, false},
                         Case{kVoltsLeft, 2, 0x3, false, false}, Case{kPositionLeft, 0, 0x3, false, false}}) {
        EventRecordingPage measure;
        Record(task_id::kMeasure, measure);
        Locked([&] {
            Store(std::span<uint8_t>(rig_.info->bytes), sf::kTrigSweep, c.sweep);
            rig_.core.SetQueryFetchMask(c.fetchMask);
            rig_.state.SetAwaitFreshFrame(0);
            rig_.state.SetRunStatus(0, run_status::kReady);
        });
        Post({c.code, 0, c.code == kTimebaseLeft ? int16_t{0} : int16_t{1}, 3});
        RunPass();
        const std::string name = std::to_string(c.code) + " sweep " + std::to_string(c.sweep);
        EXPECT_EQ(rig_.state.GetAwaitFreshFrame(), c.awaitsFreshFrame ? 1 : 0) << name;
        EXPECT_EQ(rig_.core.GetQueryFetchMask(), c.refreshed ? 0u : c.fetchMask) << name;
        const std::vector<RecordedEvent> expected =
            c.refreshed ? std::vector<RecordedEvent>{{4, 0, 0}} : std::vector<RecordedEvent>{};
        EXPECT_EQ(measure.events, expected) << name;
    }
}

TEST_F(SystemKeyRingTest, AnotherThreadPostsUnderTheSystemMutexWhileThePassesDrainTheRing)
{
    constexpr int kRounds = 200;
    // What the SCPI worker and the temperature thread do: post while holding _SysMutex.
    std::thread poster([this] {
        for (int i = 0; i < kRounds; ++i) {
            // Half of the 200 posts are offset-DAC events needing a slot each, so the 20 slots can
            // fill and drop posts when the passes lag. The final position therefore depends on
            // timing, while the empty ring at the end does not.
            const int16_t code = i % 2 == 0 ? kPositionRight : kOffsetDac;
            Post({code, 0, static_cast<int16_t>(i % 2 == 0 ? 1 : 0), 0});
        }
    });
    for (int i = 0; i < kRounds; ++i)
        RunPass();
    // The join must come before the last pass; a post landing after that pass would leave the
    // count above 0.
    poster.join();
    RunPass();
    EXPECT_EQ(rig_.system.QueuedEvents(), 0);
}

}  // namespace
