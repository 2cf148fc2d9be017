/*
 * Builds a channel page, publishes it in a per-channel slot for handlers that have no page
 * pointer, and runs its life from stored settings to hardware. Init fills the menu block from the
 * settings, repairs bad list values, then runs item handlers so that the hardware follows the
 * menu. Messages pass the recording, lifecycle and replay checks before they reach the menu as
 * keys. The flags editor_.shown and numOpen_ tell which on-screen keyboard is up; drawing, key
 * filtering and the closing helpers all go by them. Values must be repaired before handlers run,
 * because the handlers index tables with them.
 */
#include "pages/channel/channel_page.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <string>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "core/text/language_list.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "pages/channel/channel_codes.h"
#include "pages/channel/channel_menu.h"

namespace {

namespace ci = channel_item;

// Written when a page is built and destroyed; the handlers that read it run later.
std::array<std::atomic<TaskForChannel*>, kInputChannels> boundPages{};

}  // namespace

TaskForChannel* BoundChannelPage(int channel)
{
    // The range test must come before the cast, since a channel of -1 would turn into a huge
    // index. A null result therefore means either a bad channel or a page that is not built, and
    // callers have to test for it.
    return channel >= 0 && channel < kInputChannels ? boundPages[static_cast<size_t>(channel)].load() : nullptr;
}

TaskForChannel::TaskForChannel(const ChannelLayout& layout, const AcquisitionServices& services,
                               TaskForSystem& system)
    : layout_(layout), services_(services), system_(system), block_(MakeChannelBlock(layout))
{
    // The slot is filled in the body, after the initializers, so a reader finds the menu block in
    // place. The index is unchecked: the layout's channel must be within 0 to kInputChannels - 1.
    boundPages[static_cast<size_t>(Ch())].store(this);
}

TaskForChannel::~TaskForChannel()
{
    TaskForChannel* self = this;
    // The slot is cleared only if it still holds this page, so a replacement built before this
    // destructor runs stays bound. A failed exchange writes the found pointer into its first
    // argument, which is why a local copy of this is passed.
    boundPages[static_cast<size_t>(Ch())].compare_exchange_strong(self, nullptr);
}

// --- helpers ---

void TaskForChannel::Hw(uint32_t id, int value) { services_.hwCmds.Execute(HwCommand::Make(id, Ch(), value)); }

void TaskForChannel::Prompt(int id) { services_.prompts.Show(id); }

bool TaskForChannel::IsCurrent() const { return services_.tasks.GetCurTaskId() == layout_.taskId; }

// The low part is read as signed 16 bits, so 0xFFFF comes back as -1.
int TaskForChannel::ItemValue(int32_t itemId) const { return static_cast<int16_t>(Menu().GetValueLow(itemId)); }

// The item holds the bit pattern of a double, not a converted number. Write such items through
// SetRealValue; a plain integer stored there would read back as an unrelated value.
double TaskForChannel::RealValue(int32_t itemId) const { return std::bit_cast<double>(Menu().GetItemValue(itemId)); }

void TaskForChannel::SetRealValue(int32_t itemId, double value)
{
    Menu().SetItemValue(itemId, std::bit_cast<MenuValue>(value));
}

void TaskForChannel::RunItem(int32_t itemId, KeyArg key)
{
    // An unknown id or an item without a handler is skipped silently, so callers need not check
    // first.
    if (const MenuItemDef* item = Menu().FindItem(itemId); item != nullptr && item->handler != nullptr)
        item->handler(key);
}

void TaskForChannel::ShowItem(int32_t itemId, bool shown)
{
    // The flags are read first so that only the hidden bit changes and the others survive.
    const uint64_t flags = Menu().GetItemFlags(itemId);
    Menu().SetItemFlags(itemId, shown ? flags & ~menu_flag::kHidden : flags | menu_flag::kHidden);
}

void TaskForChannel::OpenOverlay() { services_.tasks.AddDisplay(layout_.taskId, 0, 0); }

void TaskForChannel::CloseOverlay() { services_.tasks.RemoveDisplay(layout_.taskId); }

void TaskForChannel::CloseNumberKeyboard()
{
    // The guard makes repeated calls harmless, so handlers call this without knowing whether the
    // keyboard is open.
    if (!numOpen_)
        return;
    numOpen_ = false;
    CloseOverlay();
}

void TaskForChannel::HideLabelKeyboard()
{
    if (!editor_.shown)
        return;
    editor_.shown = false;
    // SetPage takes an item id, so the page number is multiplied up to the id of the page's first
    // item.
    Menu().SetPage(layout_.pages.label * kItemsPerMenuPage);
    CloseOverlay();
}

bool TaskForChannel::CurrentProbeChosen() const
{
    return ItemValue(ci::kVoltProbeType) == kCurrentProbe;
}

void TaskForChannel::ReloadMenu(bool withValues)
{
    std::array<char, kLanguageTextBytes> language{};
    SysRunState& state = services_.state;
    GetLanguageName(state.LanguageList(), state.GetLanguageIndex(), language);
    const std::string name(language.data());
    // The language name appears twice, as folder and as file suffix: menu file M in language L
    // gives Data/Menu/L/ML.txt.
    const std::string path = "Data/Menu/" + name + "/" + std::string(layout_.menuFile) + name + ".txt";
    if (withValues)
        Menu().LoadMenuFile(path.c_str(), block_.get());
    else
        Menu().ReloadMenuText(path.c_str(), block_.get());
}

// A stored list value outside its options (a blank EEPROM reads 0xFF) indexes tables in the
// handlers and replies: it takes the item's default.
void TaskForChannel::ResetOutOfRangeValues()
{
    const std::unique_ptr<MenuBlock> defaults = MakeChannelBlock(layout_);
    for (int page = 0; page < kChannelMenuPages; ++page) {
        for (int slot = 0; slot < kItemsPerMenuPage; ++slot) {
            const MenuItemDef& fresh = defaults->pages[static_cast<size_t>(page)].items[static_cast<size_t>(slot)];
            const int32_t itemId = page * kItemsPerMenuPage + slot;
            // Items without options, such as the custom values, are left alone here and checked in
            // LoadCustoms. An item with 3 options that holds 255 gets the value of a freshly made
            // block.
            if (fresh.optionCount > 0 && Menu().GetValueLow(itemId) >= fresh.optionCount)
                Menu().SetItemValue(itemId, fresh.value);
        }
    }
}

// --- slots ---

void TaskForChannel::SetDefault()
{
    const ChannelParams& p = layout_.params;
    // The custom values are stored as the bits of a float, the same form StoreCustoms writes and
    // LoadCustoms reads.
    constexpr uint32_t kOne = std::bit_cast<uint32_t>(1.0f);
    // The invert row has to stay first, because the shorter list is made by dropping one row from
    // the front.
    const std::array rows{
        ParamRecord::U8(p.invert, 0),          ParamRecord::U8(p.probe, kUnityProbeCode),
        ParamRecord::U8(p.voltProbeType, 0),   ParamRecord::U8(p.currentProbeType, 0),
        ParamRecord::U8(p.currentProbe, 0),    ParamRecord::U8(p.currentUnit, kUnitAmperes),
        ParamRecord::U8(p.lib, 0),             ParamRecord::U32(p.voltCustom, kOne),
        ParamRecord::U32(p.currentCustom, kOne), ParamRecord::End(),
    };
    // Only CH2's defaults touch its invert parameter; CH1's list starts after it.
    services_.params.PutList(layout_.defaultsInvert ? std::span(rows) : std::span(rows).subspan(1));
    // The rows above change stored parameters, not menu items. Layouts with this flag also set the
    // voltage item at once; otherwise Init's LoadCustoms brings the value in.
    if (layout_.customOneOnDefault)
        SetRealValue(ci::kVoltCustom, 1.0);
    // Resetting the editor zeroes the whole text, which supplies the ending 0 after the copy.
    // kNoLabel must therefore fit in kLabelBytes.
    editor_ = LabelEditor{};
    std::copy_n(kNoLabel.data(), kNoLabel.size(), editor_.text.data());
    editor_.length = static_cast<int>(kNoLabel.size());
    services_.vertical.SetChLabel(Ch(), editor_.text.data());
}

void TaskForChannel::Init()
{
    ReloadMenu(true);
    // This has to run before the first RunItem below: ProbeRatio, for one, indexes its ratio table
    // with the item value unchecked.
    ResetOutOfRangeValues();
    LoadCustoms();
    services_.state.SyncMenuToRunInfo(layout_.taskId);
    const ChannelItems& it = layout_.items;
    const KeyArg apply{menu_key::kApply, 1, 0};
    const auto checkCurrentCustom = [&] {
        ShowItem(it.currentCustom, ItemValue(it.currentProbe) == kCustomCurrentProbe);
        // LoadCustoms accepts sensitivities from 0.05 mV/A, so a stored 0.05 passes there and
        // becomes 1.0 here.
        if (RealValue(it.currentCustom) < 1.0)
            SetRealValue(it.currentCustom, 1.0);
    };
    if (layout_.initReassertsOnState) {
        RunItem(ci::kInvert, apply);
        RunItem(ci::kVoltProbe, apply);
        RunItem(ci::kVoltCustom, apply);
        AgreeUnitOnInit(true);
        Hw(hw_cmd::kVernier, ItemValue(ci::kVernier));
        checkCurrentCustom();
        // The mask has one bit per channel: a mask of 2 means channel 1 is on and channel 0 is
        // off.
        if ((services_.state.GetSourceOnMask() >> Ch()) & 1u)
            services_.vertical.SetChOnOff(Ch(), 1);
        else
            Hw(hw_cmd::kChannelOnOff, 0);
    } else {
        RunItem(ci::kInvert, apply);
        checkCurrentCustom();
        RunItem(ci::kVoltProbe, apply);
        RunItem(ci::kVoltCustom, apply);
        AgreeUnitOnInit(false);
    }
    if (ItemValue(it.lib) == kCustomLib)
        CopyChannelLabelToEditor();
    RunItem(it.labelEnable, apply);
    // The texts are built last, so they show the values as the steps above left them.
    RefreshCustomText(ci::kVoltCustom);
    RefreshCustomText(it.currentCustom);
    RefreshOffsetText();
    if (layout_.initReassertsOnState)
        Menu().SetItemValue(ci::kBias, 0);
}

int32_t TaskForChannel::OnMessage(TaskMessage* msg)
{
    TaskManager& tasks = services_.tasks;
    const uint64_t functions = services_.state.GetFuncActive();
    // This test precedes the lifecycle slots, so during a recording those and the text reload are
    // not reached either.
    if ((functions & function_flag::kRecording) != 0) {
        tasks.SwitchTo(task_id::kUtility);
        Prompt(channel_prompt::kDuringRecording);
        return 0;
    }
    if (RunLifecycleSlot(msg))
        return 0;
    switch (msg->code) {
    case task_code::kReloadTexts:
        ReloadMenu(false);
        return 0;
    case kChannelMessage165:
        if (layout_.ignoresMessage165)
            return 0;
        break;
    default:
        break;
    }
    // Lifecycle slots and text reloads have returned by now, so a key replay blocks just what
    // would go to the menu.
    if ((functions & function_flag::kKeyReplay) != 0) {
        tasks.SwitchTo(tasks.GetPrevTaskId());
        Prompt(channel_prompt::kDuringRecording);
        return 0;
    }
    return Menu().HandleKey(msg->Key());
}

void TaskForChannel::DrawOverlay()
{
    keo_draw& drawer = services_.drawer;
    if (editor_.shown)
        drawer.DrawKeyboard(editor_.cursor, editor_.lowerCase, editor_.text.data());
    // The popup flag is cleared only while this page is the current task, which leaves it alone
    // when another page is in front.
    if (numOpen_)
        drawer.DrawNumberInput(numBoard_);
    else if (IsCurrent())
        drawer.ClearPopupFlag();
}

void TaskForChannel::Deactivate(int32_t reason)
{
    // Other reasons leave an open keyboard up, but the offset text is rebuilt for every reason.
    if (reason == 0 || reason == 2) {
        HideLabelKeyboard();
        CloseNumberKeyboard();
    }
    RefreshOffsetText();
}

void TaskForChannel::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    const KeyArg apply{menu_key::kApply, 1, 0};
    const int value = static_cast<int>(ev->eventValue);
    if (ev->kind == channel_event::kRequest) {
        switch (ev->eventCode) {
        case channel_event::kBwLimit:
            Menu().SetItemValue(ci::kBwLimit, static_cast<MenuValue>(value));
            Hw(hw_cmd::kBwLimit, value);
            break;
        case channel_event::kInvert:
            RunItem(ci::kInvert, apply);
            break;
        case channel_event::kProbeType:
            // Both items are set before either handler runs. Each handler acts only when its item
            // names the other type, so one of the two calls makes the switch and the other does
            // nothing. The apply code is needed because the items already hold the new value.
            Menu().SetItemValue(ci::kVoltProbeType, static_cast<MenuValue>(value));
            Menu().SetItemValue(layout_.items.currentProbeType, static_cast<MenuValue>(value));
            RunItem(ci::kVoltProbeType, apply);
            RunItem(layout_.items.currentProbeType, apply);
            break;
        default:
            break;
        }
    } else if (ev->kind == channel_event::kItem) {
        if (ev->eventCode == channel_event::kVernierToggle) {
            const int vernier = ItemValue(ci::kVernier) ^ 1;
            Menu().SetItemValue(ci::kVernier, static_cast<MenuValue>(vernier));
            Hw(hw_cmd::kVernier, vernier);
            Hw(hw_cmd::kChannelRefresh, 0);
        } else if (ev->eventCode == channel_event::kOffsetText) {
            RefreshOffsetText();
            // Returning here skips CommonTail, which the other events run, including those with an
            // unknown code.
            return;
        }
    }
    CommonTail(apply);
}

void TaskForChannel::Leave(TaskMessage*)
{
    Menu().ClosePopup();
    services_.state.SetFKnobActive(0);
    CloseNumberKeyboard();
    HideLabelKeyboard();
}

void TaskForChannel::Notify(TaskMessage*, int32_t)
{
    if (layout_.notifyWatchesProbe)
        ProbeWatcher();
}

int32_t TaskForChannel::PreFilter(TaskMessage* msg, uint32_t)
{
    // The menu key is consumed with a 1 only while a keyboard is up, where it means close the
    // keyboard. Otherwise 0 lets it go on.
    if (msg == nullptr || msg->code != menu_key::kMenu || (!editor_.shown && !numOpen_))
        return 0;
    HideLabelKeyboard();
    CloseNumberKeyboard();
    CloseOverlay();
    return 1;
}
