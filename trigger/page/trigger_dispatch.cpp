// The trigger menu's dispatch: item kinds, the type selection, the knob lists and the path
// from every change to the hardware.

#include <algorithm>
#include <optional>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/panel/front_panel.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"
#include "trigger/page/trigger_knob_lists.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;
namespace menu_page = trigger_menu_page;

constexpr uint16_t kKeyTrigger = 48;
constexpr uint16_t kKeyF4 = 36;
// Runs a handler on the values the items already hold, without stepping them.
constexpr KeyArg kNoKey{menu_key::kApply, 1, 0};
constexpr int kSlotChannelField = 2;
constexpr int kSlotChannelValue = 3;
constexpr int kMultiScopePauseMs = 200;
// TriggerTypeSelect keeps the two levels of Slope, Runt and Window at least this many codes apart.
constexpr int kLevelGap = 10;
constexpr uint16_t kSourceOptions = 4;
constexpr int kStateSlots = 6;

// RefreshTail uses this to leave knob turns out of its MultiScope restart.
bool IsSelectKnob(uint16_t code)
{
    return code == menu_key::kSelectLeft || code == menu_key::kSelectRight || code == menu_key::kSelect;
}

// The source items of Edge and Pulse and the options MultiScope leaves of them, by the
// channels on: bit 0 CH1, bit 1 CH2.
struct MultiScopeSources {
    uint64_t value;
    uint32_t mask;
};
// Indexed by the two channel bits; a set mask bit removes an option. With CH2 alone on, index 2
// gives value 1 and mask 13, binary 1101, so just option 1 remains. With both on, mask 12 leaves 0
// and 1, and OnMultiScopeTriggerKey replaces the value.
constexpr std::array<MultiScopeSources, 4> kMultiScopeSources{{{0, 15}, {0, 14}, {1, 13}, {0, 12}}};

}  // namespace

// An unknown id is dropped. The classic handlers get the item first, then the bus handlers, and
// the row's kind decides just for what both left over. A handler that returns true therefore
// replaces the general action below.
void TaskForTrigger::OnItem(int32_t itemId, KeyArg key)
{
    const std::optional<TriggerItemRow> row = FindTriggerItem(itemId);
    if (!row || OnClassicItem(itemId, key) || OnBusItem(itemId, key))
        return;
    switch (row->kind) {
    case TriggerItemKind::kType:
        TriggerTypeSelect(key);
        break;
    case TriggerItemKind::kParaSet:
        ParaSetKnob(GetTriggerType(), key);
        break;
    case TriggerItemKind::kList:
        Menu().ApplyKey(key, itemId);
        break;
    case TriggerItemKind::kLink:
        ShowItemPage(row->target);
        break;
    case TriggerItemKind::kBackToSaved:
        // SetPage takes an item id while the saved page is a page number, so it is multiplied up
        // to the first item of that page.
        Menu().SetPage(Menu().GetSavedPage() * kItemsPerMenuPage);
        break;
    case TriggerItemKind::kCommonSet:
        // No key of the Common page reaches a bus editor: one left open would stay on screen.
        CloseBusEditors();
        SaveAndShow(item::kMode);
        break;
    case TriggerItemKind::kWhen:
        SaveAndShow(item::kWhenSel);
        break;
    case TriggerItemKind::kNoOp:
    case TriggerItemKind::kHook:
        break;
    }
}

void TaskForTrigger::ShowItemPage(int32_t itemId)
{
    Menu().ClosePopup();
    Menu().SetPage(itemId);
}

void TaskForTrigger::SaveAndShow(int32_t itemId)
{
    // The page must be saved before the new one is shown, or kBackToSaved would lead back to the
    // page it was pressed on.
    Menu().SavePage();
    ShowItemPage(itemId);
}

void TaskForTrigger::ShowTypeMainPage() { Menu().SetPage(TypeRow(GetTriggerType()).mainType); }

// Relies on the menu layout: on each type's main page the parameter item directly follows the type
// item.
int32_t TaskForTrigger::ParaSetItemOf(int typeValue) const { return TypeRow(typeValue).mainType + 1; }

void TaskForTrigger::ParaSetKnob(int typeValue, KeyArg key)
{
    // The type indexes knobLists_, so a value outside the known types ends here.
    if (typeValue < 0 || typeValue >= type::kCount)
        return;
    KnobList& list = knobLists_[static_cast<size_t>(typeValue)];
    // Taken before the walk, because the knob may change the CAN format. The comparison afterwards
    // then clears the identifier, which was entered for the other format.
    const uint64_t canFormat = Menu().GetValueLow(item::kCanFormat);
    WalkKnobList(list, ParaSetItemOf(typeValue), key);
    if (list.toggle == 0)
        CloseBusEditors();
    if (typeValue == type::kCan && Menu().GetValueLow(item::kCanFormat) != canFormat)
        ClearCanId();
}

void TaskForTrigger::WalkKnobList(KnobList& list, int32_t paraSetItem, KeyArg key)
{
    // Page down starts the list again at its first entry. The reset comes before ApplyKnobKey so
    // that the key works on the reset list.
    if (key.code == menu_key::kPageDown) {
        list.position = 0;
        list.cursor = 0;
        list.StopEditing();
    }
    Menu().ApplyKnobKey(&list, key);
    ShowKnobEditing(list);
    // The parameter item shows as active exactly while the list is toggled on.
    SetItemFlag(paraSetItem, menu_flag::kKnobActive, list.toggle != 0);
}

void TaskForTrigger::ShowKnobEditing(const KnobList& list)
{
    // While the list is active the trigger task stays registered for display. When it ends, the
    // keyboard closes, and the display is dropped if the bus state is 0; a bus in use still needs
    // it.
    if (list.toggle != 0) {
        services_.tasks.AddDisplay(task_id::kTrigger, 0, 0);
        return;
    }
    CloseNumberKeyboard();
    if (ItemValue(item::kBusState) == 0)
        services_.tasks.RemoveDisplay(task_id::kTrigger);
}

// Works in two stages: with the number keyboard open a call closes that and leaves the list as it
// is, and the next call ends the list editing. Both return 1.
int32_t TaskForTrigger::EndKnobEditing()
{
    if (numKeyboardOpen_ != 0) {
        CloseNumberKeyboard();
        return 1;
    }
    services_.state.SetNaviStopLed(0);
    services_.state.SetNaviArrowLeds(0);
    Menu().ClearMenuFlagsLow();
    const int typeValue = GetTriggerType();
    // A type with one list entry or none has nothing to edit itself, so the list of the current
    // decode type is reset in its place, and the active flags are cleared from the decode items
    // on.
    const bool typeHasList = KnobListItems(static_cast<size_t>(typeValue)).size() > 1;
    const size_t index =
        typeHasList ? static_cast<size_t>(typeValue) : kDecodeKnobListBase + static_cast<size_t>(ItemValue(item::kDecodeType));
    // The index may come from a menu value, so it is capped at the last list.
    KnobList& list = knobLists_[std::min(index, knobLists_.size() - 1)];
    list.position = 0;
    list.toggle = 0;
    list.StopEditing();
    list.cursor = 0;
    const int32_t first = typeHasList ? TypeRow(typeValue).mainType : item::kDecodeType;
    for (int32_t id = first; id < first + kStateSlots; ++id)
        Menu().SetItemFlags(id, Menu().GetItemFlags(id) & ~menu_flag::kKnobActive);
    return 1;
}

void TaskForTrigger::CloseNumberKeyboard()
{
    const int typeValue = GetTriggerType();
    const bool busEditor = typeValue == type::kRs232 || typeValue == type::kSpi || typeValue == type::kCan ||
                           typeValue == type::kLin;
    // Tested before numKeyboardOpen_ is cleared below. The display stays registered for the four
    // types named above and while any of the low four menu flags is set.
    if (numKeyboardOpen_ != 0 && !busEditor && (Menu().GetMenuFlags() & 0xF) == 0)
        services_.tasks.RemoveDisplay(task_id::kTrigger);
    // Every list is cleared, not just the current one, since the type may have changed since the
    // keyboard was opened.
    for (KnobList& list : knobLists_)
        list.entryFlag = 0;
    numKeyboardOpen_ = 0;
}

void TaskForTrigger::ApplyModeAndCoupling()
{
    {
        // The lock covers the two state writes and is released before the trigger calls. The state
        // comes first because ApplyCoupling is handed no value and needs the new coupling in
        // place.
        SemLockGuard lock(*Owner().menuLock);
        services_.state.SetTrigSweep(static_cast<int16_t>(ItemValue(item::kMode)));
        services_.state.SetTrigCoupling(static_cast<int16_t>(ItemValue(item::kCoupling)));
    }
    services_.trigger.ApplyCoupling();
    services_.trigger.SetSweep(ItemValue(item::kMode));
}

void TaskForTrigger::OnMultiScopeTriggerKey()
{
    const uint16_t on = services_.state.GetSourceOnMask() & 3u;
    MultiScopeSources choice = kMultiScopeSources[on];
    // With both channels on either source is valid, so the present Edge choice is kept and copied
    // to Pulse too.
    if (on == 3)
        choice.value = Menu().GetValueLow(item::kEdgeSource);
    for (const int32_t source : {item::kEdgeSource, item::kPulseSource}) {
        Menu().SetItemValue(source, choice.value);
        Menu().SetOptionMask(source, choice.mask);
    }
    TriggerApply();
}

// The trigger key reselects the current type from scratch before the refresh; other keys go
// straight to it. MultiScope takes its own path and returns early, and in scan mode the refresh is
// skipped after the type has been selected.
int32_t TaskForTrigger::TriggerDispatch(KeyArg key)
{
    if (key.code == kKeyTrigger) {
        if (IsHelpMode())
            EchoToHelp(kKeyTrigger);
        Menu().SetItemValue(item::kEventTable, 0);
        EndKnobEditing();
        if (IsMultiScope()) {
            OnMultiScopeTriggerKey();
            return 0;
        }
        // MultiScope narrows these items with a mask; outside it both offer their four options.
        Menu().SetOptionCount(item::kEdgeSource, kSourceOptions);
        Menu().SetOptionCount(item::kPulseSource, kSourceOptions);
        TriggerTypeSelect(kNoKey);
        if (services_.state.GetRunStatus(0) == run_status::kScan)
            return 0;
    }
    services_.bus.WaitStateReady();
    // The type's hook runs after the wait and before RefreshTail, so the level and front-end
    // updates there see what it changed.
    RefreshHook(GetTriggerType(), key);
    if (key.code == kKeyTrigger)
        ShowTypeMainPage();
    else if (key.code == menu_key::kPageDown)
        CloseNumberKeyboard();
    RefreshTail(key);
    return 0;
}

void TaskForTrigger::RefreshTail(KeyArg key)
{
    services_.sequences.LoadFrontEndWord(&services_.runInfo);
    services_.trigger.StepLevel(0);
    const int source = services_.trigger.GetSource();
    services_.sequences.SetChannelField(source, kSlotChannelField, kSlotChannelValue);
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
    // On these two pages no knob list of the trigger type is in use, and F4 on a bus type leaves
    // it as well, so editing ends.
    const int32_t page = Menu().GetPage();
    if (page == menu_page::kCommonSet || page == menu_page::kDecodeSave ||
        (key.code == kKeyF4 && GetTriggerType() >= type::kFirstBus))
        EndKnobEditing();
    services_.state.SetBusDisplay(static_cast<uint8_t>(ItemValue(item::kBusState)));
    UpdateTriggerLeds();
    // A new setting needs a fresh acquisition: reset, let 200 ms pass, drop the old waveform,
    // reset again. Knob turns are left out, or each step would wait those 200 ms.
    if (IsMultiScope() && !IsSelectKnob(key.code)) {
        services_.bus.ResetAcquire();
        services_.clock.SleepFor(kMultiScopePauseMs);
        services_.state.ClearSettledFlag();
        services_.drawer.ResetWaveBuffer();
        services_.bus.ResetAcquire();
    }
}

// Several items hold the trigger type, and this finds the one a key is meant for: the item whose
// list is open, else the type item on the current page, else kType.
int32_t TaskForTrigger::CurrentTypeItem() const
{
    MenuPopup popup{};
    if (Menu().GetPopupInfo(popup) == 1) {
        const std::optional<TriggerItemRow> open = FindTriggerItem(static_cast<int32_t>(popup.itemId));
        if (open && open->kind == TriggerItemKind::kType)
            return open->itemId;
    }
    int32_t page = Menu().GetPage();
    // The decode pages are reached from a trigger page, so the saved page is searched instead.
    if (page == menu_page::kDecodeBus || page == menu_page::kDecode || page == menu_page::kDecodeSave)
        page = Menu().GetSavedPage();
    for (int32_t slot = 0; slot < kItemsPerMenuPage; ++slot) {
        const std::optional<TriggerItemRow> row = FindTriggerItem(page * kItemsPerMenuPage + slot);
        if (row && row->kind == TriggerItemKind::kType)
            return row->itemId;
    }
    return item::kType;
}

int32_t TaskForTrigger::TriggerTypeSelect(KeyArg key)
{
    CloseNumberKeyboard();
    CloseBusEditors();
    const int32_t typeItem = CurrentTypeItem();
    // The type items are linked: the key is applied to this one with kMainTypeItems as its
    // partners.
    const auto chosen = static_cast<int>(Menu().ApplyKeyLinked(key, typeItem, kMainTypeItems));
    // While the list is open the knob only moves through it; the type changes once chosen.
    if (Menu().IsPopupShown())
        return 0;
    // A choice at or beyond the number of types falls back to Edge.
    const int typeValue = chosen < type::kCount ? chosen : type::kEdge;
    SyncTypeItems(typeValue);

    TriggerCtrl& trigger = services_.trigger;
    // Option 0 is the coupling every type offers. An Edge coupling left standing might not exist
    // for the new type, so it is reset and applied at once.
    if (typeValue != type::kEdge) {
        Menu().SetItemValue(item::kCoupling, 0);
        ApplyModeAndCoupling();
    }
    if (IsMultiScope()) {
        const int slot = trigger.GetAcqSelect();
        Menu().SetItemValue(typeValue == type::kEdge ? item::kEdgeSource : item::kPulseSource,
                            static_cast<MenuValue>(slot));
        services_.bus.WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(slot));
        // Records which type the slot now holds; OnEdgeOrPulseSource reads this back when the slot
        // is chosen again.
        trigger.SetAcqPulseOn(slot, typeValue == type::kPulse ? 1 : 0);
    }
    const int source = trigger.GetSource();
    if ((typeValue == type::kSlope || typeValue == type::kRunt || typeValue == type::kWindow) && IsChannel(source)) {
        const int levelA = trigger.GetLevelCode(source, 0);
        const int levelB = trigger.GetLevelCode(source, 1);
        // Levels closer than 10 codes are pulled apart by moving the first one below the second:
        // 100 and 105 become 95 and 105. A distance of exactly 10 is left alone.
        if (levelB - levelA > -kLevelGap && levelB - levelA < kLevelGap)
            trigger.SetLevel(source, 0, levelB - kLevelGap);
    }
    services_.tasks.AddProcess(task_id::kTrigger, 0, 0);
    services_.tasks.AddDisplay(task_id::kTrigger, 0, 0);
    if (typeValue == type::kDelay) {
        trigger.SetSource(ItemValue(item::kDelaySource1));
    } else if (typeValue == type::kSetupHold) {
        trigger.SetSource(ItemValue(item::kSetupHoldDataSource));
    } else if (typeValue == type::kDuration) {
        // Duration and Pattern share the codes in the state, so the incoming type reloads its own
        // set. Here each channel's three bits are unpacked from durationPattern_.
        for (const int ch : {source_id::kCh1, source_id::kCh2})
            services_.state.SetTrigPatternCode(ch, static_cast<int32_t>(durationPattern_ >> (3 * ch) & 7u));
    } else if (typeValue == type::kPattern) {
        RefreshPatternCodes();
    }
    // The decode item refreshes come with their units.
    services_.prompts.Clear();
    // The decode item counts from RS232, so the decoder follows the trigger type by its distance
    // from kRs232.
    if (typeValue == type::kRs232 || typeValue == type::kI2c || typeValue == type::kSpi)
        Menu().SetItemValue(item::kDecodeType, static_cast<MenuValue>(typeValue - type::kRs232));
    ShowTypeMainPage();
    EndKnobEditing();
    return 0;
}

// The clamps keep both list indexes within the array even if an item holds an odd value. The stop
// LED lights while an entry of either list is being edited, the arrow LEDs whenever the type's
// list is active.
void TaskForTrigger::UpdateTriggerLeds()
{
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
    const int typeValue = GetTriggerType();
    const KnobList& typeList = knobLists_[static_cast<size_t>(std::clamp(typeValue, 0, type::kCount - 1))];
    const KnobList& decodeList =
        knobLists_[kDecodeKnobListBase + static_cast<size_t>(std::clamp(ItemValue(item::kDecodeType), 0, 2))];
    const bool stepping = (typeList.toggle != 0 && typeList.editing == 1) || (decodeList.toggle != 0 && decodeList.editing == 1);
    services_.state.SetNaviStopLed(stepping ? 1 : 0);
    services_.state.SetNaviArrowLeds(typeList.toggle != 0 ? 1 : 0);
    // The LED states are set first, and this call then updates the panel.
    services_.panel.UpdateLeds(menu_key::kApply);
}
