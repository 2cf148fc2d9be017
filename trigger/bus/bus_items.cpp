// Which bus-unit or decode-menu handler an item's key goes to, and the knob mode the bus and
// decode "ParaSet" items share.

#include <algorithm>

#include "core/panel/front_panel.h"
#include "framework/menu/menu_keys.h"
#include "trigger/page/trigger_knob_lists.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

// The entry of the RS232 baud list that stands for a custom rate, handed to OnBaudList.
constexpr uint32_t kRs232CustomBaud = 14;
constexpr int32_t kI2cDataBack = 251;
constexpr int32_t kI2cSecondPage = 231;
constexpr int32_t kTriggerSet = 256;
constexpr int32_t kSaveItem = 260;
constexpr int32_t kDeleteItem = 294;
constexpr int32_t kSureItem = 295;
constexpr int32_t kKeyboardBackItem = 300;
constexpr int32_t kCancelItem = 301;
constexpr int32_t kOverlayItem = 302;
constexpr int32_t kSpiAreaSwitch = 290;
constexpr int32_t kSpiThirdPageBack = 293;
constexpr int32_t kSpiFirstPage = 273;
// These three items share one handler and are tested before the switch in OnBusItem.
constexpr std::array<int32_t, 3> kDecodeSetItems{192, 220, 269};

}  // namespace

// Returns true once an item belongs to the bus or decode units, even if its handler then ignores
// the key. Items unknown here go on to OnCanLinItem, and false comes back only when that does not
// know them either.
bool TaskForTrigger::OnBusItem(int32_t itemId, KeyArg key)
{
    if (std::find(kDecodeSetItems.begin(), kDecodeSetItems.end(), itemId) != kDecodeSetItems.end()) {
        OnDecodeSet();
        return true;
    }
    switch (itemId) {
    case item::kRs232Baud:
        OnBaudList(itemId, key, kRs232CustomBaud);
        return true;
    case item::kRs232SpecialBps:
        OnRs232SpecialBps(key);
        return true;
    case item::kRs232When:
        OnRs232When(key);
        return true;
    case item::kRs232Data:
        OnRs232Data(key);
        return true;
    case item::kI2cScl:
        // The list names the items that lose the knob selection when this one gains it.
        OnSelectThenChange(itemId, key, {item::kI2cSda});
        return true;
    case item::kI2cSda:
        OnSelectThenChange(itemId, key, {item::kI2cScl});
        return true;
    case item::kSpiSclk:
        OnSelectThenChange(itemId, key, {item::kSpiData, item::kSpiReserved});
        return true;
    case item::kSpiData:
        OnSelectThenChange(itemId, key, {item::kSpiSclk, item::kSpiReserved});
        return true;
    case item::kSpiBitWide:
        OnSpiBitWide(key);
        return true;
    case item::kSpiDataLen:
        OnSpiDataLen(key);
        return true;
    case item::kSpiDataText:
        OnSpiData(key);
        return true;
    case kSpiAreaSwitch:
        OnSpiArea(key);
        return true;
    case kSpiThirdPageBack:
        // The editor is closed before the page changes; otherwise DrawBusEditors would go on
        // drawing it over the page shown next.
        spiUnit_.editor.Close();
        ShowItemPage(kSpiFirstPage);
        return true;
    case item::kI2cWhen:
    case item::kSpiWhen:
        // The condition is applied first, so that ShowBusItems works from the new value.
        Menu().ApplyKey(key, itemId);
        ShowBusItems();
        return true;
    case item::kI2cAddrMode:
        OnI2cAddrMode(key);
        return true;
    case item::kI2cAddrHex:
        OnI2cAddrHex(key);
        return true;
    case item::kI2cDataBytes:
        OnI2cDataBytes(key);
        return true;
    case item::kI2cDataHex:
        OnI2cDataHex(key);
        return true;
    case kI2cDataBack:
        // As for SPI, the open flag outlives a page change unless it is cleared here.
        i2cUnit_.editor.Close();
        ShowItemPage(kI2cSecondPage);
        return true;
    case item::kDecodeType:
        DecodeBusSelect(key);
        return true;
    case item::kDecodeParaSet:
        DecodeParaSet(key);
        return true;
    case item::kBusState:
        OnBusState(key);
        return true;
    case item::kDisType:
        OnDisType(key);
        return true;
    case item::kEventTable:
        OnEventTable(key);
        return true;
    case item::kVerPos:
        OnVerPos(key);
        return true;
    case item::kInputName:
        OnInputName(key);
        return true;
    case kDeleteItem:
        DeleteTypedCharacter();
        return true;
    case kSureItem:
        ConfirmFileName();
        return true;
    case kKeyboardBackItem:
        CloseNameKeyboard();
        Services().panel.UpdateLeds(menu_key::kApply);
        return true;
    case kSaveItem:
        SaveDecodeCsv();
        return true;
    case kCancelItem:
    case kOverlayItem:
        // Both answers to the overwrite question share a handler; true means overwrite.
        AnswerOverwrite(itemId == kOverlayItem);
        return true;
    case kTriggerSet:
        ShowTypeMainPage();
        return true;
    default:
        return OnCanLinItem(itemId, key);
    }
}

// The event table takes precedence over the knob list while it is on. Only keys that it does not
// claim reach the list of the selected decode bus.
void TaskForTrigger::DecodeParaSet(KeyArg key)
{
    // Key codes below kSelectLeft switch the table off and are used up by that, so the same key
    // does not also move the list.
    if (ItemValue(item::kEventTable) != 0 && key.code < menu_key::kSelectLeft) {
        TurnEventTableOff();
        return;
    }
    // Turning the knob scrolls the table only while the bus state is 1; otherwise the turn falls
    // through to the knob list.
    if (ItemValue(item::kEventTable) != 0 && ItemValue(item::kBusState) == 1 &&
        (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight)) {
        ScrollEventTable(key);
        return;
    }
    // The clamp keeps the index within the three decode lists, which start at kDecodeKnobListBase.
    const int bus = std::clamp(ItemValue(item::kDecodeType), 0, 2);
    WalkKnobList(knobLists_[kDecodeKnobListBase + static_cast<size_t>(bus)], item::kDecodeParaSet, key);
    // The toggle is read after the walk because the key may have changed it. Once it is 0 the knob
    // no longer serves the list, and no editor may stay open.
    if (knobLists_[kDecodeKnobListBase + static_cast<size_t>(bus)].toggle == 0)
        CloseBusEditors();
}

// Brings the bus units in line with the menu values. The address has to be taken before
// RefreshI2cTexts, which formats it from the bus patterns and not from the menu.
void TaskForTrigger::LoadBusUnits()
{
    busPatterns_.i2cAddress = static_cast<uint16_t>(Menu().GetValueLow(item::kI2cAddrHex));
    RefreshI2cTexts();
    TakeSpiPattern();
    for (const BusPattern pattern : kBusPatterns)
        RefreshPatternText(pattern);
}

// Closes the editors of every bus unit, not just the current one, so callers need not know which
// is open. The patterns and texts stay as they are.
void TaskForTrigger::CloseBusEditors()
{
    i2cUnit_.editor.Close();
    spiUnit_.editor.Close();
    for (PatternUnitState* unit : {&canUnit_, &linUnit_}) {
        unit->idEditor.Close();
        unit->dataEditor.Close();
    }
    // A hold hands the knob to an editor; with none open it would only swallow Select.
    for (KnobList& list : knobLists_)
        list.hold = 0;
}

// Leaves an editor through its exit button while keeping the knob list in step. The type value
// indexes the knob lists unchecked, so it must be a valid trigger type.
void TaskForTrigger::LeaveBusEditor(int typeValue)
{
    // The knob list's PAUSE ends the hold that opened the editor, and in reaching the item
    // closes it; sent without a hold it would set one, and sent after closing it would reopen it.
    KnobList& list = knobLists_[static_cast<size_t>(typeValue)];
    // The hold has to be tested before CloseBusEditors, which clears it for every list.
    if (list.hold != 0)
        Menu().ApplyKnobKey(&list, {menu_key::kPause, 1, 0});
    CloseBusEditors();
    // The item's knob flag follows the toggle as the PAUSE left it, so menu and list agree on who
    // has the knob.
    SetItemFlag(ParaSetItemOf(typeValue), menu_flag::kKnobActive, list.toggle != 0);
}

// Passes a key to the menu operation of the given trigger type. The bus types have their own,
// which may act on the key first; the other valid types ignore the key and just apply the trigger.
void TaskForTrigger::RefreshHook(int typeValue, KeyArg key)
{
    switch (typeValue) {
    case type::kRs232:
        Decode_RS232MenuOp(key);
        return;
    case type::kI2c:
        I2cMenuOp(key);
        return;
    case type::kSpi:
        SpiMenuOp(key);
        return;
    case type::kCan:
    case type::kLin:
        PatternMenuOp(typeValue, key);
        return;
    default:
        // A value outside the type range is dropped without applying anything.
        if (typeValue < 0 || typeValue >= type::kCount)
            return;
        // The source options are masked before the trigger is applied.
        if (typeValue == type::kVideo)
            Menu().SetOptionMask(item::kVideoSource, 48);
        TriggerApply();
        return;
    }
}
