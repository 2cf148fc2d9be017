// The Acquire page's menu: its static block and the item and page handlers.

#include <algorithm>
#include <string>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "core/fpga/fpga_bus.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/acquire/acquire_page.h"

namespace {

namespace item = acquire_item;

constexpr uint16_t kModeParam = 209;
constexpr uint16_t kDepthParam = 210;
constexpr uint16_t kAvgCodeParam = 211;
constexpr uint16_t kAcquireKey = 54;

constexpr int32_t kStopPrompt = 48;
constexpr int32_t kMultiScopePrompt = 80;
constexpr int32_t kRecordPrompt = 22;
constexpr int32_t kIndependentPrompt = 29;

constexpr int32_t kFastAcqEvent = 31;
constexpr int32_t kZoomItemEvent = 1;
constexpr int kRollRangeFirstIndex = 26;

constexpr uint64_t kListItem = 0x2000'0006;
constexpr uint64_t kKnobNumber = 0x2000'4032;
constexpr uint64_t kButton = 0x1;

// Turns a member function into the plain function pointer a menu item stores. The page is looked
// up at each call, so the block holds no page pointer and a key that arrives while no page is
// bound is dropped.
template <void (TaskForAcquire::*Handler)(KeyArg)>
void Call(KeyArg key)
{
    if (TaskForAcquire* page = BoundAcquirePage())
        (page->*Handler)(key);
}

MenuItemDef Item(const char* label, uint64_t flags, uint32_t storage, uint32_t options, uint16_t param,
                 MenuHandler handler)
{
    MenuItemDef def{};
    // Copies the letters without a terminator and relies on the zeroed definition to end the text.
    // A label therefore has to be shorter than the field.
    std::copy_n(label, std::char_traits<char>::length(label), def.label);
    def.flags = flags;
    def.storageType = storage;
    def.optionCount = options;
    def.paramId = param;
    def.handler = handler;
    return def;
}

}  // namespace

std::unique_ptr<MenuBlock> MakeAcquireMenuBlock()
{
    auto block = std::make_unique<MenuBlock>();
    block->lastPage = 0;
    // Seven letters and the terminator make 8.
    std::copy_n("Acquire", 8, block->name);
    MenuPageDef& page = block->pages[0];
    page.pageHandler = &Call<&TaskForAcquire::OnPage>;
    page.items[item::kMode] = Item("Mode", kListItem, menu_storage::kU8, 4, kModeParam, &Call<&TaskForAcquire::OnMode>);
    // Starts hidden until ShowAverageItem reveals it in average mode. The menu does not store its
    // count; UseAvgCode keeps the matching code in parameter 211 instead.
    page.items[item::kAverage] = Item("Average", kKnobNumber | menu_flag::kHidden, menu_storage::kU32, 0,
                                      kItemNotStored, &Call<&TaskForAcquire::OnAverage>);
    page.items[item::kDepth] =
        Item("Mem Depth", kListItem, menu_storage::kU8, 7, kDepthParam, &Call<&TaskForAcquire::OnDepth>);
    page.items[item::kFastAcq] =
        Item("FastAcq", kButton, menu_storage::kU8, 0, kItemNotStored, &Call<&TaskForAcquire::OnFastAcq>);
    page.items[item::kRoll] =
        Item("RoolSwitch", kListItem, menu_storage::kU8, 2, kItemNotStored, &Call<&TaskForAcquire::OnRoll>);
    return block;
}

int32_t TaskForAcquire::ItemValue(int32_t itemId) const { return static_cast<int32_t>(Menu().GetValueLow(itemId)); }

bool TaskForAcquire::IsStopped() const { return services_.state.GetRunStatus(0) == run_status::kStop; }
bool TaskForAcquire::IsMultiScope() const { return services_.state.IsMultiScope() != 0; }

bool TaskForAcquire::IsRecordingOrReplaying() const
{
    return (services_.state.GetFuncActive() & function_flag::kRecordOrReplay) != 0;
}

bool TaskForAcquire::InSlowAutoRange() const
{
    // The range starts at index 26 itself: with an auto sweep, 25 gives false and 26 gives true.
    // ApplyModeKey uses this to limit the mode list.
    return services_.horizontal.GetTimebaseIndex(0) >= kRollRangeFirstIndex &&
           services_.state.GetTrigSweep() == kSweepAuto;
}

void TaskForAcquire::ApplyMode(bool fromModeOrPage)
{
    int source = 0;
    // The trigger source is passed on only if it is a channel; any other source falls back to 0.
    if (fromModeOrPage && IsMultiScope() && IsChannel(services_.trigger.GetSource()))
        source = services_.trigger.GetSource();
    services_.hwCmds.Execute(HwCommand::Make(hw_cmd::kAcquireType, source, ItemValue(item::kMode)));
}

void TaskForAcquire::ShowAverageItem(bool shown)
{
    const uint64_t flags = Menu().GetItemFlags(item::kAverage);
    Menu().SetItemFlags(item::kAverage, shown ? flags & ~menu_flag::kHidden : flags | menu_flag::kHidden);
    services_.state.SetFKnobActive(shown ? 1 : 0);
}

void TaskForAcquire::OnMode(KeyArg key) { ApplyModeKey(key); }

bool TaskForAcquire::ApplyModeKey(KeyArg key)
{
    if (IsStopped()) {
        services_.prompts.Show(kStopPrompt);
        return false;
    }
    const bool averageAllowed = !IsMultiScope() && !InSlowAutoRange();
    // The limit is set before the key is applied so that stepping through the list already
    // respects it. With 3 options, index 3 is no longer offered.
    Menu().SetOptionCount(item::kMode, averageAllowed ? 4 : 3);
    const int32_t old = ItemValue(item::kMode);
    Menu().ApplyKey(key, item::kMode);
    const int32_t mode = ItemValue(item::kMode);
    services_.state.SetAcqMode(mode);
    // Events and setup loads put the value into the item before calling, so old and new are equal
    // for them. Testing the apply code as well makes sure the command is still sent.
    if (mode != old || key.code == menu_key::kApply)
        ApplyMode(true);
    ShowAverageItem(mode == acq_mode::kAverage);
    return true;
}

void TaskForAcquire::OnAverage(KeyArg key)
{
    // While the item is hidden, a left or right key only adds to a counter, left in [0] and right
    // in [1], and the averaging count stays the same.
    if (menu_flag::Has(Menu().GetItemFlags(item::kAverage), menu_flag::kHidden)) {
        if (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight)
            ++hiddenPresses_[key.code == menu_key::kSelectLeft ? 0 : 1];
        return;
    }
    int32_t code = avgCode_;
    if (key.code == menu_key::kSelectLeft)
        --code;
    else if (key.code == menu_key::kSelectRight)
        ++code;
    // The code wraps at both ends of 0 to 12: a step right from 12 gives 13 and becomes 0, a step
    // left from 0 gives -1 and becomes 12.
    if (code < 0)
        code = kLastAvgCode;
    else if (code > kLastAvgCode)
        code = 0;
    UseAvgCode(code);
    ApplyMode(false);
}

void TaskForAcquire::UseAvgCode(int32_t code)
{
    services_.params.PutU8(kAvgCodeParam, static_cast<uint8_t>(code));
    avgCode_ = code;
    // The item shows the count while the parameter, the page and the state keep the code. Code 3
    // gives 2 << 3, so the item reads 16.
    Menu().SetItemValue(item::kAverage, AverageCount(code));
    services_.state.SetAvgCount(code);
}

void TaskForAcquire::OnDepth(KeyArg key) { ApplyDepthKey(key); }

bool TaskForAcquire::ApplyDepthKey(KeyArg key)
{
    if (menu_flag::Has(Menu().GetItemFlags(item::kDepth), menu_flag::kHidden))
        return false;
    int32_t refusal = 0;
    // The first refusal that applies is the one shown, so MultiScope hides a recording and a
    // recording hides a stopped run.
    if (IsMultiScope())
        refusal = kMultiScopePrompt;
    else if (IsRecordingOrReplaying())
        refusal = kRecordPrompt;
    else if (IsStopped())
        refusal = kStopPrompt;
    if (refusal != 0) {
        services_.prompts.Show(refusal);
        return false;
    }
    if (ItemValue(item::kDepth) > kLastDepthCode)
        Menu().SetItemValue(item::kDepth, 1);
    const int32_t old = ItemValue(item::kDepth);
    Menu().ApplyKey(key, item::kDepth);
    const int32_t depth = ItemValue(item::kDepth);
    services_.state.SetMemDepth(depth);
    // A key that leaves the depth unchanged succeeds without disturbing the capture. The apply
    // code goes on, as the item may already have been set before the call.
    if (depth == old && key.code != menu_key::kApply)
        return true;
    if ((services_.state.GetFuncActive() & function_flag::kZoomWindow) != 0)
        SendPageEvent(services_.tasks, task_id::kHorizontal, 3, kZoomItemEvent, 1);
    // The new depth is already in the state here. The frame count and waveform are cleared and
    // acquisition is reset before the mode command goes out.
    services_.core.ClearFrameCount();
    services_.drawer.ClearWaveBuffer();
    services_.bus.ResetAcquire();
    ApplyMode(false);
    return true;
}

void TaskForAcquire::OnFastAcq(KeyArg)
{
    if (IsMultiScope()) {
        services_.prompts.Show(kIndependentPrompt);
        return;
    }
    SendPageEvent(services_.tasks, task_id::kUtility, 3, kFastAcqEvent, 0);
}

void TaskForAcquire::OnRoll(KeyArg key)
{
    Menu().ApplyKey(key, item::kRoll);
    services_.state.SetRollMode(static_cast<uint8_t>(ItemValue(item::kRoll)));
    services_.horizontal.StepTimebase(0, 0);
}

void TaskForAcquire::OnPage(KeyArg key)
{
    // These two updates run for every key, also under MultiScope or when stopped, where the rest
    // is skipped.
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
    services_.state.SyncMenuToRunInfo(task_id::kAcquire);
    if (key.code == menu_key::kMenu || IsMultiScope() || IsStopped())
        return;
    if (key.code == kAcquireKey) {
        if ((services_.state.GetFuncActive() & function_flag::kHelp) != 0) {
            SendHelpRequest(services_.tasks, kAcquireKey);
        } else {
            Menu().SetPage(0);
        }
        return;
    }
    if (key.code == menu_key::kApply)
        ApplyMode(true);
    if (services_.state.GetTimeBaseMode() != 0)
        services_.horizontal.ApplyWindowTimebase(0, 0);
    // A count of 0 or above 8192, the value of code 12, is replaced by 2, the value of code 0.
    const uint32_t count = Menu().GetValueLow(item::kAverage);
    if (count == 0 || count > AverageCount(kLastAvgCode))
        Menu().SetItemValue(item::kAverage, AverageCount(0));
}
