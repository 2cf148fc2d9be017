// The process and display lists, and the passes over them while pages change them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/tasks/task_manager.h"
#include "page_rig.h"

namespace {

using Log = std::vector<std::string>;

// Pages A (6), B (7), C (8) on the process list in that order; D (9) registered only.
class TaskListsTest : public PageRig {
protected:
    // Registering a page logs calls of its own; they are dropped so that each test starts with an
    // empty log.
    void SetUp() override
    {
        a_ = &AddPage(6, "A");
        b_ = &AddPage(7, "B");
        c_ = &AddPage(8, "C");
        d_ = &AddPage(9, "D");
        TakeLog();
    }

    // The member pointer chooses the process or the display list; both add functions share one
    // signature.
    void ListAll(int32_t (TaskManager::*add)(int32_t, uint32_t, uint32_t))
    {
        for (const int32_t id : {6, 7, 8})
            ASSERT_GT(((*tasks_).*add)(id, 0, 0), 0);
    }

    // Asks in id order, so the result shows which pages are listed, not their order in the list.
    std::vector<int32_t> Listed(int32_t (TaskManager::*inList)(int32_t) const)
    {
        std::vector<int32_t> listed;
        for (const int32_t id : {6, 7, 8, 9})
            if (((*tasks_).*inList)(id) == task_result::kListed)
                listed.push_back(id);
        return listed;
    }

    FakePage* a_ = nullptr;
    FakePage* b_ = nullptr;
    FakePage* c_ = nullptr;
    FakePage* d_ = nullptr;
};

struct ProcessPassCase {
    const char* what;
    // Sets what A and B do in their DataProcess.
    std::function<void(FakePage& a, FakePage& b, TaskManager& t)> arrange;
    Log pass;
    // In id order, as Listed returns them.
    std::vector<int32_t> listedAfter;
};

// The pass behaves like a walk that looks up the next entry only after the current page has run.
// An entry removed further ahead is not reached, one appended at the end still runs in the same
// pass, and a page removing itself does not cut off those behind it.
TEST_F(TaskListsTest, PagesThatChangeTheProcessListDuringThePassSeeALinkedListsResults)
{
    const ProcessPassCase cases[] = {
        {"a page removes itself at once",
         [](FakePage& a, FakePage&, TaskManager& t) { a.onDataProcess = [&t] { t.RemoveProcess(6, 0); }; },
         {"A.DataProcess", "B.DataProcess", "C.DataProcess"},
         {7, 8}},
        {"a page removes a later one",
         [](FakePage& a, FakePage&, TaskManager& t) { a.onDataProcess = [&t] { t.RemoveProcess(8, 0); }; },
         {"A.DataProcess", "B.DataProcess"},
         {6, 7}},
        {"a page removes an earlier one",
         [](FakePage&, FakePage& b, TaskManager& t) { b.onDataProcess = [&t] { t.RemoveProcess(6, 0); }; },
         {"A.DataProcess", "B.DataProcess", "C.DataProcess"},
         {7, 8}},
        {"a page removes itself after the pass",
         [](FakePage& a, FakePage&, TaskManager& t) { a.onDataProcess = [&t] { t.RemoveProcess(6, 1); }; },
         {"A.DataProcess", "B.DataProcess", "C.DataProcess"},
         {7, 8}},
        {"a page marked for removal is added again",
         [](FakePage& a, FakePage& b, TaskManager& t) {
             // A marks itself for removal and B then adds it again: the removal is called off, and
             // A does not run a second time in this pass.
             a.onDataProcess = [&t] { t.RemoveProcess(6, 1); };
             b.onDataProcess = [&t] { t.AddProcess(6, 0, 0); };
         },
         {"A.DataProcess", "B.DataProcess", "C.DataProcess"},
         {6, 7, 8}},
        {"a page adds another",
         [](FakePage& a, FakePage&, TaskManager& t) { a.onDataProcess = [&t] { t.AddProcess(9, 0, 0); }; },
         {"A.DataProcess", "B.DataProcess", "C.DataProcess", "D.DataProcess"},
         {6, 7, 8, 9}},
        {"a page removes itself and comes back at the end",
         [](FakePage& a, FakePage&, TaskManager& t) {
             // A runs twice in this pass, since it is re-added behind C. The flag makes the second
             // run do nothing; without it A would append itself again on each run and the pass
             // would not end.
             a.onDataProcess = [&t, done = false]() mutable {
                 if (std::exchange(done, true))
                     return;
                 t.RemoveProcess(6, 0);
                 t.AddProcess(6, 0, 0);
             };
         },
         {"A.DataProcess", "B.DataProcess", "C.DataProcess", "A.DataProcess"},
         {6, 7, 8}},
    };
    for (const ProcessPassCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the list first also restores the order A, B, C, which the cases can change.
        for (const int32_t id : {6, 7, 8, 9})
            tasks_->RemoveProcess(id, 0);
        for (FakePage* page : {a_, b_, c_, d_})
            page->onDataProcess = nullptr;
        ListAll(&TaskManager::AddProcess);
        c.arrange(*a_, *b_, *tasks_);
        TakeLog();
        EXPECT_EQ(tasks_->RunDataProcess(), 0);
        EXPECT_EQ(TakeLog(), c.pass);
        EXPECT_EQ(Listed(&TaskManager::InProcessList), c.listedAfter);
    }
}

// A flag of 1 only marks the entry. C, running later in the same pass, still sees A as listed; the
// entry goes when the pass ends.
TEST_F(TaskListsTest, AnEntryMarkedForRemovalStaysListedForTheRestOfThePass)
{
    ListAll(&TaskManager::AddProcess);
    int32_t seenByC = 0;
    a_->onDataProcess = [this] { tasks_->RemoveProcess(6, 1); };
    c_->onDataProcess = [&] { seenByC = tasks_->InProcessList(6); };
    tasks_->RunDataProcess();
    EXPECT_EQ(seenByC, task_result::kListed);
    EXPECT_EQ(tasks_->InProcessList(6), task_result::kNotListed);
}

TEST_F(TaskListsTest, OverlaysDrawInListOrderWithTheFocusedPageLast)
{
    ListAll(&TaskManager::AddDisplay);
    // Adding a page that is already listed keeps its place in the list but gives it the focus,
    // which C got by being added last. That is why A is drawn last below.
    ASSERT_EQ(tasks_->AddDisplay(6, 0, 0), task_result::kDisplayPresent);
    int popupClears = 0;
    TaskManagerHooks hooks;
    hooks.clearPopupFlags = [&] { ++popupClears; };
    tasks_->BindHooks(hooks);

    EXPECT_EQ(tasks_->DrawOverlays(), 0);
    EXPECT_EQ(TakeLog(), (Log{"B.DrawOverlay", "C.DrawOverlay", "A.DrawOverlay"}));
    ASSERT_EQ(tasks_->SetFocus(7), task_result::kFocusSet);
    EXPECT_EQ(tasks_->DrawOverlays(), 0);
    EXPECT_EQ(TakeLog(), (Log{"A.DrawOverlay", "C.DrawOverlay", "B.DrawOverlay"}));
    EXPECT_EQ(popupClears, 0);
}

// Both ways of having no focus are covered: an empty list, where drawing also answers -1, and a
// refused SetFocus, which takes the focus from C. In the second case the pages are drawn in plain
// list order.
TEST_F(TaskListsTest, WithoutAFocusTheDrawersPopupFlagsAreCleared)
{
    int popupClears = 0;
    TaskManagerHooks hooks;
    hooks.clearPopupFlags = [&] { ++popupClears; };
    tasks_->BindHooks(hooks);
    EXPECT_EQ(tasks_->DrawOverlays(), -1);
    EXPECT_EQ(popupClears, 1);

    ListAll(&TaskManager::AddDisplay);
    ASSERT_EQ(tasks_->SetFocus(9), task_result::kBadTask);  // D is not listed: nobody keeps the focus
    EXPECT_EQ(tasks_->DrawOverlays(), 0);
    EXPECT_EQ(TakeLog(), (Log{"A.DrawOverlay", "B.DrawOverlay", "C.DrawOverlay"}));
    EXPECT_EQ(popupClears, 2);
}

// A takes itself off during its own draw and B takes off C. C would have been drawn last as the
// focused page, so the draw has to notice that it is gone.
TEST_F(TaskListsTest, OverlaysMayTakePagesOffTheDisplayListWhileTheyDraw)
{
    ListAll(&TaskManager::AddDisplay);  // C holds the focus
    a_->onDrawOverlay = [this] { tasks_->RemoveDisplay(6); };
    b_->onDrawOverlay = [this] { tasks_->RemoveDisplay(8); };
    EXPECT_EQ(tasks_->DrawOverlays(), 0);
    EXPECT_EQ(TakeLog(), (Log{"A.DrawOverlay", "B.DrawOverlay"}));
    EXPECT_EQ(Listed(&TaskManager::InDisplayList), (std::vector<int32_t>{7}));
}

// The display list is walked first, in the order of adding (C, A), then the process list. A is on
// both and is skipped the second time, which leaves B.
TEST_F(TaskListsTest, PreFilterReachesEachListedPageOnceAndOrsTheResults)
{
    ASSERT_EQ(tasks_->AddDisplay(8, 0, 0), task_result::kDisplayAdded);
    ASSERT_EQ(tasks_->AddDisplay(6, 0, 0), task_result::kDisplayAdded);
    ASSERT_EQ(tasks_->AddProcess(7, 0, 0), task_result::kProcessAdded);
    ASSERT_EQ(tasks_->AddProcess(6, 0, 0), task_result::kProcessAdded);
    TaskMessage msg{};
    msg.code = task_code::kMenuKey;
    EXPECT_EQ(tasks_->PreFilterAll(msg, 0), 0);
    EXPECT_EQ(TakeLog(), (Log{"C.PreFilter", "A.PreFilter", "B.PreFilter"}));

    // One nonzero answer is enough to make the combined result nonzero.
    b_->preFilterResult = 1;
    EXPECT_EQ(tasks_->PreFilterAll(msg, 0), 1);
}

}  // namespace
