// Registration, switching and showing pages, and the delivery of messages and events.

#include "framework/tasks/task_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/scpi/scpi_command_row.h"
#include "framework/tasks/settings_block.h"
#include "page_rig.h"

namespace {

using Log = std::vector<std::string>;

class TaskManagerTest : public PageRig {};

struct ResultCase {
    const char* what;
    // Each call yields the code that the manager's operation returned.
    std::function<int32_t(TaskManager&)> call;
    int32_t expected;
};

// One sequence: each step sees the lists as the steps before it left them.
TEST_F(TaskManagerTest, OperationsAnswerTheirResultCodes)
{
    // Slot 5 is left empty for the steps that need a missing page, and 63 is the highest slot.
    AddPage(0, "SYSTEM");
    AddPage(6, "CH1");
    AddPage(7, "CH2");
    AddPage(8, "Trigger");
    AddPage(63, "Last");
    TaskEvent ev{};
    // Removing with flag 1 outside a pass only marks the entry, so page 6 stays listed until the
    // removal with flag 0 unlinks it. An item index selects a menu page by division by 7: item 15
    // lies on page 2. The same missing page gets different codes from different operations: 6 from
    // SwitchTo, 4 from the list operations, -1 from ShowTask and SendEvent.
    const ResultCase steps[] = {
        {"switch to a page", [](TaskManager& t) { return t.SwitchTo(6); }, 0},
        {"switch to the last slot", [](TaskManager& t) { return t.SwitchTo(63); }, 0},
        {"switch to an empty slot", [](TaskManager& t) { return t.SwitchTo(5); }, 6},
        {"show a page", [](TaskManager& t) { return t.ShowTask(7, 0); }, 0},
        {"show an empty slot", [](TaskManager& t) { return t.ShowTask(5, 0); }, -1},
        {"show past the page ids", [](TaskManager& t) { return t.ShowTask(20, 0); }, -1},
        {"add to the process list", [](TaskManager& t) { return t.AddProcess(6, 0, 0); }, 7},
        {"add it again", [](TaskManager& t) { return t.AddProcess(6, 0, 0); }, 8},
        {"add an empty slot", [](TaskManager& t) { return t.AddProcess(5, 0, 0); }, 4},
        {"listed on the process list", [](TaskManager& t) { return t.InProcessList(6); }, 9},
        {"not listed", [](TaskManager& t) { return t.InProcessList(7); }, 10},
        {"remove a page not listed", [](TaskManager& t) { return t.RemoveProcess(7, 0); }, 17},
        {"remove after the pass", [](TaskManager& t) { return t.RemoveProcess(6, 1); }, 16},
        {"still listed until the pass ends", [](TaskManager& t) { return t.InProcessList(6); }, 9},
        {"remove at once", [](TaskManager& t) { return t.RemoveProcess(6, 0); }, 16},
        {"gone", [](TaskManager& t) { return t.InProcessList(6); }, 10},
        {"remove from an empty list", [](TaskManager& t) { return t.RemoveProcess(6, 0); }, 17},
        {"add to the display list", [](TaskManager& t) { return t.AddDisplay(6, 0, 0); }, 11},
        {"add a second page", [](TaskManager& t) { return t.AddDisplay(7, 0, 0); }, 11},
        {"add the first again", [](TaskManager& t) { return t.AddDisplay(6, 0, 0); }, 12},
        {"focus a listed page", [](TaskManager& t) { return t.SetFocus(7); }, 15},
        {"focus a page not listed", [](TaskManager& t) { return t.SetFocus(8); }, 4},
        {"focus an empty slot", [](TaskManager& t) { return t.SetFocus(5); }, 4},
        {"listed on the display list", [](TaskManager& t) { return t.InDisplayList(7); }, 9},
        {"remove from the display list", [](TaskManager& t) { return t.RemoveDisplay(6); }, 18},
        {"remove it again", [](TaskManager& t) { return t.RemoveDisplay(6); }, 19},
        {"remove an empty slot", [](TaskManager& t) { return t.RemoveDisplay(5); }, 4},
        {"not on the display list", [](TaskManager& t) { return t.InDisplayList(6); }, 10},
        {"add a listener", [](TaskManager& t) { return t.AddListener(6, 8); }, 0},
        {"add it again", [](TaskManager& t) { return t.AddListener(6, 8); }, 0},
        {"listen to itself", [](TaskManager& t) { return t.AddListener(6, 6); }, -1},
        {"listen to a page past the page ids", [](TaskManager& t) { return t.AddListener(20, 6); }, -1},
        {"a listener past the page ids", [](TaskManager& t) { return t.AddListener(6, 20); }, -1},
        {"send an event", [&ev](TaskManager& t) { return t.SendEvent(8, &ev, 0); }, 0},
        {"send no event", [](TaskManager& t) { return t.SendEvent(8, nullptr, 0); }, -1},
        {"send to an empty slot", [&ev](TaskManager& t) { return t.SendEvent(5, &ev, 0); }, -1},
        {"set a menu page by item", [](TaskManager& t) { return t.SetTaskPage(6, 15); }, 2},
        {"read it back", [](TaskManager& t) { return t.GetTaskPage(6); }, 2},
        {"set a menu page of an empty slot", [](TaskManager& t) { return t.SetTaskPage(5, 15); }, -1},
    };
    for (const ResultCase& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(*tasks_), step.expected);
    }
}

// The id comes from the test's loop, so each operation is tried with each bad id.
struct BadIdCase {
    const char* what;
    std::function<int32_t(TaskManager&, int32_t id)> call;
    int32_t expected;
};

// Page 19 is registered last and is therefore the current one; page 6 is on the process list and
// page 7 on the display list. This state must come through all the refused calls unchanged, as the
// checks at the end confirm.
TEST_F(TaskManagerTest, IdsOutsideTheSlotsAreRefusedWithTheirCodesAndReachNoPage)
{
    AddPage(0, "P0");
    AddPage(6, "P6");
    AddPage(7, "P7");
    AddPage(19, "P19");
    ASSERT_EQ(tasks_->AddProcess(6, 0, 0), 7);
    ASSERT_EQ(tasks_->AddDisplay(7, 0, 0), 11);
    TakeLog();
    TaskMessage msg{};
    TaskEvent ev{};
    // Shares the log with the registered pages, so a call to it during a refused registration
    // would show up too.
    FakePage stray(log_);
    // GetTask's null pointer is mapped to 0. LeaveTask and DeactivateTask are followed by a comma
    // and 0 to fit the table, so for them the empty log is the real check. The two list queries
    // answer 10, not listed, rather than 4.
    const BadIdCase cases[] = {
        {"Register", [&](TaskManager&, int32_t id) { return Register(id, "Stray", stray, 162); }, 0x08000002},
        {"GetTask", [](TaskManager& t, int32_t id) { return t.GetTask(id) == nullptr ? 0 : 1; }, 0},
        {"SwitchTo", [](TaskManager& t, int32_t id) { return t.SwitchTo(id); }, 6},
        {"ShowTask", [](TaskManager& t, int32_t id) { return t.ShowTask(id, 0); }, -1},
        {"AddProcess", [](TaskManager& t, int32_t id) { return t.AddProcess(id, 0, 0); }, 4},
        {"AddDisplay", [](TaskManager& t, int32_t id) { return t.AddDisplay(id, 0, 0); }, 4},
        {"SetFocus", [](TaskManager& t, int32_t id) { return t.SetFocus(id); }, 4},
        {"RemoveProcess at once", [](TaskManager& t, int32_t id) { return t.RemoveProcess(id, 0); }, 4},
        {"RemoveProcess after the pass", [](TaskManager& t, int32_t id) { return t.RemoveProcess(id, 1); }, 4},
        {"RemoveDisplay", [](TaskManager& t, int32_t id) { return t.RemoveDisplay(id); }, 4},
        {"InProcessList", [](TaskManager& t, int32_t id) { return t.InProcessList(id); }, 10},
        {"InDisplayList", [](TaskManager& t, int32_t id) { return t.InDisplayList(id); }, 10},
        {"SetTaskPage", [](TaskManager& t, int32_t id) { return t.SetTaskPage(id, 7); }, -1},
        {"GetTaskPage", [](TaskManager& t, int32_t id) { return t.GetTaskPage(id); }, -1},
        {"AddListener source", [](TaskManager& t, int32_t id) { return t.AddListener(id, 6); }, -1},
        {"AddListener listener", [](TaskManager& t, int32_t id) { return t.AddListener(6, id); }, -1},
        {"SendEvent", [&ev](TaskManager& t, int32_t id) { return t.SendEvent(id, &ev, 0); }, -1},
        {"LeaveTask", [&msg](TaskManager& t, int32_t id) { return t.LeaveTask(id, msg), 0; }, 0},
        {"DeactivateTask", [](TaskManager& t, int32_t id) { return t.DeactivateTask(id, 1), 0; }, 0},
    };
    // 64 is the first id past the last slot; the extremes of int32_t show that the range check
    // holds at both ends.
    for (const int32_t id : {-1, -64, INT32_MIN, 64, 1000, INT32_MAX}) {
        for (const BadIdCase& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(id);
            EXPECT_EQ(c.call(*tasks_, id), c.expected);
            // Compared after each call, so that a page reached by mistake is reported with the
            // operation and the id that did it.
            EXPECT_EQ(TakeLog(), Log{});
        }
    }
    EXPECT_EQ(tasks_->GetCurTaskId(), 19);
    EXPECT_EQ(tasks_->InProcessList(6), 9);
    EXPECT_EQ(tasks_->InDisplayList(7), 9);
}

// With no page registered there is no current one, and even the modes that do not address the
// current page directly answer -1. A refused registration must not change that.
TEST_F(TaskManagerTest, DispatchWithoutACurrentPageIsRefused)
{
    TaskMessage msg{};
    for (const int32_t mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(tasks_->DispatchMessage(mode, msg), -1);
    }
    FakePage stray(log_);
    EXPECT_EQ(Register(-1, "Stray", stray, 162), 0x08000002);
    EXPECT_EQ(tasks_->GetCurTaskId(), -1);
    EXPECT_EQ(tasks_->DispatchMessage(1, msg), -1);
    EXPECT_EQ(TakeLog(), Log{});
}

struct StartCase {
    uint16_t code;
    Log calls;
};

// The test is (code & 161) == 161, not equality or any shared bit. 161 is binary 1010 0001: 163
// and 255 contain all three bits, 162 and 0xA0 lack the lowest one, and 0x21 lacks the highest.
// Defaults, when they run, come before Init.
TEST_F(TaskManagerTest, DefaultsRunWhenTheStartCodeHoldsEveryBitOf161)
{
    const StartCase cases[] = {
        {161, {"CH1.SetDefault", "CH1.Init"}},
        {162, {"CH1.Init"}},
        {163, {"CH1.SetDefault", "CH1.Init"}},
        {255, {"CH1.SetDefault", "CH1.Init"}},
        {0xA0, {"CH1.Init"}},
        {0x21, {"CH1.Init"}},
    };
    FakePage& page = AddPage(6, "CH1");
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Drops what adding the page logged, so only the registration below is compared.
        TakeLog();
        // Registering the same id again with the same page is accepted and goes through the whole
        // start sequence each time.
        EXPECT_EQ(Register(6, "CH1", page, c.code), 6);
        EXPECT_EQ(TakeLog(), c.calls);
    }
}

// Covers a page with a command table, one without, and a refused one with a table. Only the first
// may reach the hook, so a page that was turned away leaves no commands behind in the engine.
TEST_F(TaskManagerTest, RegisterBindsThePageAndHandsItsCommandsToTheEngine)
{
    struct Registered {
        int32_t id;
        const ScpiCommandRow* table;
    };
    std::vector<Registered> registered;
    TaskManagerHooks hooks;
    hooks.registerScpiTable = [&](int32_t id, const ScpiCommandRow* table) { registered.push_back({id, table}); };
    // Bound before the first registration, because the table is handed over during Register.
    tasks_->BindHooks(hooks);
    static constexpr ScpiCommandRow kTable[] = {{0, "CHANnel#:SCALe", nullptr}, {0, "", nullptr}};
    FakePage ch1(log_);
    FakePage help(log_);
    FakePage stray(log_);

    EXPECT_EQ(Register(6, "CH1", ch1, 162, kTable), 6);
    // Twenty characters, one more than a page name keeps: the last letter is cut off, and the
    // registration still succeeds.
    EXPECT_EQ(Register(18, "ABCDEFGHIJKLMNOPQRST", help, 162), 18);
    EXPECT_EQ(Register(64, "Stray", stray, 162, kTable), 0x08000002);

    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].id, 6);
    // The same pointer, not a copy of the rows, so a table has to outlive its registration; this
    // one is static.
    EXPECT_EQ(registered[0].table, kTable);
    EXPECT_EQ(ch1.Id(), 6);
    EXPECT_EQ(ch1.Name(), "CH1");
    EXPECT_EQ(help.Name(), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(ch1.Owner().pages, tasks_.get());
    EXPECT_EQ(ch1.Owner().menuLock, &menuLock_);
    EXPECT_EQ(ch1.Owner().params, params_.get());
    EXPECT_EQ(tasks_->GetTask(6), &ch1);
    // The last successful registration made its page current; the refused one after it had no
    // effect.
    EXPECT_EQ(tasks_->GetCurTaskId(), 18);
    // The refused page was not bound and still has the id of an unregistered page.
    EXPECT_EQ(stray.Id(), -1);
}

struct FindCase {
    const char* name;
    int32_t expectedId;  // -1: not found
};

// SYSTEM at id 0 lies below the searched range and Far at id 30 above it, so neither is found
// although both are registered. Names have to match in full, which rules out "CH", and an empty
// name does not match the empty slot 8 within the range.
TEST_F(TaskManagerTest, FindsPagesByNameFromId6UpToTheRegistrationCountPlus5)
{
    AddPage(0, "SYSTEM");
    AddPage(6, "CH1");
    AddPage(7, "CH2");
    AddPage(30, "Far");  // four registrations: ids 6..8 are searched
    const FindCase cases[] = {
        {"CH2", 7}, {"CH1", 6}, {"SYSTEM", -1}, {"", -1}, {"Far", -1}, {"CH", -1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The missing page is mapped to -1 so that one comparison covers both outcomes.
        const task* found = tasks_->FindTaskByName(c.name);
        EXPECT_EQ(found ? found->Id() : -1, c.expectedId);
    }
}

struct CurrentCase {
    const char* what;
    std::function<void(TaskManager&)> action;
    // What GetPrevTaskId answers once the action is done.
    int32_t previous;
    int32_t current;
    Log calls;
};

// SwitchTo records the page it leaves as the previous one and calls no page. ShowTask also sends
// the page a message, and a page that the name search finds ends up as its own previous: showing
// CH2 gives 7 and 7. SYSTEM is outside that search, so after showing it the previous page is still
// CH1, the one that was left.
TEST_F(TaskManagerTest, ShowTaskLeavesAPageItsOwnPreviousUnlikeSwitchTo)
{
    AddPage(0, "SYSTEM");
    AddPage(6, "CH1");
    AddPage(7, "CH2");
    TakeLog();
    // The steps build on each other; the first finds CH2 current because it was registered last.
    const CurrentCase steps[] = {
        {"switch to CH1", [](TaskManager& t) { t.SwitchTo(6); }, 7, 6, {}},
        {"switch to SYSTEM", [](TaskManager& t) { t.SwitchTo(0); }, 6, 0, {}},
        {"show CH2", [](TaskManager& t) { t.ShowTask(7, 0); }, 7, 7, {"CH2.OnMessage"}},
        {"switch to CH1 again", [](TaskManager& t) { t.SwitchTo(6); }, 7, 6, {}},
        {"show SYSTEM, never found by name", [](TaskManager& t) { t.ShowTask(0, 0); }, 6, 0, {"SYSTEM.OnMessage"}},
    };
    for (const CurrentCase& step : steps) {
        SCOPED_TRACE(step.what);
        step.action(*tasks_);
        EXPECT_EQ(tasks_->GetPrevTaskId(), step.previous);
        EXPECT_EQ(tasks_->GetCurTaskId(), step.current);
        EXPECT_EQ(TakeLog(), step.calls);
    }
    // Being shown reaches the page as a message with the code for no key.
    EXPECT_EQ(pages_[0].lastCode, task_code::kNoKey);
}

// A page without a menu leaves the stored values alone, so the parameters keep naming the last
// page with a menu that was switched to or shown.
TEST_F(TaskManagerTest, TheCurrentPageAndItsMenuPageAreStoredOnlyForAPageWithAMenu)
{
    AddPage(6, "CH1");
    AddPage(9, "Acquire", -1);  // no menu block
    // Item 25 is item 4 of menu page 3, with 7 items to a page.
    ASSERT_EQ(tasks_->SetTaskPage(6, 3 * 7 + 4), 3);

    ASSERT_EQ(tasks_->SwitchTo(9), 0);
    // CH1 has a menu and was current after its registration, so the blank value also shows that
    // registering alone stores nothing.
    EXPECT_EQ(params_->GetI16(kParamCurrentTask), -1);  // a blank part reads 0xFFFF

    ASSERT_EQ(tasks_->SwitchTo(6), 0);
    EXPECT_EQ(params_->GetI16(kParamCurrentTask), 6);
    EXPECT_EQ(params_->GetU8(kParamMenuPage), 3);

    ASSERT_EQ(tasks_->SwitchTo(9), 0);
    // The menu page asked for is stored in place of the 3 that CH1 had before.
    ASSERT_EQ(tasks_->ShowTask(6, 1), 0);
    EXPECT_EQ(params_->GetI16(kParamCurrentTask), 6);
    EXPECT_EQ(params_->GetU8(kParamMenuPage), 1);
}

struct ShowPageCase {
    int32_t requested;
    int32_t shown;
};

// The third argument of AddPage is the index of the last menu page, so pages 0 to 3 exist. A
// request for 3 is still honoured and 4 is the first to fall back to page 0; -1 keeps the page
// that was open.
TEST_F(TaskManagerTest, ShowTaskKeepsTheCurrentMenuPageForANegativeOneAndFallsBackToPage0PastTheLast)
{
    AddPage(6, "CH1", 3);
    const ShowPageCase cases[] = {{1, 1}, {3, 3}, {-1, 2}, {4, 0}, {59, 0}};
    for (const ShowPageCase& c : cases) {
        SCOPED_TRACE(c.requested);
        // Puts the page back to 2 before each case. Otherwise the -1 case would keep whatever the
        // case before it had shown, and a fallback to 0 could not be told from no change.
        ASSERT_EQ(tasks_->SetTaskPage(6, 2 * 7), 2);
        EXPECT_EQ(tasks_->ShowTask(6, c.requested), 0);
        EXPECT_EQ(tasks_->GetTaskPage(6), c.shown);
        EXPECT_EQ(params_->GetU8(kParamMenuPage), c.shown);
    }
}

struct DispatchCase {
    int32_t mode;
    int32_t result;
    Log calls;
};

// Mode 0 addresses SYSTEM whatever page is current, mode 1 the current page, and any other mode,
// negative ones included, just the current page's listeners. After a page has handled the message,
// its own listeners follow: Trigger for SYSTEM, CH2 for CH1.
TEST_F(TaskManagerTest, DispatchGoesToSystemTheCurrentPageOrOnlyTheListeners)
{
    // Both pages consume the message so that the results can be told apart: mode 1 passes the
    // page's answer on, while mode 0 returns 0 regardless.
    AddPage(0, "SYSTEM").consumes = 1;
    AddPage(6, "CH1").consumes = 1;
    AddPage(7, "CH2");
    AddPage(8, "Trigger");
    ASSERT_EQ(tasks_->AddListener(0, 8), 0);
    ASSERT_EQ(tasks_->AddListener(6, 7), 0);
    ASSERT_EQ(tasks_->SwitchTo(6), 0);
    TakeLog();
    const DispatchCase cases[] = {
        {0, 0, {"SYSTEM.OnMessage", "Trigger.Notify"}},
        {1, 1, {"CH1.OnMessage", "CH2.Notify"}},
        {2, 0, {"CH2.Notify"}},
        {-3, 0, {"CH2.Notify"}},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.mode);
        TaskMessage msg{};
        msg.code = task_code::kMenuKey;
        EXPECT_EQ(tasks_->DispatchMessage(c.mode, msg), c.result);
        EXPECT_EQ(TakeLog(), c.calls);
    }
}

// Adding a listener again neither doubles its entry nor moves it. From 0, 8, 0, 12, 8 the entries
// 0, 8 and 12 remain, and they are notified in reverse order of their first adding.
TEST_F(TaskManagerTest, ListenersAreNotifiedNewestFirstAndOnce)
{
    AddPage(0, "SYSTEM");
    AddPage(6, "CH1");
    AddPage(8, "Trigger");
    AddPage(12, "Math");
    for (const int32_t listener : {0, 8, 0, 12, 8})
        ASSERT_EQ(tasks_->AddListener(6, listener), 0);
    ASSERT_EQ(tasks_->SwitchTo(6), 0);
    TakeLog();
    TaskMessage msg{};
    tasks_->DispatchMessage(2, msg);
    EXPECT_EQ(TakeLog(), (Log{"Math.Notify", "Trigger.Notify", "SYSTEM.Notify"}));
}

struct BroadcastCase {
    const char* what;
    std::function<void(TaskManager&, TaskMessage&)> send;
    Log calls;
};

// The pages are registered out of id order on purpose, so the order of the log can come only from
// the list or from the ids, not from the registrations.
TEST_F(TaskManagerTest, BroadcastFollowsTheListWithRepeatsOrEveryPageInIdOrder)
{
    AddPage(12, "Math");
    AddPage(7, "CH2");
    AddPage(0, "SYSTEM");
    AddPage(6, "CH1");
    TakeLog();
    // 99 is outside the slots and is skipped without ending the broadcast; -1 ends it, so SYSTEM
    // behind it is not reached.
    static constexpr int16_t kStopsAtNegative[] = {6, 99, 7, -1, 0};
    // A page named several times in a list gets the message each time, as SYSTEM does in the
    // settings list. Without a list each registered page gets it once.
    const BroadcastCase cases[] = {
        {"the settings list",
         [](TaskManager& t, TaskMessage& m) { t.Broadcast(m, SetupTaskList); },
         {"SYSTEM.OnMessage", "CH1.OnMessage", "CH2.OnMessage", "SYSTEM.OnMessage", "Math.OnMessage",
          "SYSTEM.OnMessage"}},
        {"every page", [](TaskManager& t, TaskMessage& m) { t.Broadcast(m); },
         {"SYSTEM.OnMessage", "CH1.OnMessage", "CH2.OnMessage", "Math.OnMessage"}},
        {"up to the first negative id", [](TaskManager& t, TaskMessage& m) { t.Broadcast(m, kStopsAtNegative); },
         {"CH1.OnMessage", "CH2.OnMessage"}},
    };
    for (const BroadcastCase& c : cases) {
        SCOPED_TRACE(c.what);
        TaskMessage msg{};
        msg.code = task_code::kReloadTexts;
        c.send(*tasks_, msg);
        EXPECT_EQ(TakeLog(), c.calls);
    }
}

struct DeactivateCase {
    const char* what;
    std::function<void(TaskManager&)> call;
    Log calls;
};

// The pages sit on both sides of the range limits. DeactivateAll reaches 6 and 19 but neither 0
// nor 20; DeactivateTask also reaches 20, yet still leaves SYSTEM alone.
TEST_F(TaskManagerTest, DeactivationReachesOnlyThePagesOfItsRange)
{
    AddPage(0, "P0");
    AddPage(6, "P6");
    AddPage(19, "P19");
    AddPage(20, "P20");
    TakeLog();
    const DeactivateCase cases[] = {
        {"all", [](TaskManager& t) { t.DeactivateAll(2); }, {"P6.Deactivate", "P19.Deactivate"}},
        {"page 20", [](TaskManager& t) { t.DeactivateTask(20, 2); }, {"P20.Deactivate"}},
        {"SYSTEM", [](TaskManager& t) { t.DeactivateTask(0, 2); }, {}},
        {"page 6", [](TaskManager& t) { t.DeactivateTask(6, 2); }, {"P6.Deactivate"}},
    };
    for (const DeactivateCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.call(*tasks_);
        EXPECT_EQ(TakeLog(), c.calls);
    }
}

struct ItemValueCase {
    int pageId;
    // Counts through all menu pages, 7 items each: index 20 is item 6 of page 2.
    int itemIndex;
    std::optional<int32_t> value;
};

TEST_F(TaskManagerTest, ServesItemValuesOfRegisteredPagesWithAMenu)
{
    // The last menu page is 2, so the valid item indexes run from 0 to 20.
    FakePage& ch1 = AddPage(6, "CH1", 2);
    AddPage(9, "Acquire", -1);
    // The stored value is 64 bits wide but is served as an int32_t: only the low half, 5, comes
    // back.
    ch1.Block().pages[0].items[3].value = 0xFFFF'FFFF'0000'0005;
    ch1.Block().pages[2].items[6].value = 0x1234;
    ch1.Block().pages[3].items[0].value = 7;  // past the last menu page

    EXPECT_TRUE(tasks_->HasMenuItems(6));
    // A page without a menu, an empty slot and an id outside the slots all answer false.
    EXPECT_FALSE(tasks_->HasMenuItems(9));
    EXPECT_FALSE(tasks_->HasMenuItems(7));
    EXPECT_FALSE(tasks_->HasMenuItems(-1));
    // Index 21 would be the first item of menu page 3. That item holds a 7, but the page lies past
    // the last one, so no value is served instead of the 7.
    const ItemValueCase cases[] = {
        {6, 3, 5}, {6, 20, 0x1234}, {6, 21, std::nullopt}, {6, -1, std::nullopt},
        {9, 0, std::nullopt}, {7, 0, std::nullopt}, {64, 0, std::nullopt},
    };
    for (const ItemValueCase& c : cases) {
        SCOPED_TRACE(c.pageId);
        SCOPED_TRACE(c.itemIndex);
        EXPECT_EQ(tasks_->ItemValue(c.pageId, c.itemIndex), c.value);
    }
}

}  // namespace
