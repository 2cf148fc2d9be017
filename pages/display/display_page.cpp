/*
 * Builds the page's menu block, registers the page for the menu and command handlers, and carries
 * its settings from defaults, menu files and setups to the drawer, the system state and the
 * hardware. SetDefault binds and fills the block; Init loads the menu file into it, repairs the
 * values and then sends them out. Much of the sending goes through the menu handlers with
 * kApplyKey, which works on the stored value without changing it by a step. A message passes the
 * recording check and the lifecycle slots before it reaches the menu keys and OnPage.
 */
#include "pages/display/display_page.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "core/state/function_flags.h"
#include "core/state/persistence_codes.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/page_menu_path.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/settings_block.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/display/display_items.h"
#include "platform/le_bytes.h"

namespace {

namespace item = display_item;

// Written when the page is built and destroyed; the handlers run later.
std::atomic<TaskForDisplay*> boundPage{nullptr};

constexpr std::string_view kMenuName = "Display";
constexpr std::string_view kTagName = "DISPLAY";
// Item ids 0 to 13 take 14 slots of 8 bytes each, which makes 112.
constexpr size_t kBlockValueBytes = 112;
constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kMenuEvent = 4;

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

constexpr std::array<ParamRecord, 6> kDefaultParams{
    ParamRecord::U8(display_param::kGridBright, 50), ParamRecord::U8(display_param::kWaveBright, 50),
    ParamRecord::U8(display_param::kBackLight, 50),  ParamRecord::U8(display_param::kMenuTims, 3),
    ParamRecord::U8(display_param::kTransparent, 1), ParamRecord::End(),
};

// Each value is a little-endian 64-bit word at its id times 8, so Persist, item 5, starts at byte
// 40.
uint64_t ValueOf(std::span<const uint8_t> values, int32_t itemId)
{
    return LoadLe<uint64_t>(values, static_cast<size_t>(itemId) * 8);
}

// Only list items can make a block fail. Number items out of range pass and are clamped in
// ApplyLoadedValues. The comparison is unsigned over all 64 bits, so a negative pattern counts as
// too large.
bool IsLoadable(std::span<const uint8_t> values)
{
    return std::all_of(kDisplayRanges.begin(), kDisplayRanges.end(), [&](const DisplayItemRange& range) {
        return !range.isList || ValueOf(values, range.itemId) <= static_cast<uint64_t>(range.max);
    });
}

}  // namespace

TaskForDisplay* BoundDisplayPage() { return boundPage.load(); }

TaskForDisplay::TaskForDisplay(const AcquisitionServices& services)
    : services_(services), block_(MakeDisplayMenuBlock())
{
    // Stored last, when the services and the block are in place, so no handler finds a page
    // without them.
    boundPage.store(this);
}

TaskForDisplay::~TaskForDisplay()
{
    TaskForDisplay* self = this;
    // Clears the pointer only if it still names this page, so a page built later stays bound. The
    // exchange needs a variable for the expected value, because it overwrites it on failure.
    boundPage.compare_exchange_strong(self, nullptr);
}

void TaskForDisplay::SetDefault()
{
    services_.params.PutList(kDefaultParams);
    // Bound before the loop, which writes the defaults through Menu().
    Menu().BindBlock(block_.get());
    for (const DisplayItemRange& range : kDisplayRanges)
        Menu().SetItemValue(range.itemId, static_cast<MenuValue>(range.byDefault));
    Sync();
}

void TaskForDisplay::Init()
{
    Menu().LoadMenuFile(PageMenuPath(services_.state, kMenuName).c_str(), block_.get());
    // Has to come before the values are used, since the file may hold some that are out of range.
    RepairStoredValues();
    keo_draw& drawer = services_.drawer;
    drawer.SetGridBrightness(ItemValue(item::kGridBright));
    drawer.SetWaveBrightness(ItemValue(item::kWaveBright));
    drawer.LoadAuxPalette();
    if (ItemValue(item::kColor) != 0)
        drawer.LoadTracePalettes(ItemValue(item::kColorInvert));
    Sync();
    OnType(kApplyKey);
    ApplyBacklight();
    OnColor(kApplyKey);
    OnMenuTims(kApplyKey);
    OnTransparent(kApplyKey);
    // OnColor, OnMenuTims and OnTransparent do not sync by themselves, and ApplyBacklight may have
    // clamped its item.
    Sync();
    RunHwCommand(hw_cmd::kRefreshMode, item::kPersist);
    services_.tasks.AddListener(task_id::kAcquire, task_id::kDisplay);
}

// A bad value becomes the default and not the nearest limit, unlike a loaded brightness, which is
// clamped.
void TaskForDisplay::RepairStoredValues()
{
    for (const DisplayItemRange& range : kDisplayRanges) {
        const int32_t value = ItemValue(range.itemId);
        if (value < range.min || value > range.max)
            Menu().SetItemValue(range.itemId, static_cast<MenuValue>(range.byDefault));
    }
}

int32_t TaskForDisplay::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    // During a recording every message ends here, lifecycle messages included: the utility page
    // comes up with a prompt.
    if ((services_.state.GetFuncActive() & function_flag::kRecording) != 0) {
        services_.tasks.SwitchTo(task_id::kUtility);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    if (RunLifecycleSlot(msg))
        return 0;
    switch (msg->code) {
    case task_code::kReloadTexts:
        Menu().ReloadMenuText(PageMenuPath(services_.state, kMenuName).c_str(), block_.get());
        return 0;
    default:
        break;
    }
    // The item handlers run before OnPage, so its Sync sees the value the key has just set. The
    // menu's result is what the caller gets.
    const int32_t result = Menu().HandleKey(msg->Key());
    if (msg->code == task_code::kMenuKey)
        OnPage(msg->Key());
    return result;
}

// The items themselves are overwritten, so the earlier type and persistence are gone from the menu
// as well as from the hardware.
void TaskForDisplay::Deactivate(int32_t)
{
    Menu().SetItemValue(item::kType, 0);
    OnType(kApplyKey);
    Menu().SetItemValue(item::kPersist, static_cast<MenuValue>(persistence::kMinimum));
    OnPersist(kApplyKey);
}

void TaskForDisplay::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev != nullptr && ev->kind == kMenuEvent && ev->eventCode == 0)
        OnMenuTims(kApplyKey);
}

void TaskForDisplay::Leave(TaskMessage*)
{
    Menu().ClosePopup();
    services_.state.SetFKnobActive(0);
}

void TaskForDisplay::SaveLoadSetup(TaskMessage* msg)
{
    if (msg != nullptr)
        TransferMenuValues(msg->transfer, kTagName, block_.get(), kBlockValueBytes, IsLoadable,
                           [this](std::span<const uint8_t> values) { ApplyLoadedValues(values); });
}

void TaskForDisplay::ApplyLoadedValues(std::span<const uint8_t> values)
{
    // The values go into the block first; the calls below read them back item by item, clamp the
    // brightness values and pass them on.
    Menu().LoadValues(block_.get(), values);
    OnType(kApplyKey);
    const int32_t grid = std::clamp(ItemValue(item::kGridBright), kBrightnessMin, kBrightnessMax);
    Menu().SetItemValue(item::kGridBright, static_cast<MenuValue>(grid));
    services_.drawer.SetGridBrightness(grid);
    // Reaches the drawer only if the loaded Color is 0; otherwise OnColor below loads the trace
    // palettes.
    OnWaveBright(kApplyKey);
    ApplyBacklight();
    OnPersist(kApplyKey);
    OnColor(kApplyKey);
    OnColorInvert(kApplyKey);
    Sync();
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
}

void TaskForDisplay::Sync() { services_.state.SyncMenuToRunInfo(task_id::kDisplay); }

void TaskForDisplay::RunHwCommand(uint32_t command, int32_t itemId)
{
    // Reads the item at the moment of the call, so a handler must have stored the new value
    // before.
    services_.hwCmds.Execute(HwCommand::Make(command, ItemValue(itemId)));
}
