// The RS232 settings unit: the custom baud rate, the compare byte, the items that enable
// them, and its refresh hook.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "framework/menu/menu_keys.h"
#include "trigger/page/trigger_page.h"

namespace {

namespace item = trigger_item;

constexpr uint16_t kKeyF4 = 36;
constexpr uint32_t kCustomBaudOption = 14;
constexpr int64_t kLowestBaud = 1;
constexpr int64_t kHighestBaud = 25'000'000;
constexpr int kMostDataStep = 5;
constexpr int kByteValues = 256;
constexpr uint32_t kWhenData = 3;

bool IsKnobKey(uint16_t code)
{
    return code == menu_key::kSelectLeft || code == menu_key::kSelectRight || code == menu_key::kSelect;
}

// A knob step's signed size; 0 for any other key.
int KnobStep(KeyArg key)
{
    // A key that reports no count still moves one step. A right turn with count 3 gives 3, a left
    // turn gives -3.
    const int count = std::max<int>(key.count, 1);
    return key.code == menu_key::kSelectRight ? count : key.code == menu_key::kSelectLeft ? -count : 0;
}

}  // namespace

void TaskForTrigger::SetItemFlag(int32_t itemId, uint64_t flag, bool on)
{
    // The flags are read first and written back whole, so the item's other flags survive the
    // change.
    const uint64_t flags = Menu().GetItemFlags(itemId);
    Menu().SetItemFlags(itemId, on ? flags | flag : flags & ~flag);
}

// Disabled is the menu's hidden flag; there is no separate state to keep in step with it.
bool TaskForTrigger::IsItemDisabled(int32_t itemId) const { return (Menu().GetItemFlags(itemId) & menu_flag::kHidden) != 0; }

void TaskForTrigger::OnBaudList(int32_t itemId, KeyArg key, uint32_t customOption)
{
    // The key is applied first so that the test sees the resulting option. Leaving the custom
    // option also closes the number keyboard, which would otherwise go on editing a rate no longer
    // in use.
    const bool custom = Menu().ApplyKey(key, itemId) == customOption;
    ShowBusItems();
    if (!custom && numKeyboardOpen_ != 0)
        CloseNumberKeyboard();
}

void TaskForTrigger::OnRs232When(KeyArg key)
{
    const bool data = Menu().ApplyKey(key, item::kRs232When) == kWhenData;
    ShowBusItems();
    SetItemFlag(item::kRs232Data, menu_flag::kKnobSelected, data);
}

// Returns the rate to store, not yet limited to the allowed range, or nothing when the key only
// opened, closed or fed the keyboard or was no knob turn.
std::optional<int64_t> TaskForTrigger::CustomBaudKey(int32_t itemId, KeyArg key, uint16_t toggleKey)
{
    if (key.code == toggleKey || key.code == menu_key::kPause) {
        if (numKeyboardOpen_ != 0) {
            CloseNumberKeyboard();
        } else {
            TurnEventTableOff();
            OpenNumberKeyboard(itemId);
        }
        return std::nullopt;
    }
    const auto baud = static_cast<int64_t>(Menu().GetValueLow(itemId));
    if (numKeyboardOpen_ != 0) {
        NumberKeyboardKey(key);
        // While the keyboard stays open its number is unfinished, so nothing is stored until a key
        // closes it.
        if (numKeyboardOpen_ != 0)
            return std::nullopt;
        const double entered = NumberKeyboardValue();
        // The limits are applied while the number is still a double, because converting one
        // outside the integer's range is undefined. An entry of 9600.7 becomes 9600 and 3e12
        // becomes 1e9, which StoreCustomBaud then cuts to the highest rate; a non-finite entry
        // keeps the old rate.
        return std::isfinite(entered) ? static_cast<int64_t>(std::clamp(std::trunc(entered), -1.0, 1e9)) : baud;
    }
    if (KnobStep(key) == 0)
        return std::nullopt;
    return baud + KnobStep(key);
}

void TaskForTrigger::StoreCustomBaud(int32_t itemId, int64_t baud, int64_t highest)
{
    // A left turn at a rate of 1 asks for 0 and is stored as 1 again.
    Menu().SetItemValue(itemId, static_cast<MenuValue>(std::clamp<int64_t>(baud, kLowestBaud, highest)));
}

void TaskForTrigger::OnRs232SpecialBps(KeyArg key)
{
    if (Menu().GetValueLow(item::kRs232Baud) != kCustomBaudOption) {
        std::printf("\n Decode_RS232SpecialBPS return ........");
        return;
    }
    if (const std::optional<int64_t> baud = CustomBaudKey(item::kRs232SpecialBps, key, kKeyF4))
        StoreCustomBaud(item::kRs232SpecialBps, *baud, kHighestBaud);
}

void TaskForTrigger::OnRs232Data(KeyArg key)
{
    // A fast turn counts for at most 5, so 12 clicks to the left move the byte by -5.
    const int step = std::clamp(KnobStep(key), -kMostDataStep, kMostDataStep);
    if (IsItemDisabled(item::kRs232Data) || step == 0)
        return;
    // Passing an end lands on the opposite end instead of carrying the remainder over: 253 + 5
    // gives 0, not 2, and 2 - 5 gives 255.
    int value = static_cast<int>(Menu().GetValueLow(item::kRs232Data)) + step;
    if (value >= kByteValues)
        value = 0;
    else if (value < 0)
        value = kByteValues - 1;
    Menu().SetItemValue(item::kRs232Data, static_cast<MenuValue>(value));
}

void TaskForTrigger::Decode_RS232MenuOp(KeyArg key)
{
    // The knob, pause and F4 are the keys that operate the rate entry, so they leave it alone;
    // another key takes the knob off the item and closes the keyboard. Either way the settings are
    // applied at the end.
    if (!IsKnobKey(key.code) && key.code != menu_key::kPause && key.code != kKeyF4) {
        SetItemFlag(item::kRs232SpecialBps, menu_flag::kKnobSelected, false);
        if (numKeyboardOpen_ != 0) {
            std::printf("\n ----Decode_RS232MenuOp----");
            CloseNumberKeyboard();
        }
    }
    TriggerApply();
}
