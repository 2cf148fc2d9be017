// The I2C settings unit: the select-then-change sources, the address stepped in its width,
// the data-byte editor and the texts bound to their items.

#include <algorithm>
#include <string>

#include "framework/menu/menu_keys.h"
#include "trigger/bus/bus_texts.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;

constexpr uint16_t kKeyF2 = 34;
constexpr uint16_t kKeyF3 = 35;
// Sizes of the address ranges, so the highest addresses are 127 and 1023.
constexpr int kSevenBitAddresses = 128;
constexpr int kTenBitAddresses = 1024;

}  // namespace

// The menu keeps the pointer, so the buffer must outlive the binding. Callers pass members of the
// unit states and not local arrays.
void TaskForTrigger::BindText(int32_t itemId, const std::string& text, std::span<char16_t> buffer)
{
    MenuModel::CopyTextToWide(text.c_str(), buffer);
    Menu().BindItemData(itemId, buffer.data());
}

// The item stores the count less one: a value of 0 means one byte. The cap keeps the result within
// the data array.
size_t TaskForTrigger::I2cDataCount() const
{
    return std::min<size_t>(Menu().GetValueLow(item::kI2cDataBytes) + 1, kI2cDataBytes);
}

// Has to follow each change to the address, its mode, the data bytes or their count, because the
// bound buffers hold copies of the formatted text.
void TaskForTrigger::RefreshI2cTexts()
{
    BindText(item::kI2cAddrHex, I2cAddressText(busPatterns_.i2cAddress, ItemValue(item::kI2cAddrMode) == 1),
             i2cUnit_.addressText);
    BindText(item::kI2cDataHex, I2cDataText(std::span<const uint8_t>(busPatterns_.i2cData).first(I2cDataCount())),
             i2cUnit_.dataText);
}

// Changes the pattern alone; the bound text and the menu value stay until they are refreshed.
void TaskForTrigger::SetI2cAddress(uint16_t address) { busPatterns_.i2cAddress = address; }

void TaskForTrigger::SelectOnly(int32_t itemId, std::initializer_list<int32_t> others)
{
    SetItemFlag(itemId, menu_flag::kKnobSelected, true);
    for (const int32_t other : others)
        SetItemFlag(other, menu_flag::kKnobSelected, false);
}

// The first key on an unselected item just moves the knob selection to it. The flag is tested
// before SelectOnly sets it, so that key does not change the value too.
void TaskForTrigger::OnSelectThenChange(int32_t itemId, KeyArg key, std::initializer_list<int32_t> others)
{
    if ((Menu().GetItemFlags(itemId) & menu_flag::kKnobSelected) != 0)
        Menu().ApplyKey(key, itemId);
    SelectOnly(itemId, others);
}

void TaskForTrigger::OnI2cAddrMode(KeyArg key)
{
    Menu().ApplyKey(key, item::kI2cAddrMode);
    // A change of mode keeps the stored address; the text shows as many of its bits as the new
    // width has.
    RefreshI2cTexts();
}

// F2 selects the address and the knob then steps it; knob turns on an unselected address are
// ignored.
void TaskForTrigger::OnI2cAddrHex(KeyArg key)
{
    if (key.code == kKeyF2) {
        RefreshI2cTexts();
        SelectOnly(item::kI2cAddrHex, {item::kI2cReserved});
        return;
    }
    const bool selected = (Menu().GetItemFlags(item::kI2cAddrHex) & menu_flag::kKnobSelected) != 0;
    if (!selected || (key.code != menu_key::kSelectLeft && key.code != menu_key::kSelectRight))
        return;
    const int range = ItemValue(item::kI2cAddrMode) == 1 ? kTenBitAddresses : kSevenBitAddresses;
    const int step = std::max<int>(key.count, 1);
    // The remainder brings an address left from 10-bit mode into the 7-bit range: 336 starts from
    // 80.
    int address = (busPatterns_.i2cAddress % range) + (key.code == menu_key::kSelectRight ? step : -step);
    // Passing an end goes to the opposite end and drops the excess: in 7-bit mode, 125 stepped up
    // by 5 gives 0, not 2.
    if (address < 0)
        address = range - 1;
    else if (address >= range)
        address = 0;
    busPatterns_.i2cAddress = static_cast<uint16_t>(address);
    // The menu value is kept equal to the pattern because LoadBusUnits reads the address back from
    // it.
    Menu().SetItemValue(item::kI2cAddrHex, static_cast<MenuValue>(address));
    RefreshI2cTexts();
}

void TaskForTrigger::OnI2cDataBytes(KeyArg key)
{
    // The cursor could point past the new count, so the editor starts over.
    i2cUnit_.editor.Reset();
    Menu().ApplyKey(key, item::kI2cDataBytes);
    RefreshI2cTexts();
}

void TaskForTrigger::StepI2cByte(size_t index, int step)
{
    uint8_t& byte = busPatterns_.i2cData[std::min(index, kI2cDataBytes - 1)];
    // Wraps within the byte: 0xFF stepped up gives 0 and 0 stepped down gives 0xFF.
    byte = static_cast<uint8_t>(byte + step);
    RefreshI2cTexts();
}

// One item with three states: unselected, selected with the editor closed, and editor open. F2 or
// PAUSE moves between them, Select switches between moving and changing, and the knob does
// whichever is current.
void TaskForTrigger::OnI2cDataHex(KeyArg key)
{
    PopupEditor& editor = i2cUnit_.editor;
    if (key.code == menu_key::kApply)
        return;
    if (key.code == kKeyF2 || key.code == menu_key::kPause) {
        // The first press selects the item, the next opens the editor and a further one closes it.
        // LeaveBusEditor counts on that last step.
        if ((Menu().GetItemFlags(item::kI2cDataHex) & menu_flag::kKnobSelected) == 0) {
            SelectOnly(item::kI2cDataHex, {item::kI2cDataHex + 1});
        } else if (editor.open != 0) {
            editor.Close();
            RefreshI2cTexts();
        } else {
            editor.Open();
        }
        return;
    }
    const int bytes = static_cast<int>(I2cDataCount());
    if (editor.open == 0) {
        // A single byte can be stepped without the editor; with more, it takes the editor's cursor
        // to say which one is meant.
        if (bytes > 1)
            return;
        if (key.code == menu_key::kSelect)
            editor.editMode ^= 1u;
        else
            StepI2cByte(0, key.code == menu_key::kSelectLeft ? -1 : 1);
        return;
    }
    if (key.code == menu_key::kSelect) {
        // On the exit button Select leaves through LeaveBusEditor, which also releases the knob
        // list's hold; elsewhere it toggles the edit mode.
        if (editor.exitFlag != 0) {
            LeaveBusEditor(trigger_type::kI2c);
            RefreshI2cTexts();
        } else {
            editor.editMode ^= 1u;
        }
        return;
    }
    const bool right = key.code != menu_key::kSelectLeft;
    // Outside edit mode only the two knob directions move the cursor, and the byte count bounds
    // it.
    if (editor.editMode == 0) {
        if (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight)
            editor.MoveCursor(right, bytes);
        return;
    }
    // A negative cursor counts as the first byte. Nothing is stepped while the exit button is
    // selected.
    if (editor.exitFlag == 0)
        StepI2cByte(static_cast<size_t>(std::max<int>(editor.cursor, 0)), right ? 1 : -1);
}

// F3 ends knob editing and closes the editor before the trigger is applied; other keys go straight
// to applying it.
void TaskForTrigger::I2cMenuOp(KeyArg key)
{
    if (key.code == kKeyF3) {
        knobLists_[trigger_type::kI2c].StopEditing();
        i2cUnit_.editor.Close();
    }
    TriggerApply();
}
