// The guidance key generator, which moves the horizontal position step by step until an end of
// the record, and the reboot test; both run from DataProcess.

#include <array>
#include <cstdio>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "platform/clock.h"
#include "platform/command_runner.h"

namespace {

namespace item = hori_item;
namespace act = hori_activity;

constexpr int32_t kMathFft = 1;
constexpr int32_t kAlternatePrompt = 87;
constexpr int32_t kMathPrompt = 20;
constexpr int32_t kStartPrompt = 49;
constexpr int32_t kStopPrompt = 50;

constexpr uint16_t kRunStopKey = 91;
constexpr uint16_t kPositionLeft = 73;
constexpr uint16_t kPositionRight = 74;
constexpr int32_t kEventKey = 1;
constexpr int32_t kEventStep = 2;

// KeepWindowInRecord's answers: the window stands at the record's start or end.
constexpr int kAtStart = 2;
constexpr int kAtEnd = 3;

// By Speed 0, 1, 2.
constexpr std::array<int64_t, 3> kIntervalMs{5, 1, 10};
// Read with the same index as the intervals: Speed 1 sends a count of 10 after at least 1 ms,
// Speed 2 a count of 1 after at least 10 ms.
constexpr std::array<uint64_t, 3> kStepCounts{4, 10, 1};
constexpr int64_t kStepsBeforeKeysStop = 3;

constexpr int32_t kRebootSeconds = 20;

// A Speed outside 0 to 2 falls back to entry 0, so neither table is read past its end.
size_t SpeedIndex(int32_t speed) { return speed >= 0 && speed < 3 ? static_cast<size_t>(speed) : 0; }

}  // namespace

// Both refusals come before ApplyKey, so the Start item keeps its value. After it, the old and new
// values are compared, and a key that leaves the item unchanged neither restarts nor stops
// guidance.
void TaskForHori::OnGuidanceStart(KeyArg key)
{
    if (IsMultiScopeOn()) {
        services_.prompts.Show(kAlternatePrompt);
        return;
    }
    if (services_.state.GetMathType() == kMathFft) {
        services_.prompts.Show(kMathPrompt);
        return;
    }
    const int32_t old = ItemValue(item::kStart);
    Menu().ApplyKey(key, item::kStart);
    const int32_t start = ItemValue(item::kStart);
    if (start == 1 && old != 1)
        StartGuidance();
    else if (start == 0 && old == 1)
        StopGuidance();
}

void TaskForHori::StartGuidance()
{
    if (!IsStopped())
        SendPageEvent(services_.tasks, scratch_, task_id::kSystem, kEventKey, kRunStopKey, 1);
    const int kept = services_.horizontal.KeepWindowInRecord(0);
    const int32_t direction = ItemValue(item::kDirection);
    // The Start item already holds 1 here and has to go back to 0. Direction 2 is not refused at
    // either end, because GuidanceStep turns round there.
    if ((kept == kAtStart && direction == 0) || (kept == kAtEnd && direction == 1)) {
        services_.prompts.Show(kStopPrompt);
        Menu().SetItemValue(item::kStart, 0);
        return;
    }
    services_.hwCmds.Execute(HwCommand::Make(hw_cmd::kKeepWindow, 0));
    activity_ |= act::kGuidance;
    guidanceSteps_ = 0;
    // Counting from now makes the first step wait a full interval, 5 ms at Speed 0.
    lastStepMs_ = services_.clock.NowMs();
    services_.state.SetGuideRunning(1);
    services_.prompts.Show(kStartPrompt);
    services_.tasks.AddProcess(task_id::kHorizontal, 0, 0);
    services_.tasks.AddDisplay(task_id::kHorizontal, 0, 0);
}

// The activity bit is cleared before LeaveProcessWhenIdle, which tests it and would otherwise keep
// the process entry.
void TaskForHori::StopGuidance()
{
    Menu().SetItemValue(item::kStart, 0);
    activity_ &= ~act::kGuidance;
    LeaveProcessWhenIdle();
    services_.state.SetGuideRunning(0);
    LeaveDisplayWhenIdle();
    services_.prompts.Show(kStopPrompt);
}

// False means that the interval is not over yet, and DataProcess then skips the recorder's pass as
// well. True is also the answer when guidance has just stopped.
bool TaskForHori::GuidanceStep()
{
    // A busy user interface ends guidance only after three steps have been sent; before that it is
    // ignored.
    if (guidanceSteps_ >= kStepsBeforeKeysStop && services_.state.IsUiBusy() != 0) {
        StopGuidance();
        return true;
    }
    const size_t speed = SpeedIndex(ItemValue(item::kSpeed));
    const int64_t now = services_.clock.NowMs();
    if (now - lastStepMs_ < kIntervalMs[speed])
        return false;
    lastStepMs_ = now;
    const int32_t direction = ItemValue(item::kDirection);
    uint16_t key = direction == 1 ? kPositionRight : kPositionLeft;
    if (direction == 2)
        key = alternation_ == 0 ? kPositionLeft : kPositionRight;
    SendPageEvent(services_.tasks, scratch_, task_id::kSystem, kEventStep, key, kStepCounts[speed]);
    ++guidanceSteps_;
    // The answer to the step comes back in scratch_, so it is read before another event can reuse
    // that buffer.
    const auto kept = static_cast<int>(scratch_.eventValue);
    if (kept != kAtStart && kept != kAtEnd)
        return true;
    // The XOR turns 0 into 1 and back, so the next step leaves the end again. StartGuidance does
    // not reset it, so a new run goes on in the last direction.
    if (direction == 2)
        alternation_ = static_cast<int16_t>(alternation_ ^ 1);
    else
        StopGuidance();
    return true;
}

// One run of "reboot" 20 s after the test began; on the board the reboot follows.
void TaskForHori::RebootTestPass()
{
    const int64_t now = services_.clock.NowMs();
    // The 20 s count from the first pass and not from the key that chose the test.
    if (!rebootStartTaken_) {
        rebootStartMs_ = now;
        rebootStartTaken_ = true;
    }
    const int32_t status = SysTools::TimeoutElapsed(rebootStartMs_, now, kRebootSeconds, 0);
    std::printf("TaskForHori :: DataProcess, status = %d \n", status);
    std::fflush(stdout);
    if (status <= 0)
        return;
    runner_.RunShell("reboot");
    // With the activity cleared, a further DataProcess call does not reach this command again.
    activity_ = 0;
    services_.tasks.RemoveProcess(task_id::kHorizontal, kRemoveAfterPass);
}

// The reboot test is compared with the whole word, so it runs only when no other activity bit is
// set. GuidanceStep stands last in its condition and is called only while the Start item and the
// activity bit are both set.
void TaskForHori::DataProcess()
{
    if (activity_ == act::kRebootTest) {
        RebootTestPass();
        return;
    }
    if (ItemValue(item::kStart) == 1 && (activity_ & act::kGuidance) != 0 && !GuidanceStep())
        return;
    KeyRecorderPass();
}

void TaskForHori::LeaveProcessWhenIdle()
{
    // Also called from DataProcess, while the manager walks the process list.
    if ((activity_ & (act::kGuidance | act::kRebootTest)) == 0 && !recorder_.NeedsPasses())
        services_.tasks.RemoveProcess(task_id::kHorizontal, kRemoveAfterPass);
}
