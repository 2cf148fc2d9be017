/*
 * Carries the Acquire page through its life: defaults, start-up from the menu file, messages,
 * events, and setup save and load. An event or a loaded setup first fills the menu items, then
 * runs the same handlers a key would, with the no-key code; these copy the items into the system
 * state and send the hardware command. The item therefore has to be set before its handler runs.
 * Menu callbacks find the page through one atomic pointer, set on construction and cleared on
 * destruction.
 */
#include "pages/acquire/acquire_page.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <span>

#include "acquisition/horizontal/xsystem.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/page_menu_path.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/settings_block.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "platform/le_bytes.h"

namespace {

namespace item = acquire_item;

// Written when the page is built and destroyed; the handlers run later.
std::atomic<TaskForAcquire*> boundPage{nullptr};

constexpr uint16_t kModeParam = 209;
constexpr uint16_t kDepthParam = 210;
constexpr uint16_t kAvgCodeParam = 211;
constexpr std::string_view kMenuName = "Acquire";
constexpr std::string_view kTagName = "ACQUIRE";
// Seven values of 8 bytes each. The highest item read through ValueOf is kRoll, id 5, at bytes 40
// to 47.
constexpr size_t kBlockValueBytes = 56;

constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kDepthAdjustedPrompt = 73;

constexpr uint16_t kTimebaseLeft = 76;
constexpr uint16_t kTimebaseScpi = 277;
constexpr uint16_t kCh1Key = 40;
constexpr uint16_t kCh2Key = 41;
constexpr int16_t kDeepRecordDepth = 6;
constexpr int16_t kDepthInsteadOfDeepest = 5;

constexpr std::array<int32_t, 4> kListenedPages{task_id::kSystem, task_id::kDisplay, task_id::kCh1, task_id::kCh2};

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

uint64_t ValueOf(std::span<const uint8_t> values, int32_t itemId)
{
    return LoadLe<uint64_t>(values, static_cast<size_t>(itemId) * 8);
}

// The averaging code of a count 2, 4, .., 8192; nothing for any other count.
std::optional<int32_t> AvgCodeOf(uint64_t count)
{
    // A count of 16 matches code 3; a count of 3 matches no code and gives nothing, so it is not
    // rounded to a neighbour.
    for (int32_t code = 0; code <= kLastAvgCode; ++code)
        if (count == AverageCount(code))
            return code;
    return std::nullopt;
}

// The stored list values lie inside their option lists and the count is one of the counts.
bool IsLoadable(std::span<const uint8_t> values)
{
    struct ListItem {
        int32_t itemId;
        uint64_t options;
    };
    constexpr std::array<ListItem, 3> kLists{{{item::kMode, 4}, {item::kDepth, 7}, {item::kRoll, 2}}};
    // The comparison is unsigned, so a stored negative number looks huge and fails. A mode passes
    // from 0 to 3.
    const auto fits = [&](const ListItem& list) { return ValueOf(values, list.itemId) < list.options; };
    const bool listsFit = std::all_of(kLists.begin(), kLists.end(), fits);
    return listsFit && AvgCodeOf(ValueOf(values, item::kAverage));
}

}  // namespace

TaskForAcquire* BoundAcquirePage() { return boundPage.load(); }

TaskForAcquire::TaskForAcquire(const AcquisitionServices& services)
    : services_(services), block_(MakeAcquireMenuBlock())
{
    boundPage.store(this);
}

TaskForAcquire::~TaskForAcquire()
{
    TaskForAcquire* self = this;
    // Clears the pointer only while it still names this page, so a newer page that has already
    // bound itself is not unbound.
    boundPage.compare_exchange_strong(self, nullptr);
}

void TaskForAcquire::SetDefault()
{
    for (const uint16_t param : {kModeParam, kDepthParam, kAvgCodeParam})
        services_.params.PutU8(param, 0);
    Menu().BindBlock(block_.get());
    Menu().SetItemValue(item::kMode, acq_mode::kNormal);
    ShowAverageItem(false);
    Menu().SetItemValue(item::kDepth, 0);
    Menu().SetItemValue(item::kAverage, AverageCount(0));
    Menu().SetItemValue(item::kRoll, 0);
    services_.state.SetRollMode(0);
    services_.state.SyncMenuToRunInfo(task_id::kAcquire);
}

void TaskForAcquire::Init()
{
    Menu().LoadMenuFile(PageMenuPath(services_.state, kMenuName).c_str(), block_.get());
    if (ItemValue(item::kMode) > acq_mode::kLast)
        Menu().SetItemValue(item::kMode, acq_mode::kNormal);
    const int32_t mode = ItemValue(item::kMode);
    services_.state.SetAcqMode(mode);
    ShowAverageItem(mode == acq_mode::kAverage);

    if (ItemValue(item::kDepth) > kLastDepthCode)
        Menu().SetItemValue(item::kDepth, 1);
    services_.state.SetMemDepth(ItemValue(item::kDepth));

    // The averaging code comes from parameter 211, not from the menu file's count. A stored 200 is
    // past 12, so code 0 is used and written back, giving a count of 2.
    const uint8_t stored = services_.params.GetU8(kAvgCodeParam);
    UseAvgCode(stored > kLastAvgCode ? 0 : stored);

    Menu().SetItemValue(item::kRoll, 0);
    services_.state.SetRollMode(0);
    for (const int32_t source : kListenedPages)
        services_.tasks.AddListener(source, task_id::kAcquire);
    services_.horizontal.StepTimebase(0, 0);
}

int32_t TaskForAcquire::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    // Lifecycle messages and text reloads are handled before the recording test, so they still
    // work during recording or replay; only what remains is turned away.
    if (RunLifecycleSlot(msg))
        return 0;
    switch (msg->code) {
    case task_code::kReloadTexts:
        Menu().ReloadMenuText(PageMenuPath(services_.state, kMenuName).c_str(), block_.get());
        return 0;
    default:
        break;
    }
    if (IsRecordingOrReplaying()) {
        services_.tasks.ShowTask(services_.tasks.GetPrevTaskId(), -1);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    return Menu().HandleKey(msg->Key());
}

void TaskForAcquire::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    bool depthRaised = false;
    // A value outside the item's list would reach the hardware command as an index.
    if (ev->kind == 3 && ev->eventCode == item::kMode && ev->eventValue <= acq_mode::kLast) {
        SetByEvent(item::kMode, ev->eventValue, &TaskForAcquire::ApplyModeKey);
    } else if (ev->kind == 3 && ev->eventCode == item::kDepth && ev->eventValue <= kLastDepthCode) {
        SetByEvent(item::kDepth, ev->eventValue, &TaskForAcquire::ApplyDepthKey);
    } else if (ev->kind == 2 && ev->arg == 0) {
        // Raises the depth by one step and stops at the last code: 4 becomes 5, while 6 stays 6
        // and is applied again.
        const auto raised = static_cast<uint64_t>(std::min<int32_t>(ItemValue(item::kDepth) + 1, kLastDepthCode));
        depthRaised = SetByEvent(item::kDepth, raised, &TaskForAcquire::ApplyDepthKey);
    }
    // Runs for every event, including one whose value was out of range and changed nothing.
    OnPage(kApplyKey);
    services_.prompts.Clear();
    // Shown after the clear that ends every event, or nobody would ever see it.
    if (depthRaised)
        services_.prompts.Show(kDepthAdjustedPrompt);
}

bool TaskForAcquire::SetByEvent(int32_t itemId, uint64_t value, bool (TaskForAcquire::*apply)(KeyArg))
{
    const MenuValue old = Menu().GetItemValue(itemId);
    Menu().SetItemValue(itemId, value);
    if ((this->*apply)(kApplyKey))
        return true;
    // Putting the item back is enough, because both apply functions refuse before they write the
    // new value to the system state.
    Menu().SetItemValue(itemId, old);
    return false;
}

void TaskForAcquire::Leave(TaskMessage*)
{
    Menu().ClosePopup();
    services_.state.SetFKnobActive(0);
}

void TaskForAcquire::Notify(TaskMessage* msg, int32_t)
{
    if (msg == nullptr)
        return;
    const uint16_t code = msg->code;
    if ((code == kTimebaseLeft || code == kTimebaseScpi) &&
        (services_.state.GetFuncActive() & function_flag::kRoll) != 0) {
        // While roll is active, a time base change ends averaging: the mode goes back to normal
        // before the page handler runs.
        if (ItemValue(item::kMode) == acq_mode::kAverage) {
            Menu().SetItemValue(item::kMode, acq_mode::kNormal);
            OnMode(kApplyKey);
        }
        OnPage(msg->Key());
    } else if (ItemValue(item::kDepth) == kDeepRecordDepth && (code == kCh1Key || code == kCh2Key) &&
               services_.horizontal.GetRecordMode() == 1) {
        // With record mode 1, a channel key at depth 6 brings the depth down to 5.
        Menu().SetItemValue(item::kDepth, kDepthInsteadOfDeepest);
        OnDepth(kApplyKey);
        OnPage(kApplyKey);
    }
}

void TaskForAcquire::SaveLoadSetup(TaskMessage* msg)
{
    if (msg != nullptr)
        TransferMenuValues(msg->transfer, kTagName, block_.get(), kBlockValueBytes, IsLoadable,
                           [this](std::span<const uint8_t> values) { ApplyLoadedValues(values); });
}

void TaskForAcquire::ApplyLoadedValues(std::span<const uint8_t> values)
{
    Menu().LoadValues(block_.get(), values);
    // The block holds the count, not the code, so the code is found again here. The result is used
    // without a test because IsLoadable accepts only counts that have one.
    UseAvgCode(*AvgCodeOf(ValueOf(values, item::kAverage)));
    hiddenPresses_ = {};
    // The items are loaded by now, so the handlers see old and new as equal and send their
    // commands only because of the apply code.
    OnMode(kApplyKey);
    OnDepth(kApplyKey);
    OnPage(kApplyKey);
}
