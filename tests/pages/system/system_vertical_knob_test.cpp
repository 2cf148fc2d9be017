// The volts and position knobs: applied at once or deferred to the ring, by source, run
// status, time base, sweep and MultiScope; the position push with the trigger level following.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "system_page_fixture.h"

namespace {

namespace sf = state_field;

// These codes are passed to VerticalKnob and come back as the first number of a queued event.
// Direction differs by knob: volts left raises the scale index, 12 to 13, while position left
// lowers the position, 140 to 138 for two steps.
constexpr int32_t kVoltsLeft = 67;
constexpr int32_t kVoltsRight = 68;
constexpr int32_t kPositionLeft = 70;
constexpr int32_t kPositionRight = 71;
constexpr int32_t kPositionPush = 72;
constexpr int16_t kTimebaseLeft = 76;
constexpr int kStartScale = 12;
// Deliberately off the centre of 127, so that a position push has a visible effect: a move of -13.
constexpr int kStartPosition = 140;

// The rows fill this by position, so the order of the members matters. {0, 12, 0, false, true}
// means status 0, time base index 12, sweep 0, no MultiScope and independent roll.
struct Setting {
    int16_t status;
    int timebase;
    int16_t sweep = 0;
    bool multiScope = false;
    bool rollIndependent = false;
    int source = 0;  // the selected channel
};

// In the queued events the second number is the channel, 1 in the CH2 rows. The third holds steps
// still to be applied: a deferred left turn of 5 gives -5, while a change already made leaves 0
// there.
struct KnobCase {
    std::string name;
    Setting setting;
    int32_t code;
    int32_t count;
    int scaleAfter;     // the selected channel's volts/div index
    int positionAfter;  // and its position
    // Not always the starting status: the waiting row begins at 8 and ends at 3.
    int16_t statusAfter;
    std::vector<QueuedEvent> queued;
};

class VerticalKnobTest : public SystemPageTest {
protected:
    // Puts the instrument at a known start for one row. MultiScope is only ever switched on here,
    // so a caller that runs several rows must switch it off first. The sweep and roll flags are
    // written in both states and need no such reset.
    void Apply(const Setting& s)
    {
        Locked([&] {
            // Switching a channel on selects it.
            rig_.vertical.SetChOnOff(s.source, 1);
            rig_.vertical.SetChScaleIndex(s.source, kStartScale);
            rig_.vertical.SetChPos(s.source, kStartPosition);
            if (s.multiScope)
                rig_.state.SetMultiScopeOn();
            // Both acquisitions get the same status, so a row does not depend on what an earlier
            // one left in the second.
            rig_.state.SetRunStatus(0, s.status);
            rig_.state.SetRunStatus(1, s.status);
            rig_.horizontal.SetTimebaseIndex(0, s.timebase);
            // Sweep and independent mode are stored straight into the record's bytes, while roll
            // mode goes through its setter. The last two always follow the same flag.
            Store(rig_.info->bytes, sf::kTrigSweep, s.sweep);
            Store(rig_.info->bytes, sf::kIndependentMode, static_cast<int16_t>(s.rollIndependent ? 1 : 0));
            rig_.state.SetRollMode(s.rollIndependent ? 1 : 0);
        });
    }
};

TEST_F(VerticalKnobTest, EachKnobStepIsAppliedAtOnceOrDeferredAfterTheDecisionTable)
{
    // For a running acquisition the time base decides. At index 22 a turn is deferred and the
    // setting stays put; at 23 it is applied at once and an event is still queued. At 26 the sweep
    // matters too: a position turn with auto sweep queues nothing, with normal sweep it queues a
    // restart.
    const std::vector<KnobCase> cases = {
        // Volts knob: one scale step whatever the count.
        {"volts stopped", {4, 12}, kVoltsLeft, 3, 13, kStartPosition, 4, {}},
        {"volts scanning", {5, 12}, kVoltsRight, 1, 11, kStartPosition, 5, {}},
        {"volts roll with independent time bases", {0, 12, 0, false, true}, kVoltsLeft, 1, 13, kStartPosition, 0, {}},
        {"volts ready", {3, 12}, kVoltsLeft, 1, 13, kStartPosition, 3, {{67, 0, 0, 0}, {kTimebaseLeft, 0, 0, 3}}},
        {"volts running fast", {0, 22}, kVoltsLeft, 1, 12, kStartPosition, 0, {{67, 0, 1, 0}}},
        {"volts running fast, no count", {0, 12}, kVoltsRight, 0, 12, kStartPosition, 0, {{68, 0, 0, 0}}},
        {"volts running slow", {0, 23, 1}, kVoltsRight, 1, 11, kStartPosition, 0, {{68, 0, 0, 0}}},
        {"CH2 volts running fast", {0, 12, 0, false, false, 1}, kVoltsLeft, 1, 12, kStartPosition, 0,
         {{67, 1, 1, 0}}},
        // Position knob.
        {"position MultiScope", {0, 12, 0, true}, kPositionRight, 3, 12, kStartPosition + 3, 0, {}},
        {"position stopped", {4, 12}, kPositionLeft, 2, 12, kStartPosition - 2, 4, {}},
        {"position rolling with auto sweep", {0, 26, 0}, kPositionRight, 4, 12, kStartPosition + 4, 0, {}},
        // The position routine itself re-arms a running acquisition it had to reset.
        {"position slow with normal sweep", {0, 26, 1}, kPositionRight, 4, 12, kStartPosition + 4, 0, {{71, 0, 0, 0}}},
        {"position at index 23", {0, 23, 0}, kPositionLeft, 1, 12, kStartPosition - 1, 0, {{70, 0, 0, 0}}},
        {"position ready fast", {3, 12}, kPositionRight, 2, 12, kStartPosition + 2, 3,
         {{71, 0, 0, 3}, {kTimebaseLeft, 0, 0, 3}}},
        {"position waiting fast", {8, 12}, kPositionLeft, 2, 12, kStartPosition - 2, 3,
         {{70, 0, 0, 3}, {kTimebaseLeft, 0, 0, 3}}},
        {"position running fast", {0, 22}, kPositionLeft, 5, 12, kStartPosition, 0, {{70, 0, -5, 0}}},
        {"CH2 position ready fast", {3, 12, 0, false, false, 1}, kPositionRight, 2, 12, kStartPosition + 2, 3,
         {{71, 1, 0, 3}, {kTimebaseLeft, 1, 0, 3}}},
        // Position push: back to the centre.
        {"push stopped", {4, 12}, kPositionPush, 1, 12, 127, 4, {}},
        {"push ready", {3, 12}, kPositionPush, 1, 12, 127, 3, {{72, 0, 0, 3}, {kTimebaseLeft, 0, 0, 3}}},
        {"push running", {0, 12}, kPositionPush, 1, 12, 127, 0, {{72, 0, 0, 0}}},
    };
    for (const KnobCase& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentRig& rig = rig_;
        Locked([&] {
            // Each row must see only its own events, so the ring is reset before the knob turns;
            // MultiScope is cleared because Apply cannot do it.
            rig.system.InitSystemKeyEvents();
            rig.state.SetMultiScopeOff();
        });
        Apply(c.setting);
        Locked([&] { rig.system.VerticalKnob(c.code, c.count); });
        EXPECT_EQ(rig.vertical.GetChScaleIndex(c.setting.source), c.scaleAfter);
        EXPECT_EQ(rig.vertical.GetChPos(c.setting.source), c.positionAfter);
        EXPECT_EQ(rig.state.GetRunStatus(0), c.statusAfter);
        EXPECT_EQ(Queued(), c.queued);
    }
}

TEST_F(VerticalKnobTest, DeferredPositionStepsAddUpWhileASecondVoltsStepIsDropped)
{
    // Running at a fast time base, so all four turns below go to the ring instead of being
    // applied.
    Apply({0, 12});
    Locked([&] {
        rig_.system.InitSystemKeyEvents();
        rig_.system.VerticalKnob(kPositionRight, 1);
        rig_.system.VerticalKnob(kPositionRight, 2);
        rig_.system.VerticalKnob(kVoltsLeft, 1);
        rig_.system.VerticalKnob(kVoltsLeft, 1);
    });
    // Position turns of 1 and 2 merge into one event of 3, but the second volts turn leaves the
    // count at 1. The events keep the order in which their knobs were first turned.
    EXPECT_EQ(Queued(), (std::vector<QueuedEvent>{{71, 0, 3, 0}, {67, 0, 1, 0}}));

    // A single call works off both events: the position goes from 140 to 143 and the scale index
    // from 12 to 13, one step for two turns.
    ASSERT_GE(Locked([&] { return rig_.system.RunSystemKeyEvents(); }), 0);
    EXPECT_EQ(rig_.vertical.GetChPos(0), kStartPosition + 3);
    EXPECT_EQ(rig_.vertical.GetChScaleIndex(0), kStartScale + 1);
}

struct FollowCase {
    std::string name;
    int trigSource;
    int16_t coupling;
    int16_t trigType;
    int levelMove;
};

// The level follows only when CH1 is the source and DC coupled: the trace moves from 140 to 127,
// so the level goes from 20 to 7. With AC coupling or LF reject, or with CH2 as the source, it
// stays at 20.
TEST_F(VerticalKnobTest, ThePushMovesTheTriggerLevelWithTheTraceOfTheChannelThatFeedsIt)
{
    const std::vector<FollowCase> cases = {
        {"CH1 triggers, DC", 0, 0, 0, 127 - kStartPosition},
        {"CH1 triggers, AC", 0, 1, 0, 0},
        {"CH1 triggers, LF reject", 0, 3, 0, 0},
        {"CH2 triggers", 1, 0, 0, 0},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        InstrumentRig& rig = rig_;
        // Stopped, so the push takes effect at once and the results can be read without running
        // the ring. It also puts the position back to 140, which the previous row had centred.
        Apply({4, 12});
        Locked([&] {
            rig.trigger.SetSource(c.trigSource);
            Store(rig.info->bytes, sf::kTrigCoupling, c.coupling);
            Store(rig.info->bytes, sf::kTrigType, c.trigType);
            rig.trigger.SetLevel(0, rig.trigger.GetActiveLevelIndex(), 20);
        });
        Locked([&] { rig.system.VerticalKnob(kPositionPush, 1); });
        EXPECT_EQ(rig.vertical.GetChPos(0), 127);
        // The level read is CH1's even in the row where CH2 triggers, because the question is
        // whether moving CH1's trace disturbed it.
        EXPECT_EQ(rig.trigger.GetLevelCode(0, rig.trigger.GetActiveLevelIndex()), 20 + c.levelMove);
        EXPECT_EQ(rig.trigger.GetSource(), c.trigSource) << "the trigger source is given back";
    }
}

}  // namespace
