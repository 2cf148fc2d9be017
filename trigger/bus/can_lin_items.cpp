// The CAN and LIN units' items: the lists that change the identifier or data geometry, the
// custom baud rates, the editor items and the pages between them.

#include <cstdio>
#include <optional>

#include "framework/menu/menu_keys.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;

// Function-key codes; which one opens an editor or a custom rate depends on the item, so the
// callers pass it along.
constexpr uint16_t kKeyF1 = 33;
constexpr uint16_t kKeyF2 = 34;
constexpr uint16_t kKeyF3 = 35;
constexpr uint32_t kCanCustomBaud = 19;
constexpr uint32_t kLinCustomBaud = 6;
// Upper limits handed to StoreCustomBaud with the new rate.
constexpr int64_t kHighestCanBaud = 2'000'000;
constexpr int64_t kHighestLinBaud = 100'000;

constexpr int32_t kCanIdSet = 320;
constexpr int32_t kCanDataSet = 322;
constexpr int32_t kCanIdArea = 332;
constexpr int32_t kCanIdBack = 335;
constexpr int32_t kCanDataArea = 339;
constexpr int32_t kCanDataBack = 342;
constexpr int32_t kLinIdSet = 360;
constexpr int32_t kLinDataSet = 361;
constexpr int32_t kLinErrorSet = 362;
constexpr int32_t kLinIdArea = 374;
constexpr int32_t kLinIdBack = 377;
constexpr int32_t kLinDataArea = 381;
constexpr int32_t kLinDataBack = 384;
constexpr int32_t kLinErrorBack = 389;

}  // namespace

// The last stop of the item dispatch that starts in OnBusItem: false means that no bus unit
// handles the item. A disabled item still returns true, so its key is used up and not offered
// elsewhere.
bool TaskForTrigger::OnCanLinItem(int32_t itemId, KeyArg key)
{
    switch (itemId) {
    case item::kCanWhen:
    case item::kLinWhen:
    case item::kLinDataLeng:
        Menu().ApplyKey(key, itemId);
        // These values decide which items apply, so the items are shown anew after the change.
        ShowBusItems();
        return true;
    case item::kLinIdParity:
        Menu().ApplyKey(key, itemId);
        // The identifier text is rebuilt because the parity setting has just changed; the
        // identifier bits are not touched here.
        RefreshPatternText(BusPattern::kLinId);
        return true;
    case item::kLinDataLengValue:
        // The length can be stepped only while its item is enabled.
        if (!IsItemDisabled(itemId))
            Menu().ApplyKey(key, itemId);
        return true;
    case item::kCanBaud:
        OnBaudList(itemId, key, kCanCustomBaud);
        return true;
    case item::kLinBaud:
        OnBaudList(itemId, key, kLinCustomBaud);
        return true;
    case item::kCanSpecialBps:
        Decode_CANSpecialBPS(key);
        return true;
    case item::kLinSpecialBps:
        OnLinSpecialBps(key);
        return true;
    case item::kCanFormat:
        OnCanFormat(key);
        return true;
    case item::kCanDirection:
        OnCanDirection(key);
        return true;
    case item::kCanBytes:
        OnPatternBytes(BusPattern::kCanData, key);
        return true;
    case item::kLinBytes:
        OnPatternBytes(BusPattern::kLinData, key);
        return true;
    case item::kCanIdText:
        // The last argument is the function key of the item; the LIN identifier uses F1 where the
        // other three use F2.
        OnPatternEditor(BusPattern::kCanId, key, kKeyF2);
        return true;
    case item::kCanDataText:
        OnPatternEditor(BusPattern::kCanData, key, kKeyF2);
        return true;
    case item::kLinIdText:
        OnPatternEditor(BusPattern::kLinId, key, kKeyF1);
        return true;
    case item::kLinDataText:
        OnPatternEditor(BusPattern::kLinData, key, kKeyF2);
        return true;
    case kCanIdArea:
        // The area items switch between the bits and the digits of the editor whose pattern they
        // name.
        OnPatternArea(BusPattern::kCanId, key);
        return true;
    case kCanDataArea:
        OnPatternArea(BusPattern::kCanData, key);
        return true;
    case kLinIdArea:
        OnPatternArea(BusPattern::kLinId, key);
        return true;
    case kLinDataArea:
        OnPatternArea(BusPattern::kLinData, key);
        return true;
    case kCanIdSet:
    case kCanDataSet:
        // "Back" returns to the page the editor page was opened from.
        if (!IsItemDisabled(itemId))
            SaveAndShow(itemId == kCanIdSet ? item::kCanFormat : item::kCanBytes);
        return true;
    case kLinIdSet:
    case kLinDataSet:
    case kLinErrorSet:
        // The LIN pages are opened without saving the current one, since their back items return
        // to a fixed page.
        if (!IsItemDisabled(itemId))
            ShowItemPage(itemId == kLinIdSet ? item::kLinIdText : itemId == kLinDataSet ? item::kLinBytes : item::kLinErrorKind);
        return true;
    case kCanIdBack:
    case kCanDataBack:
        // Closed before the page changes, so that no editor stays drawn or keeps a hold on the
        // knob once its items are gone.
        CloseBusEditors();
        // The saved value is a page number; multiplied by the items per page it gives the first
        // item of that page.
        ShowItemPage(Menu().GetSavedPage() * kItemsPerMenuPage);
        return true;
    case kLinIdBack:
    case kLinDataBack:
    case kLinErrorBack:
        CloseBusEditors();
        // The page that holds the LIN condition is where all three LIN subpages return to.
        ShowItemPage(item::kLinWhen);
        return true;
    default:
        return false;
    }
}

// Takes a custom CAN rate from the knob or the number keyboard. CustomBaudKey turns the key into a
// rate and StoreCustomBaud keeps it, bounded by the highest CAN rate.
void TaskForTrigger::Decode_CANSpecialBPS(KeyArg key)
{
    // The custom rate counts only while the baud list stands on its custom entry; with another
    // entry the key is ignored.
    if (Menu().GetValueLow(item::kCanBaud) != kCanCustomBaud) {
        std::printf("\n Decode_CANSpecialBPS return ........");
        return;
    }
    // Read before CustomBaudKey handles the key, so it tells whether the keyboard was open when
    // the key arrived.
    const bool typed = numKeyboardOpen_ != 0;
    const std::optional<int64_t> baud = CustomBaudKey(item::kCanSpecialBps, key, kKeyF3);
    // No value means that the key did not produce a rate, and the stored one stays.
    if (!baud)
        return;
    if (typed)
        std::printf("SpecialBPS====%lld\n", static_cast<long long>(*baud));
    std::printf("Para.iPara====%lld\n", static_cast<long long>(*baud));
    StoreCustomBaud(item::kCanSpecialBps, *baud, kHighestCanBaud);
}

// The LIN counterpart of Decode_CANSpecialBPS, with F2 as its key, its own custom entry and a
// lower limit.
void TaskForTrigger::OnLinSpecialBps(KeyArg key)
{
    if (Menu().GetValueLow(item::kLinBaud) != kLinCustomBaud)
        return;
    if (const std::optional<int64_t> baud = CustomBaudKey(item::kLinSpecialBps, key, kKeyF2))
        StoreCustomBaud(item::kLinSpecialBps, *baud, kHighestLinBaud);
}

// Sets the identifier bits to 0, not to don't-care, and rebuilds the text so that the item does
// not go on showing the old identifier.
void TaskForTrigger::ClearCanId()
{
    busPatterns_.canId.fill(0);
    RefreshPatternText(BusPattern::kCanId);
}

void TaskForTrigger::OnCanFormat(KeyArg key)
{
    // The format changes the layout of the identifier, so an open editor would be left with a
    // cursor that belongs to the old one.
    canUnit_.idEditor.Close();
    const uint64_t before = Menu().GetValueLow(item::kCanFormat);
    Menu().ApplyKey(key, item::kCanFormat);
    // Compared by value because a key need not change the list; the identifier is cleared only on
    // a real change and otherwise survives.
    if (Menu().GetValueLow(item::kCanFormat) != before)
        ClearCanId();
}

// Closes the identifier editor as OnCanFormat does, but keeps the identifier bits.
void TaskForTrigger::OnCanDirection(KeyArg key)
{
    canUnit_.idEditor.Close();
    Menu().ApplyKey(key, item::kCanDirection);
}

// Meant for the two data patterns: anything but kCanData is applied to the LIN byte count. The
// editor closes first because its cursor may lie beyond the new length, and the text is rebuilt
// last because it depends on the new count.
void TaskForTrigger::OnPatternBytes(BusPattern data, KeyArg key)
{
    UnitOf(data).dataEditor.Close();
    Menu().ApplyKey(key, data == BusPattern::kCanData ? item::kCanBytes : item::kLinBytes);
    RefreshPatternText(data);
}
