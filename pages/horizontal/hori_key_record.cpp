// The key recording page of the Horizontal page's service menu: its two switches and the
// recorder's part of DataProcess.

#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"

namespace {

namespace item = hori_item;

constexpr int32_t kFileOpenPrompt = 58;

}  // namespace

// The values before and after ApplyKey are compared, so the recorder is started or stopped on a
// change only, and a repeated key does not start a recording twice.
void TaskForHori::OnKeyRecord(KeyArg key)
{
    const int32_t old = ItemValue(item::kOpKeyRec);
    Menu().ApplyKey(key, item::kOpKeyRec);
    const int32_t now = ItemValue(item::kOpKeyRec);
    if (now == 1 && old != 1) {
        if (!recorder_.StartRecording(ItemValue(item::kFileSel))) {
            services_.prompts.Show(kFileOpenPrompt);
            // ApplyKey has already set the item to 1; putting it back lets the next key count as a
            // new start.
            Menu().SetItemValue(item::kOpKeyRec, 0);
            return;
        }
        // Starting one mode ended the other.
        Menu().SetItemValue(item::kKeyPlay, 0);
        services_.tasks.RemoveDisplay(task_id::kHorizontal);
        // Recording advances in KeyRecorderPass, which DataProcess calls, so the page needs its
        // place in the process list.
        services_.tasks.AddProcess(task_id::kHorizontal, 0, 0);
    } else if (now != 1 && old == 1) {
        recorder_.StopRecording();
        services_.tasks.RemoveDisplay(task_id::kHorizontal);
        // This comes after StopRecording, because the idle test asks the recorder whether it still
        // needs passes.
        LeaveProcessWhenIdle();
    }
}

// Works like OnKeyRecord with the roles exchanged: a replay that starts clears the recording item,
// and a file that fails to open leaves that item alone.
void TaskForHori::OnKeyPlay(KeyArg key)
{
    const int32_t old = ItemValue(item::kKeyPlay);
    Menu().ApplyKey(key, item::kKeyPlay);
    const int32_t now = ItemValue(item::kKeyPlay);
    if (now == 1 && old != 1) {
        if (!recorder_.StartReplay(ItemValue(item::kFileSel))) {
            services_.prompts.Show(kFileOpenPrompt);
            Menu().SetItemValue(item::kKeyPlay, 0);
            return;
        }
        Menu().SetItemValue(item::kOpKeyRec, 0);
        services_.tasks.RemoveDisplay(task_id::kHorizontal);
        services_.tasks.AddProcess(task_id::kHorizontal, 0, 0);
    } else if (now != 1 && old == 1) {
        recorder_.StopReplay();
        services_.tasks.RemoveDisplay(task_id::kHorizontal);
        LeaveProcessWhenIdle();
    }
}

void TaskForHori::KeyRecorderPass()
{
    // The keys that work the recording page itself are not recorded.
    const bool onRecordingPage = services_.tasks.GetCurTaskId() == task_id::kHorizontal &&
                                 Menu().GetPage() == MenuModel::ItemPage(item::kOpKeyRec);
    // The need is noted before the pass, so the process entry is given up only by the pass that
    // finishes the recorder's work. Idle passes, such as those during guidance, skip the check.
    const bool needed = recorder_.NeedsPasses();
    recorder_.Pass(onRecordingPage);
    if (needed && !recorder_.NeedsPasses())
        LeaveProcessWhenIdle();
}
