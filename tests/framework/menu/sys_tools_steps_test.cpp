// Time-outs on the monotonic clock and the coarse and fine steps of numeric items.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/store/param_store.h"
#include "framework/menu/sys_tools.h"
#include "framework/tasks/page_rig.h"
#include "platform/clock.h"

namespace {

// Tests the time-out check, the busy wait built on a clock, and the stepping of numeric items
// through step records. A record is first registered with its task, item, mode, limits and base
// step; each step then takes the key from the record, changes the item's value within the limits
// and mirrors it into the store. The fixture supplies one real-valued item on a registered page
// and a manual clock, so that no test waits in real time.
TEST(SysToolsTimeout, ElapsedTimeIsWholeAndTheStampMovesOnlyWhenItPasses)
{
    struct Case {
        const char* what;
        int64_t elapsedMs;
        int32_t seconds;
        int32_t microseconds;
        int32_t result;
    };
    // The two limits compare differently: microseconds must be exceeded (300 ms fails, 301
    // passes), whole seconds need only be reached (1000 ms passes). If seconds are given the
    // microseconds are ignored, so 500 ms fails against 1 s and 1 us.
    const Case cases[] = {
        {"1.1 s passes a 0.3 s limit", 1100, 0, 300'000, 1},
        {"0.2 s does not", 200, 0, 300'000, 0},
        {"exactly the limit is not past it", 300, 0, 300'000, 0},
        {"just past it", 301, 0, 300'000, 1},
        {"whole seconds: 999 ms", 999, 1, 0, 0},
        {"whole seconds: 1000 ms", 1000, 1, 0, 1},
        {"seconds win over microseconds", 500, 1, 1, 0},
        {"two zero limits", 5000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t stamp = 10'000;
        const int64_t now = stamp + c.elapsedMs;
        EXPECT_EQ(SysTools::TimeoutElapsed(stamp, now, c.seconds, c.microseconds), c.result);
        // The stamp moves to now on a pass, which starts the next interval; otherwise it stays, so
        // elapsed time keeps adding up over repeated checks.
        EXPECT_EQ(stamp, c.result == 1 ? now : 10'000);
    }
}

class SysToolsStepsTest : public PageRig {
protected:
    SysToolsStepsTest()
    {
        FakePage& page = AddPage(8, "Trigger");
        item_ = &page.Block().pages[1].items[3];  // item 10
        item_->storageType = menu_storage::kF64;
        item_->paramId = 300;
        SetValue(5e-6);
    }

    void SetValue(double value) { item_->value = std::bit_cast<MenuValue>(value); }
    double Value() const { return std::bit_cast<double>(item_->value); }

    // The key travels in the record, so it must be set before the call.
    double Step(uint16_t key)
    {
        record_.key = key;
        return tools_.StepItemValue(record_);
    }

    ManualClock clock_;
    // Takes references to the clock and the task manager, so clock_ has to be declared before it.
    SysTools tools_{clock_, *tasks_};
    MenuItemDef* item_ = nullptr;
    ItemStep record_;
};

TEST_F(SysToolsStepsTest, BusyWaitPassesTimeOnTheClock)
{
    struct Case {
        int32_t seconds;
        int32_t microseconds;
        int32_t result;
        int64_t advancedMs;
    };
    // 300 ms must be exceeded on a clock that counts in milliseconds, hence 301. With 2 s given
    // the 5 us are ignored and the wait is exactly 2000. Negative limits return -1 without moving
    // the clock.
    const Case cases[] = {
        {0, 300'000, 0, 301}, {2, 5, 0, 2000}, {0, 0, 0, 0}, {-1, 0, -1, 0}, {0, -1, -1, 0}, {0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const int64_t start = clock_.NowMs();
        EXPECT_EQ(tools_.BusyWait(c.seconds, c.microseconds), c.result);
        EXPECT_EQ(clock_.NowMs() - start, c.advancedMs) << c.seconds << " s " << c.microseconds << " us";
    }
}

TEST_F(SysToolsStepsTest, DecadeStepsComeFromTheTimeUnitOfEachValue)
{
    // The fourth argument selects the mode, 0 for decade steps and 1 for plain ones; then come
    // minimum, maximum and base step. A base of 2 ns gives a smallest step of 1 ns.
    tools_.AddItemStep(record_, 8, 10, 0, 0.0, 1.0, 2e-9);
    EXPECT_EQ(record_.valid, 1u);
    EXPECT_DOUBLE_EQ(record_.smallestStep, 1e-9);
    EXPECT_DOUBLE_EQ(record_.largestStep, 1.0);
    EXPECT_DOUBLE_EQ(record_.currentStep, 1e-6);  // of the item's 5 us

    ItemStep plain;
    // In plain mode the decade fields stay 0.
    tools_.AddItemStep(plain, 8, 11, 1, 0.0, 1e6, 25.0);
    EXPECT_EQ(plain.largestStep, 0.0);
    EXPECT_EQ(plain.currentStep, 0.0);
}

TEST_F(SysToolsStepsTest, TheMapFindsEachItemsRecordAndTakesReplacements)
{
    ItemStep other;
    tools_.AddItemStep(record_, 8, 10, 0, 0.0, 1.0, 1e-9);
    tools_.AddItemStep(other, 8, 12, 0, 0.0, 1.0, 1e-9);
    ItemStep* found = nullptr;
    EXPECT_EQ(tools_.FindItemStep(10, found), 1u);
    // The map keeps the record's address and not a copy, so a registered record must stay alive
    // and in place while it can be looked up.
    EXPECT_EQ(found, &record_);
    EXPECT_EQ(tools_.FindItemStep(13, found), 0u);
    EXPECT_EQ(found, nullptr);

    ItemStep replacement;
    tools_.AddItemStep(replacement, 8, 10, 0, 0.0, 1.0, 1e-9);
    EXPECT_EQ(tools_.FindItemStep(10, found), 1u);
    EXPECT_EQ(found, &replacement);

    // A stale entry returns 0 but still sets the pointer, so callers must go by the return value
    // and not by a null check.
    other.itemId = 14;  // the record was reused for another item
    EXPECT_EQ(tools_.FindItemStep(12, found), 0u);
    EXPECT_EQ(found, &other);
}

TEST_F(SysToolsStepsTest, CoarseFineAndDecadeModeSteps)
{
    tools_.AddItemStep(record_, 8, 10, 0, 1e-9, 2e-3, 2e-9);  // steps 1 us, 1 ns .. 1 ms
    EXPECT_DOUBLE_EQ(Step(84), 6e-6);
    EXPECT_DOUBLE_EQ(Value(), 6e-6);
    EXPECT_DOUBLE_EQ(params_->GetF64(300), 6e-6);
    EXPECT_DOUBLE_EQ(Step(83), 5e-6);

    // Code 92 makes the step ten times larger: three presses take 1 us to 1 ms, the largest step
    // under the 2 ms maximum.
    Step(92);
    Step(92);
    Step(92);
    EXPECT_DOUBLE_EQ(record_.currentStep, 1e-3);
    Step(92);
    EXPECT_DOUBLE_EQ(record_.currentStep, 1e-3);  // the largest step holds
    EXPECT_DOUBLE_EQ(Step(84), 5e-6 + 1e-3);
    EXPECT_DOUBLE_EQ(Step(84), 2e-3);  // clamped to the maximum

    // Six presses of 93 go from 1 ms down to 1 ns. At the smallest step one more press turns fine
    // on instead, and from then on 83 divides the value by ten and 84 multiplies it.
    for (int i = 0; i < 6; ++i)
        Step(93);
    EXPECT_DOUBLE_EQ(record_.currentStep, 1e-9);
    EXPECT_EQ(record_.fine, 0);
    Step(93);
    EXPECT_DOUBLE_EQ(record_.currentStep, 1e-9);
    EXPECT_EQ(record_.fine, 1);
    SetValue(4e-6);
    EXPECT_DOUBLE_EQ(Step(83), 4e-7);
    EXPECT_DOUBLE_EQ(Step(84), 4e-6);
    Step(92);  // leaving decade mode keeps the step
    EXPECT_EQ(record_.fine, 0);
    EXPECT_DOUBLE_EQ(record_.currentStep, 1e-9);
    // The current step is 1 ns but the base step is 2 ns, and the larger one is used.
    EXPECT_DOUBLE_EQ(Step(83), 4e-6 - 2e-9);  // the base step when the current one is smaller
}

TEST_F(SysToolsStepsTest, PlainModeStepsByTheBaseStepAndMissingItemsAreNotWritten)
{
    tools_.AddItemStep(record_, 8, 10, 1, 0.0, 10.0, 0.5);
    SetValue(1.0);
    EXPECT_DOUBLE_EQ(Step(84), 1.5);
    SetValue(0.2);
    // 0.2 - 0.5 would be negative, so the minimum of 0.0 is stored.
    EXPECT_DOUBLE_EQ(Step(83), 0.0);

    ItemStep missing;
    tools_.AddItemStep(missing, 9, 10, 1, 0.0, 10.0, 0.5);  // page 9 is not registered
    missing.key = 84;
    SetValue(3.0);
    // With no such page the step gives NaN, and the item with the same id on page 8 keeps its
    // value.
    EXPECT_TRUE(std::isnan(tools_.StepItemValue(missing)));
    EXPECT_EQ(Value(), 3.0);
}

TEST_F(SysToolsStepsTest, NumberEntryReplacesKnobStepping)
{
    item_->flags = (uint64_t{1} << 36) | 0x10;
    uint8_t flag = 1;
    SysTools::BeginItemNumEntry(flag, tasks_->GetTask(8)->Menu(), 10);
    // Bit 36 is gone, bit 17 is set and 0x10 is kept; the caller's flag, passed by reference, is
    // reset to 0.
    EXPECT_EQ(item_->flags, 0x2'0010u);
    EXPECT_EQ(flag, 0);
}

}  // namespace
