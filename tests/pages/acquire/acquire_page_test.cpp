// The Acquire page's handlers, events and commands on a started instrument.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "acquisition/horizontal/horizontal_record.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "framework/menu/menu_keys.h"
#include "pages/horizontal/hori_acquire_fixture.h"
#include "core/state/sys_run_info.h"

namespace {

namespace item = acquire_item;

// Drives the Acquire page by handler calls, events and SCPI commands, then checks its item values,
// the stored average code and the prompt on show. Mode and depth items hold an option's position,
// while the average item holds the count itself. Direct calls into the page and the rig's state
// are wrapped in Locked, and cases in a loop share one instrument, so some reset it first and
// others build on what the last one left.
constexpr KeyArg kApply{menu_key::kApply, 1, 0};
constexpr KeyArg kKnobLeft{menu_key::kSelectLeft, 1, 0};
constexpr KeyArg kKnobRight{menu_key::kSelectRight, 1, 0};
// Holds the average count as a code, the power of two less one: 2 gives 0, 16 gives 3 and 8192
// gives 12.
constexpr uint16_t kAvgCodeParam = 211;

class AcquirePageTest : public HoriAcquireTest {
protected:
    void Average(KeyArg key) { Locked([&] { acquire_.OnAverage(key); }); }
};

TEST_F(AcquirePageTest, TheAverageCountWrapsAtBothEnds)
{
    Command(TaskForAcquire::ScpiTable(), "ACQuire:AVERages:COUNt", "8192");
    // Setting a count also switches the mode to averaging, option 3.
    EXPECT_EQ(Value(acquire_, item::kMode), 3u);
    EXPECT_EQ(Value(acquire_, item::kAverage), 8192u);
    // 8192 is the largest count, so one step right wraps to 2 and one step left returns. The
    // stored code must follow both times.
    Average(kKnobRight);
    EXPECT_EQ(Value(acquire_, item::kAverage), 2u);
    EXPECT_EQ(rig_.params.GetU8(kAvgCodeParam), 0);
    Average(kKnobLeft);
    EXPECT_EQ(Value(acquire_, item::kAverage), 8192u);
    EXPECT_EQ(rig_.params.GetU8(kAvgCodeParam), 12);
}

TEST_F(AcquirePageTest, NumbersNameACountOrDepthOnlyWhole)
{
    struct Case {
        const char* pattern;
        const char* parameter;
        int32_t itemId;
        uint32_t value;
    };
    // A refused number leaves the value of the row before it: 12 and 1 are only beginnings of 128,
    // so 128 stays. In the same way 7 without its K keeps option 1, while 70k shows that lower
    // case is accepted.
    const Case cases[] = {
        {"ACQuire:AVERages:COUNt", "128", item::kAverage, 128},
        {"ACQuire:AVERages:COUNt", "12", item::kAverage, 128},
        {"ACQuire:AVERages:COUNt", "1", item::kAverage, 128},
        {"ACQuire:MEMory:DEPTh", "7K", item::kDepth, 1},
        {"ACQuire:MEMory:DEPTh", "7", item::kDepth, 1},
        {"ACQuire:MEMory:DEPTh", "70k", item::kDepth, 2},
    };
    for (const Case& c : cases) {
        Command(TaskForAcquire::ScpiTable(), c.pattern, c.parameter);
        EXPECT_EQ(Value(acquire_, c.itemId), c.value) << c.pattern << " " << c.parameter;
    }
}

TEST_F(AcquirePageTest, AverageAtASlowAutoTimebaseBecomesNormal)
{
    Locked([&] {
        rig_.horizontal.SetTimebaseIndex(0, 27);
        rig_.trigger.SetSweep(kSweepAuto);
    });
    Command(TaskForAcquire::ScpiTable(), "ACQuire:TYPE", "AVERage");
    EXPECT_EQ(Value(acquire_, item::kMode), 0u);
    // A count normally turns averaging on, so this second route has to respect the slow timebase
    // as well.
    Command(TaskForAcquire::ScpiTable(), "ACQuire:AVERages:COUNt", "16");
    EXPECT_EQ(Value(acquire_, item::kMode), 0u);
}

TEST_F(AcquirePageTest, TheDeepestDepthDropsOnAChannelKeyInRecordMode1)
{
    Command(TaskForAcquire::ScpiTable(), "ACQuire:MEMory:DEPTh", "56M");
    ASSERT_EQ(Value(acquire_, item::kDepth), 6u);
    Locked([&] {
        // The record mode is written straight into the run information, and the uint16_t type sets
        // how many bytes are stored. It must be there before the key arrives, because the page
        // reacts to the key.
        Store(std::span<uint8_t>(rig_.info->bytes), InHorizontalRecord(0, horizontal_field::kRecordMode), uint16_t{1});
        TaskMessage key{};
        key.code = 40;
        acquire_.Notify(&key, 0);
    });
    EXPECT_EQ(Value(acquire_, item::kDepth), 5u);
}

TEST_F(AcquirePageTest, ADepthEventRaisesTheDepthUnlessRefused)
{
    struct Case {
        bool stopped;
        uint32_t depth;
        int16_t prompt;
    };
    for (const Case& c : {Case{false, 1, 73}, Case{true, 0, -1}}) {
        // The first case raises the depth, so it is set back to 0 for the second to start level.
        SetValue(acquire_, item::kDepth, 0);
        Locked([&] {
            rig_.state.SetRunStatus(0, c.stopped ? run_status::kStop : run_status::kArmed);
            rig_.prompts.Clear();
            TaskEvent raise{};
            raise.kind = 2;
            acquire_.HandleEvent(&raise, 0);
        });
        EXPECT_EQ(Value(acquire_, item::kDepth), c.depth) << c.stopped;
        // Only the presence of prompt 73 is compared; a stopped run may show another prompt, and
        // the -1 in the table just means "not 73".
        EXPECT_EQ(Prompt() == 73, c.prompt == 73) << c.stopped;
    }
}

TEST_F(AcquirePageTest, RefusedHandlersShowTheirPromptAndKeepTheItems)
{
    struct Case {
        const char* name;
        std::function<void(SysRunState&)> setUp;
        void (TaskForAcquire::*handler)(KeyArg);
        int16_t prompt;
    };
    const Case cases[] = {
        {"mode stopped", [](SysRunState& s) { s.SetRunStatus(0, run_status::kStop); }, &TaskForAcquire::OnMode, 48},
        {"depth multiscope", [](SysRunState& s) { s.SetMultiScopeOn(); }, &TaskForAcquire::OnDepth, 80},
        {"depth recording", [](SysRunState& s) { s.SetFuncActive(function_flag::kRecording); },
         &TaskForAcquire::OnDepth, 22},
        {"depth stopped", [](SysRunState& s) { s.SetRunStatus(0, run_status::kStop); }, &TaskForAcquire::OnDepth, 48},
        {"fast multiscope", [](SysRunState& s) { s.SetMultiScopeOn(); }, &TaskForAcquire::OnFastAcq, 29},
    };
    for (const Case& c : cases) {
        Locked([&] {
            // Conditions left by the case before are cleared first, otherwise an earlier reason
            // could refuse the handler and show the wrong prompt.
            rig_.state.SetRunStatus(0, run_status::kArmed);
            rig_.state.SetMultiScopeOff();
            rig_.state.ClearFuncActive(function_flag::kRecording);
            rig_.prompts.Clear();
            c.setUp(rig_.state);
            (acquire_.*c.handler)(kApply);
        });
        EXPECT_EQ(Prompt(), c.prompt) << c.name;
        EXPECT_EQ(Value(acquire_, item::kMode), 0u) << c.name;
        EXPECT_EQ(Value(acquire_, item::kDepth), 0u) << c.name;
    }
}

TEST_F(AcquirePageTest, ALoadedCountBringsItsCodeAndAnyOtherCountIsRefused)
{
    Command(TaskForAcquire::ScpiTable(), "ACQuire:AVERages:COUNt", "16");
    std::vector<uint8_t> block(256);
    TaskMessage save{};
    save.transfer.buffer = block;
    Locked([&] { acquire_.SaveLoadSetup(&save); });
    ASSERT_EQ(save.transfer.status, 0);
    // The live count is moved away from the saved 16, so a load that did nothing would be noticed.
    Command(TaskForAcquire::ScpiTable(), "ACQuire:AVERages:COUNt", "2");

    struct Case {
        uint8_t count;
        int32_t status;
        uint8_t code;
    };
    constexpr size_t kCountByte = 14 + 8;  // "TASK-ACQUIRE" CR LF, then item 1's value
    // The order matters: the first load restores 16 and code 3, and the refused 17 must then leave
    // both as they are.
    for (const Case& c : {Case{16, 0, 3}, Case{17, -1, 3}}) {
        block[kCountByte] = c.count;
        TaskMessage load{};
        load.transfer.mode = kSetupLoad;
        load.transfer.buffer = block;
        // The load is given the length the save reached, not the full 256 bytes of the buffer.
        load.transfer.size = save.transfer.offset;
        Locked([&] { acquire_.SaveLoadSetup(&load); });
        EXPECT_EQ(load.transfer.status, c.status) << int{c.count};
        EXPECT_EQ(rig_.params.GetU8(kAvgCodeParam), c.code) << int{c.count};
        EXPECT_EQ(Value(acquire_, item::kAverage), 16u) << int{c.count};
    }
}

}  // namespace
