// The "Decode" and "decode Bus" menus: which bus is decoded, the bus row and its event table,
// the number base and the row's position, and the way in from the bus settings.

#include <algorithm>

#include "acquisition/trigger/trigger_ctrl.h"
#include "core/panel/front_panel.h"
#include "core/state/function_flags.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;
namespace menu_page = trigger_menu_page;

// Its code is kApply, so passing it to OnDisType runs the branch that refreshes the list of bases.
constexpr KeyArg kNoKey{menu_key::kApply, 1, 0};
constexpr int32_t kFftPrompt = 20;
constexpr int32_t kXyPrompt = 18;
constexpr int32_t kRollPrompt = 85;
constexpr int32_t kLimitPrompt = 7;
constexpr int16_t kFftMathType = 1;
constexpr int32_t kRs232Bases = 4;
constexpr int32_t kOtherBases = 3;

}  // namespace

// Returns the prompt of the first display mode that rules the decode display out, in the order
// FFT, XY, roll, or -1 if none does. Callers test for >= 0, so prompt numbers must not be
// negative.
int32_t TaskForTrigger::DisplayRefusalPrompt(bool withRoll) const
{
    const uint64_t active = services_.state.GetFuncActive();
    if (services_.state.GetMathType() == kFftMathType && (active & function_flag::kFft) != 0)
        return kFftPrompt;
    if ((active & function_flag::kXY) != 0)
        return kXyPrompt;
    if (withRoll && services_.state.GetRollMode() == 0 && (active & function_flag::kRoll) != 0)
        return kRollPrompt;
    return -1;
}

// Returns the setting as it was before the call, so a caller can tell whether the table was on.
int TaskForTrigger::TurnEventTableOff()
{
    const int old = ItemValue(item::kEventTable);
    if (old == 1)
        Menu().SetItemValue(item::kEventTable, 0);
    return old;
}

void TaskForTrigger::OnDecodeSet()
{
    Menu().ClosePopup();
    if (Menu().GetPage() != menu_page::kDecode)
        Menu().SavePage();
    const int typeValue = GetTriggerType();
    // Only types from kRs232 to kSpi preselect the bus, as their distance from kRs232; with
    // another trigger type the earlier choice stays.
    if (typeValue >= type::kRs232 && typeValue <= type::kSpi)
        Menu().SetItemValue(item::kDecodeType, static_cast<MenuValue>(typeValue - type::kRs232));
    Menu().SetPage(item::kDecodeType);
    DecodeBusChanged();
}

void TaskForTrigger::DecodeBusSelect(KeyArg key)
{
    // The key goes in first, so that the steps in DecodeBusChanged already see the newly chosen
    // bus.
    Menu().ApplyKey(key, item::kDecodeType);
    TurnEventTableOff();
    DecodeBusChanged();
}

void TaskForTrigger::DecodeBusChanged()
{
    CloseNumberKeyboard();
    CloseBusEditors();
    services_.tasks.AddProcess(task_id::kTrigger, 0, 0);
    services_.tasks.AddDisplay(task_id::kTrigger, 0, 0);
    // The number of bases depends on the bus, so the list is refreshed before TriggerApply runs at
    // the end.
    OnDisType(kNoKey);
    services_.prompts.Clear();
    EndKnobEditing();
    TriggerApply();
}

void TaskForTrigger::OnBusState(KeyArg key)
{
    const int32_t prompt = DisplayRefusalPrompt(true);
    if (prompt >= 0) {
        services_.prompts.Show(prompt);
        // A refusal switches the menu item, the function flag and the bus display off together, so
        // the three agree. The key itself is not applied.
        Menu().SetItemValue(item::kBusState, 0);
        services_.state.ClearFuncActive(function_flag::kDecodeDisplay);
        services_.state.SetBusDisplay(0);
        return;
    }
    const bool on = Menu().ApplyKey(key, item::kBusState) == 1;
    if (on) {
        services_.state.SetFuncActive(function_flag::kDecodeDisplay);
        // The overlay draws the bus row; a closed knob list may have taken the page off the list.
        services_.tasks.AddDisplay(task_id::kTrigger, 0, 0);
    } else {
        services_.state.ClearFuncActive(function_flag::kDecodeDisplay);
    }
    // The decoder is programmed with the display, not only at the next trigger change.
    services_.state.SetBusDisplay(on ? 1 : 0);
    TriggerApply();
}

void TaskForTrigger::OnDisType(KeyArg key)
{
    if (key.code == menu_key::kApply) {
        // RS232 offers four bases and the other buses three. A setting of 3 left over from RS232
        // is out of range after a change of bus and goes back to 0.
        const int32_t bases = DecodedBusType() == type::kRs232 ? kRs232Bases : kOtherBases;
        Menu().SetOptionCount(item::kDisType, bases);
        if (ItemValue(item::kDisType) >= bases)
            Menu().SetItemValue(item::kDisType, 0);
    }
    Menu().ApplyKey(key, item::kDisType);
}

void TaskForTrigger::OnEventTable(KeyArg key)
{
    // Roll mode does not stand in the way of the table, only FFT and XY do. Unlike in OnBusState,
    // a refusal leaves the setting as it is.
    const int32_t prompt = DisplayRefusalPrompt(false);
    if (prompt >= 0) {
        services_.prompts.Show(prompt);
        return;
    }
    Menu().ApplyKey(key, item::kEventTable);
}

void TaskForTrigger::OnVerPos(KeyArg key)
{
    // While the table is on, the left and right keys scroll its entries instead of moving the bus
    // row.
    if (ItemValue(item::kEventTable) == 1 && (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight)) {
        ScrollEventTable(key);
        return;
    }
    // A count of zero or less still moves the row by one.
    const int step = std::max<int>(key.count, 1);
    // The menu holds the position as a 16-bit pattern; the cast brings the sign back, so 65531
    // reads as -5.
    int position = static_cast<int16_t>(Menu().GetValueLow(item::kVerPos));
    if (key.code == menu_key::kSelectRight)
        position += step;
    else if (key.code == menu_key::kSelectLeft)
        position -= step;
    else
        return;
    // The prompt appears on reaching the limit as well as on passing it; the position is stored
    // either way, clamped by SetVerPos.
    if (position <= -kBusRowLimit || position >= kBusRowLimit)
        services_.prompts.Show(kLimitPrompt);
    SetVerPos(position);
}

void TaskForTrigger::SetVerPos(int position)
{
    const int clamped = std::clamp(position, -kBusRowLimit, kBusRowLimit);
    // Going through uint16_t keeps the sign from spreading into higher bits: -5 is stored as
    // 65531, the form OnVerPos reads back.
    Menu().SetItemValue(item::kVerPos, static_cast<MenuValue>(static_cast<uint16_t>(static_cast<int16_t>(clamped))));
}
