// The Horizontal page's handlers: refusals, MultiScope, the split screen, the holdoff and the
// guidance key generator, on a started instrument with a manual clock.

#include <gtest/gtest.h>

#include <bit>
#include <deque>
#include <functional>
#include <vector>

#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/placeholder_page.h"
#include "pages/horizontal/hori_acquire_fixture.h"

namespace {

namespace item = hori_item;
namespace act = hori_activity;

// The fields are the key code, the number of steps and the flags. Zero flags mean the key did not
// come from the knob.
constexpr KeyArg kApply{menu_key::kApply, 1, 0};
constexpr KeyArg kSelect{menu_key::kSelect, 1, 0};

// Soft key of an item on its menu page.
KeyArg SoftKey(int32_t itemId)
{
    // The remainder is the item's place on its menu page, and the soft key codes follow each
    // other. An item whose id leaves remainder 1 gets the second soft key.
    return {static_cast<uint16_t>(menu_key::kSoftKey1 + itemId % kItemsPerMenuPage), 1, 0};
}

// Stands in for the SYSTEM page: keeps the key and step events it is sent and answers each
// step with the next scripted result of the window keeper (0 once the script is used up).
class ScriptedSystemPage final : public PlaceholderPage {
public:
    // The event is both question and answer: the step is recorded first, because its key and count
    // are then overwritten with the result.
    void HandleEvent(TaskEvent* ev, uint32_t) override
    {
        if (ev->kind == 1) {
            runStops.push_back(ev->eventCode);
            return;
        }
        steps.push_back({ev->eventCode, ev->eventValue});
        ev->eventValue = results.empty() ? 0 : results.front();
        ev->eventCode = 0;
        // Calling pop_front on an empty deque is undefined, so an exhausted script is left alone
        // and goes on answering 0.
        if (!results.empty())
            results.pop_front();
    }

    struct Step {
        uint16_t key;
        uint64_t count;
        // Lets EXPECT_EQ compare whole vectors of steps.
        friend bool operator==(const Step&, const Step&) = default;
    };
    // In the scripts below, 0 lets the run go on, 2 ends a one-way run, and either 2 or 3 turns a
    // run that goes both ways.
    std::deque<uint64_t> results;
    std::vector<Step> steps;
    std::vector<uint16_t> runStops;
};

class HoriPageTest : public HoriAcquireTest {
protected:
    // Two presses of the item's soft key on its menu page: the first opens its list, the second
    // steps it.
    void PressTwice(int32_t itemId, void (TaskForHori::*handler)(KeyArg))
    {
        // With a list still open the first press would already step it, and with another menu page
        // shown the soft key would belong to a different item.
        Locked([&] {
            hori_.Menu().ClosePopup();
            hori_.Menu().SetPage(itemId);
            (hori_.*handler)(SoftKey(itemId));
            (hori_.*handler)(SoftKey(itemId));
        });
    }
    // Removes whatever the previous case set, so that one single reason for refusal is present
    // when the handler runs.
    void ResetState()
    {
        Locked([&] {
            rig_.state.SetRunStatus(0, run_status::kArmed);
            rig_.state.SetMultiScopeOff();
            rig_.state.ClearFuncActive(~uint64_t{0});
            rig_.prompts.Clear();
            hori_.Menu().SetItemValue(item::kTimeBase, 0);
            hori_.Menu().SetItemValue(item::kType, 0);
        });
    }
};

// After two presses an accepted zoom would have stepped the type item away from 0, so the prompt
// alone is not enough: the item and the zoom flag must be untouched as well.
TEST_F(HoriPageTest, TimeBaseModeAndZoomRefuseInTheirOrder)
{
    struct Case {
        const char* name;
        std::function<void(TaskForHori&, SysRunState&)> setUp;
        int32_t itemId;
        void (TaskForHori::*handler)(KeyArg);
        int16_t prompt;
    };
    const auto multiScope = [](TaskForHori&, SysRunState& s) { s.SetMultiScopeOn(); };
    const auto passFail = [](TaskForHori&, SysRunState& s) { s.SetFuncActive(function_flag::kPassFail); };
    const auto stopped = [](TaskForHori&, SysRunState& s) { s.SetRunStatus(0, run_status::kStop); };
    // MultiScope and pass/fail give the same prompts, 87 and 88, for both handlers. The other
    // prompts belong to one of them.
    const Case cases[] = {
        {"YT/XY multiscope", multiScope, item::kTimeBase, &TaskForHori::OnTimeBaseMode, 87},
        {"YT/XY pass/fail", passFail, item::kTimeBase, &TaskForHori::OnTimeBaseMode, 88},
        {"YT/XY stopped", stopped, item::kTimeBase, &TaskForHori::OnTimeBaseMode, 48},
        {"zoom scan", [](TaskForHori&, SysRunState& s) { s.SetRunStatus(0, run_status::kScan); }, item::kType,
         &TaskForHori::OnZoom, 85},
        {"zoom recording", [](TaskForHori&, SysRunState& s) { s.SetFuncActive(function_flag::kRecording); },
         item::kType, &TaskForHori::OnZoom, 23},
        {"zoom pass/fail", passFail, item::kType, &TaskForHori::OnZoom, 88},
        {"zoom XY", [](TaskForHori& h, SysRunState&) { h.Menu().SetItemValue(item::kTimeBase, 1); }, item::kType,
         &TaskForHori::OnZoom, 18},
        {"zoom multiscope", multiScope, item::kType, &TaskForHori::OnZoom, 87},
    };
    for (const Case& c : cases) {
        ResetState();
        Locked([&] { c.setUp(hori_, rig_.state); });
        PressTwice(c.itemId, c.handler);
        EXPECT_EQ(Prompt(), c.prompt) << c.name;
        EXPECT_EQ(Value(hori_, item::kType), 0u) << c.name;
        EXPECT_EQ(rig_.state.GetFuncActive() & function_flag::kZoomWindow, 0u) << c.name;
    }
}

TEST_F(HoriPageTest, MultiScopeFromTheRollRangeLeavesBothAcquisitionsAt1us)
{
    // Step 27 is 0.1 s per division and step 12 is 1 us, as the scale test of the SCPI readers has
    // it.
    Locked([&] {
        rig_.horizontal.SetTimebaseIndex(0, 27);
        rig_.horizontal.SetAcqTimebaseIndex(0, 27);
    });
    PressTwice(item::kMultiScope, &TaskForHori::OnMultiScope);
    EXPECT_EQ(rig_.state.IsMultiScope(), 1);
    EXPECT_EQ(rig_.horizontal.GetTimebaseIndex(0), 12);
    EXPECT_EQ(rig_.horizontal.GetTimebaseIndex(1), 12);

    // Switching MultiScope off does not bring step 27 back: both acquisitions stay at 12, and both
    // channels have the full window of 400 around 233.
    PressTwice(item::kMultiScope, &TaskForHori::OnMultiScope);
    EXPECT_EQ(rig_.state.IsMultiScope(), 0);
    EXPECT_EQ(rig_.horizontal.GetTimebaseIndex(0), 12);
    EXPECT_EQ(rig_.horizontal.GetTimebaseIndex(1), 12);
    for (const int ch : {0, 1}) {
        int16_t centre = 0;
        int16_t height = 0;
        rig_.state.GetSourceWindow(ch, &centre, &height);
        EXPECT_EQ(centre, 233) << ch;
        EXPECT_EQ(height, 400) << ch;
    }
}

TEST_F(HoriPageTest, SplitActsOnlyUnderMultiScope)
{
    SetValue(hori_, item::kSplit, 1);
    // The count of register writes is taken after the item is set, so any write seen later comes
    // from OnSplit itself.
    const size_t writes = rig_.WriteCount();
    Locked([&] { hori_.OnSplit(kApply); });
    EXPECT_EQ(rig_.WriteCount(), writes);

    PressTwice(item::kMultiScope, &TaskForHori::OnMultiScope);
    SetValue(hori_, item::kSplit, 1);
    Locked([&] { hori_.OnSplit(kApply); });
    int16_t centre = 0;
    int16_t height = 0;
    rig_.state.GetSourceWindow(1, &centre, &height);
    // Centre 333 with height 200 spans 233 to 433, one half of the full window, which spans 33 to
    // 433.
    EXPECT_EQ(centre, 333);
    EXPECT_EQ(height, 200);
}

TEST_F(HoriPageTest, HoldoffClampsAndSwapsItsFormatInFineSteps)
{
    // The event value is left at zero, so this asks for a holdoff of 0 s and gets 100 ns.
    TaskEvent zero{};
    zero.kind = 3;
    zero.eventCode = item::kHoldoff;
    Locked([&] { hori_.HandleEvent(&zero, 0); });
    EXPECT_EQ(hori_.HoldoffSeconds(), 1e-7);
    // 50 ns is below the shortest holdoff and becomes 80 ns. The unreadable text that follows must
    // leave that value as it is.
    Command(TaskForHori::ScpiTable(), "TIMebase:HOLDoff", "50ns");
    EXPECT_EQ(hori_.HoldoffSeconds(), 8e-8);
    Command(TaskForHori::ScpiTable(), "TIMebase:HOLDoff", "abc");
    EXPECT_EQ(hori_.HoldoffSeconds(), 8e-8);

    // Just one of these two flags is set at a time: fine steps use the step record, and normal
    // steps use the time format. Masking with both shows that one was cleared when the other was
    // set.
    constexpr uint64_t kTimeFormat = 0x20000;
    constexpr uint64_t kStepRecord = uint64_t{1} << 36;
    Locked([&] { hori_.OnHoldoff(kSelect); });
    EXPECT_NE(hori_.Activity() & act::kFineStep, 0u);
    EXPECT_EQ(hori_.Menu().GetItemFlags(item::kHoldoff) & (kTimeFormat | kStepRecord), kStepRecord);
    Locked([&] { hori_.OnHoldoff(kSelect); });
    EXPECT_EQ(hori_.Activity() & act::kFineStep, 0u);
    EXPECT_EQ(hori_.Menu().GetItemFlags(item::kHoldoff) & (kTimeFormat | kStepRecord), kTimeFormat);
}

class GuidanceTest : public HoriPageTest {
protected:
    // The scripted page replaces the system page under its own id, so the guidance generator's
    // events reach `system_`.
    GuidanceTest() { Register(task_id::kSystem, system_); }

    // Direction 0 runs one way and 2 runs both ways. With speed 1 the steps have a count of 10.
    void Start(int direction)
    {
        SetValue(hori_, item::kDirection, static_cast<uint64_t>(direction));
        SetValue(hori_, item::kSpeed, 1);
        PressTwice(item::kStart, &TaskForHori::OnGuidanceStart);
    }
    // Each pass moves the clock by 20, enough for one guidance step. `beforePass` runs under the
    // same lock as the pass, so what it sets is seen by that very pass.
    void Passes(int count, const std::function<void(int)>& beforePass = {})
    {
        for (int pass = 0; pass < count; ++pass) {
            rig_.clock.Advance(20);
            Locked([&] {
                // An empty std::function throws when it is called.
                if (beforePass)
                    beforePass(pass);
                hori_.DataProcess();
            });
        }
    }
    bool Running() { return (hori_.Activity() & act::kGuidance) != 0; }

    ScriptedSystemPage system_;
};

TEST_F(GuidanceTest, OneWayStopsAtTheEndOfTheRecord)
{
    // The third answer, 2, is the end of the record. Five passes are run but only three steps may
    // be sent, so the last two show that the generator has really stopped.
    system_.results = {0, 0, 2};
    Start(0);
    ASSERT_TRUE(Running());
    // Key 91 is sent once, at the start, before any step.
    EXPECT_EQ(system_.runStops, std::vector<uint16_t>{91});
    Passes(5);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Value(hori_, item::kStart), 0u);
    EXPECT_EQ(system_.steps, (std::vector<ScriptedSystemPage::Step>{{73, 10}, {73, 10}, {73, 10}}));
    EXPECT_EQ(Prompt(), 50);
}

TEST_F(GuidanceTest, BothWaysTurnAtEachEndUntilAKey)
{
    // The keys follow the answers: 73 gets 0, 73 gets 3 and turns, 74 gets 0, 74 gets 2 and turns,
    // then 73 again.
    system_.results = {0, 3, 0, 2, 0};
    Start(2);
    Passes(5);
    EXPECT_TRUE(Running());
    std::vector<uint16_t> keys;
    for (const ScriptedSystemPage::Step& step : system_.steps)
        keys.push_back(step.key);
    EXPECT_EQ(keys, (std::vector<uint16_t>{73, 73, 74, 74, 73}));
    // Marking the interface busy is how a key press looks to the generator. More than three steps
    // have been sent by now, so it stops at once.
    Passes(1, [&](int) { rig_.state.SetUiBusy(); });
    EXPECT_FALSE(Running());
}

TEST_F(GuidanceTest, AKeyStopsItOnlyAfterThreeSteps)
{
    Start(0);
    Passes(2);
    // Two steps have been sent, so the busy mark is ignored in this pass and the third step still
    // goes out.
    Passes(1, [&](int) { rig_.state.SetUiBusy(); });
    EXPECT_TRUE(Running());
    EXPECT_EQ(system_.steps.size(), 3u);
    // With three steps sent the mark now counts. The number of steps stays at 3, so the stop comes
    // before another step is sent.
    Passes(1, [&](int) { rig_.state.SetUiBusy(); });
    EXPECT_FALSE(Running());
    EXPECT_EQ(system_.steps.size(), 3u);
}

}  // namespace
