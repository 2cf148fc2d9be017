// The Horizontal page's display items: time-base mode (YT or XY), main or zoom window, and the
// split screen of MultiScope.

#include <array>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "platform/fpga_registers.h"

namespace {

namespace item = hori_item;
namespace ff = function_flag;

constexpr int32_t kXyPrompt = 18;
constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kStopPrompt = 48;
constexpr int32_t kRollPrompt = 85;
constexpr int32_t kAlternatePrompt = 87;
constexpr int32_t kPassFailPrompt = 88;
constexpr int32_t kFftSplitPrompt = 103;
constexpr int32_t kFftDisplayPrompt = 104;

constexpr int kRollRangeIndex = 25;  // time bases above it roll with auto sweep
constexpr int kMathFft = 1;
constexpr int32_t kCursorItem = 14;

struct Window {
    int centre;
    int height;
};
// Taking half the height to each side of the centre, the full window covers 33 to 433. The split
// halves cover 33 to 233 and 233 to 433, so together they fill it exactly.
constexpr Window kFullWindow{233, 400};
constexpr Window kZoomWindow{305, 280};
constexpr Window kSplitTop{133, 200};
constexpr Window kSplitBottom{333, 200};
constexpr std::array<int, 4> kZoomedSources{source_id::kCh1, source_id::kCh2, source_id::kRefA, source_id::kRefB};

constexpr int32_t kEventItem = 3;
constexpr int32_t kEventRefresh = 4;
constexpr int32_t kEventPage = 2;

}  // namespace

// Runs before the key is applied, so a refusal leaves the menu item as it was. The first matching
// case decides the prompt, and 0 means that none matched: with MultiScope on and the run stopped,
// the MultiScope prompt is the one shown.
bool TaskForHori::RefusedTimeBaseMode()
{
    const uint64_t functions = Functions();
    int32_t prompt = 0;
    if (IsMultiScopeOn())
        prompt = kAlternatePrompt;
    else if ((functions & ff::kPassFail) != 0)
        prompt = kPassFailPrompt;
    else if (IsStopped())
        prompt = kStopPrompt;
    else if ((services_.state.GetSourceOnMask() & (1u << source_id::kMath)) != 0 &&
             services_.state.GetMathType() == kMathFft && services_.state.GetFftDisplayMode() != 0)
        prompt = kFftDisplayPrompt;
    if (prompt == 0)
        return false;
    services_.prompts.Show(prompt);
    return true;
}

void TaskForHori::SwitchToYt()
{
    // The YT state is set before the cursor page is told, so handlers that look at it find the new
    // mode. With cursors on, that page then gets item 14 with 0 and afterwards with 1, in this
    // order.
    TaskManager& tasks = services_.tasks;
    services_.state.SetTimeBaseMode(0);
    services_.state.SetXYOn(0);
    services_.state.ClearFuncActive(ff::kXY);
    SendPageEvent(tasks, scratch_, task_id::kCursor, kEventRefresh, 0, 0);
    if ((Functions() & ff::kCursors) != 0) {
        SendPageEvent(tasks, scratch_, task_id::kCursor, kEventItem, kCursorItem, 0);
        SendPageEvent(tasks, scratch_, task_id::kCursor, kEventItem, kCursorItem, 1);
    }
}

bool TaskForHori::SwitchToXy()
{
    TaskManager& tasks = services_.tasks;
    services_.state.SetXYOn(1);
    if (services_.horizontal.GetTimebaseIndex(0) > kRollRangeIndex && services_.state.GetTrigSweep() == kSweepAuto) {
        services_.prompts.Show(kRollPrompt);
        // ApplyKey has already put the item on XY by now, so the refusal has to set it back to 0.
        // Index 25 is still accepted; 26 with auto sweep is not.
        Menu().SetItemValue(item::kTimeBase, 0);
        return false;
    }
    // The zoom handler refuses in XY, which item 0 already holds, so the window closes here.
    if ((Functions() & ff::kZoomWindow) != 0) {
        Menu().SetItemValue(item::kType, 0);
        SetZoomWindows(false);
    }
    services_.state.SetFuncActive(ff::kXY);
    services_.state.SyncMenuToRunInfo(task_id::kHorizontal);
    SendPageEvent(tasks, scratch_, task_id::kCursor, kEventRefresh, 1, 0);
    if ((Functions() & ff::kCursorsOrMarks) != 0)
        SendPageEvent(tasks, scratch_, task_id::kCursor, kEventItem, kCursorItem, 1);
    if ((Functions() & ff::kStorageView) != 0)
        SendPageEvent(tasks, scratch_, task_id::kStorage, kEventRefresh, 0, 0);
    return true;
}

void TaskForHori::OnTimeBaseMode(KeyArg key) { ApplyTimeBaseModeKey(key); }

// Returns false when the mode was refused, and true when it was applied or when the key changed
// nothing.
bool TaskForHori::ApplyTimeBaseModeKey(KeyArg key)
{
    if (RefusedTimeBaseMode())
        return false;
    const int32_t old = ItemValue(item::kTimeBase);
    Menu().ApplyKey(key, item::kTimeBase);
    const int32_t mode = ItemValue(item::kTimeBase);
    // kApply goes on even with an unchanged value, so the mode already in the item can be applied
    // again.
    if (mode == old && key.code != menu_key::kApply)
        return true;
    if (mode == 0)
        SwitchToYt();
    else if (!SwitchToXy())
        return false;
    // Sent after the switch has succeeded: a refused XY returns above, so the hardware is not told
    // of a mode that the menu has just given up.
    services_.hwCmds.Execute(HwCommand::Make(hw_cmd::kXyMode, mode));
    // If the active source is a channel, it is turned on in both modes; another active source is
    // left alone.
    const int selected = services_.state.GetActiveCh();
    if (IsChannel(selected))
        services_.vertical.SetChOnOff(selected, 1);
    services_.horizontal.StepTimebase(0, 0);
    return true;
}

bool TaskForHori::RefusedZoom()
{
    const uint64_t functions = Functions();
    SysRunState& state = services_.state;
    const bool rolling =
        services_.horizontal.GetAcqTimebaseIndex(0) > kRollRangeIndex && state.GetTrigSweep() == kSweepAuto;
    // The order of the tests decides which prompt is shown. back marks the two cases, rolling and
    // XY, that also force the item to 0; in the others it keeps its value, so a zoom that is
    // already open stays selected while recording refuses the key.
    int32_t prompt = 0;
    bool back = false;
    if (state.GetRunStatus(0) == run_status::kScan || rolling) {
        prompt = kRollPrompt;
        back = true;
    } else if ((functions & ff::kRecording) != 0) {
        prompt = kRecordingPrompt;
    } else if ((functions & ff::kFft) != 0 && state.GetFftDisplayMode() != 0) {
        prompt = kFftDisplayPrompt;
    } else if ((functions & ff::kFft) != 0 && state.GetFftSplitScreen() != 0) {
        prompt = kFftSplitPrompt;
    } else if ((functions & ff::kPassFail) != 0 || state.GetPfMaskShown() != 0) {
        prompt = kPassFailPrompt;
    } else if (ItemValue(item::kTimeBase) == 1) {
        prompt = kXyPrompt;
        back = true;
    } else if (IsMultiScopeOn()) {
        prompt = kAlternatePrompt;
    }
    if (prompt == 0)
        return false;
    if (back)
        Menu().SetItemValue(item::kType, 0);
    services_.prompts.Show(prompt);
    return true;
}

// The flag and the source windows change together here, so opening, closing and undoing a failed
// zoom go through the same steps. CH1, CH2 and the references A and B get the new window; other
// sources keep theirs.
void TaskForHori::SetZoomWindows(bool on)
{
    if (on)
        services_.state.SetFuncActive(ff::kZoomWindow);
    else
        services_.state.ClearFuncActive(ff::kZoomWindow);
    const Window window = on ? kZoomWindow : kFullWindow;
    for (const int source : kZoomedSources)
        services_.state.SetSourceWindow(source, window.centre, window.height);
}

void TaskForHori::OnZoom(KeyArg key) { ApplyZoomKey(key); }

// As with the time-base mode, false means refused, and an unchanged item counts as success without
// further work unless the code is kApply.
bool TaskForHori::ApplyZoomKey(KeyArg key)
{
    if (RefusedZoom())
        return false;
    const int32_t old = ItemValue(item::kType);
    Menu().ApplyKey(key, item::kType);
    const bool on = IsZoomItemOn();
    if (static_cast<int32_t>(on) == old && key.code != menu_key::kApply)
        return true;
    SetZoomWindows(on);
    services_.state.SyncMenuToRunInfo(task_id::kHorizontal);
    // The flag and windows are already set when the command runs, which is why a result of -1 has
    // to undo them. A failure while closing is not undone: the zoom stays off in the menu and the
    // state.
    if (services_.hwCmds.Execute(HwCommand::Make(hw_cmd::kZoom, on ? 1 : 0)) == -1 && on) {
        // The window could not be placed: the flag and windows go back with the item.
        Menu().SetItemValue(item::kType, 0);
        SetZoomWindows(false);
        services_.state.SyncMenuToRunInfo(task_id::kHorizontal);
    }
    SendPageEvent(services_.tasks, scratch_, task_id::kCursor, kEventPage, 0, 0);
    if ((Functions() & ff::kRecordOrReplay) != 0) {
        services_.horizontal.StepTimebase(0, 0);
        services_.state.SetUiBusy();
    }
    return true;
}

// Items 3 and 8 show one setting; the key acts on the item whose soft key it is.
void TaskForHori::OnSplit(KeyArg key)
{
    if (!IsMultiScopeOn())
        return;
    // kApply is not tied to the page on display, so it acts on kSplit even while page 1 is shown;
    // a soft key acts on the item of its own page.
    const bool fromPage1 =
        Menu().GetPage() == MenuModel::PageOfItem(item::kSplitOnPage1) && key.code != menu_key::kApply;
    Menu().ApplyKey(key, fromPage1 ? item::kSplitOnPage1 : item::kSplit);
    const int32_t split = ItemValue(fromPage1 ? item::kSplitOnPage1 : item::kSplit);
    // The value is written to both items, including the one it came from, so the two pages agree
    // whichever key was used.
    Menu().SetItemValue(item::kSplit, static_cast<MenuValue>(split));
    Menu().SetItemValue(item::kSplitOnPage1, static_cast<MenuValue>(split));
    services_.bus.WriteReg(fpga_reg::kSplitScreen, static_cast<uint16_t>(split));
    // While stopped, the read latch is raised and dropped again; the pulse has to follow the split
    // register's write and must end at 0.
    if (IsStopped()) {
        services_.bus.WriteReg(fpga_reg::kReadLatch, 1);
        services_.bus.WriteReg(fpga_reg::kReadLatch, 0);
    }
    services_.state.SetSplitScreen(split);
    // The channels take half windows when split is 1 and the MultiScope item is 1, CH1 above and
    // CH2 below. In any other case both get the full window, which also restores them when the
    // split is turned off.
    const bool split2 = split == 1 && ItemValue(item::kMultiScope) == 1;
    const Window ch1 = split2 ? kSplitTop : kFullWindow;
    const Window ch2 = split2 ? kSplitBottom : kFullWindow;
    services_.state.SetSourceWindow(source_id::kCh1, ch1.centre, ch1.height);
    services_.state.SetSourceWindow(source_id::kCh2, ch2.centre, ch2.height);
    SendPageEvent(services_.tasks, scratch_, task_id::kCursor, kEventPage, 4, 0);
}
