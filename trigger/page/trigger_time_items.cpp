// Editing the trigger's time items and the edge count: the number keyboard, knob stepping
// with a step record, and the limits each value keeps.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "trigger/page/trigger_page.h"
#include "trigger/page/trigger_time_limits.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

constexpr double kNs = 1e-9;
constexpr uint8_t kDecadeSteps = 0;
// Result codes from here up to kKeyboardDefault close the keyboard; the last three also replace
// the typed value.
constexpr int32_t kFirstClosingCode = 14;
constexpr int32_t kKeyboardMax = 22;
constexpr int32_t kKeyboardMin = 23;
constexpr int32_t kKeyboardDefault = 24;
constexpr int kMaxEdgeCount = 65535;
constexpr int kFastKnob = 15;
constexpr int kFastKnobFactor = 5;

// The keys that open the keyboard on each item; pause opens it on all but TimeOut.
struct KeyboardKeys {
    int32_t itemId;
    uint16_t softKey;
    bool pauseOpens;
};
// This table also decides what IsTimeItem accepts, so a new item needs a row here before
// OnTimeItem can handle it. The edge count is listed too, although it is a plain number.
constexpr std::array<KeyboardKeys, 7> kKeyboardKeys{{
    {item::kWindowTime, menu_key::kSoftKey6, true},
    {item::kTimeOutTime, menu_key::kSoftKey1 + 3, false},
    {item::kSetupHoldTime, menu_key::kSoftKey1, true},
    {item::kNthEdgeIdle, menu_key::kSoftKey1 + 3, true},
    {item::kNthEdgeCount, menu_key::kSoftKey5, true},
    {item::kLowLimit, menu_key::kSoftKey1 + 1, true},
    {item::kUppLimit, menu_key::kSoftKey1 + 2, true},
}};

bool IsWhenLimit(int32_t itemId) { return itemId == item::kLowLimit || itemId == item::kUppLimit; }

}  // namespace

bool TaskForTrigger::IsTimeItem(int32_t itemId)
{
    return std::any_of(kKeyboardKeys.begin(), kKeyboardKeys.end(),
                       [itemId](const KeyboardKeys& keys) { return keys.itemId == itemId; });
}

// Only the "When" limits follow the current type; the other items belong to their own menu.
TimeLimits TaskForTrigger::ItemTimeLimits(int32_t itemId) const
{
    if (IsWhenLimit(itemId))
        return TypeTimeLimits(GetTriggerType(), IsHoldSelected());
    // Items other than Setup/Hold take the range of the Window type, 4 ns to 10 s in 4 ns steps,
    // whatever type is current.
    return TypeTimeLimits(itemId == item::kSetupHoldTime ? type::kSetupHold : type::kWindow, IsHoldSelected());
}

void TaskForTrigger::OpenNumberKeyboard(int32_t itemId)
{
    services_.tasks.AddDisplay(task_id::kTrigger, 0, 0);
    SysTools::NumKeyboardOpen(numKeyboard_, task_id::kTrigger, static_cast<uint16_t>(itemId));
    numKeyboardOpen_ = 1;
}

int32_t TaskForTrigger::NumberKeyboardKey(KeyArg key)
{
    if (key.code != menu_key::kSelectLeft && key.code != menu_key::kSelectRight && key.code != menu_key::kSelect)
        return 0;
    numKeyboard_.key = key.code;
    const int32_t result = SysTools::NumKeyboardKey(numKeyboard_);
    const auto itemId = static_cast<int32_t>(numKeyboard_.itemId);
    const bool count = itemId == item::kNthEdgeCount;
    // Max, Min and Default overwrite the typed value before the keyboard closes, so OnTimeItem
    // stores them like any entered number. Min and Default give the same value.
    if (result == kKeyboardMax)
        numKeyboard_.value = count ? kMaxEdgeCount : ItemTimeLimits(itemId).maximum;
    else if (result == kKeyboardMin || result == kKeyboardDefault)
        numKeyboard_.value = count ? 1 : KeyboardMinimum(itemId);
    if (result >= kFirstClosingCode && result <= kKeyboardDefault)
        CloseNumberKeyboard();
    // The caller sees the keyboard's code only for a time item under a type below the bus types;
    // otherwise it gets -1.
    return count || GetTriggerType() >= type::kFirstBus ? -1 : result;
}

// The keyboard's Min: 2 ns for Pulse and Setup, 8 ns for the rest.
double TaskForTrigger::KeyboardMinimum(int32_t itemId) const
{
    // These minimums can lie above the range a stored value keeps: a Pulse limit may be as low as
    // 1 ns, yet Min enters 2 ns.
    const bool pulse = IsWhenLimit(itemId) && GetTriggerType() == type::kPulse;
    const bool setup = itemId == item::kSetupHoldTime && !IsHoldSelected();
    return pulse || setup ? 2 * kNs : 8 * kNs;
}

// Handles a key on one item: first the keys that open or close the keyboard, then typing while it
// is open, then knob stepping. The item must have a row in kKeyboardKeys, because the search
// result is used without a check.
void TaskForTrigger::OnTimeItem(int32_t itemId, KeyArg key)
{
    const auto keys = std::find_if(kKeyboardKeys.begin(), kKeyboardKeys.end(),
                                   [itemId](const KeyboardKeys& k) { return k.itemId == itemId; });
    const bool opens = key.code == keys->softKey || (keys->pauseOpens && key.code == menu_key::kPause);
    if (opens) {
        const uint64_t flags = Menu().GetItemFlags(itemId);
        // The first press on a "When" limit that lacks the knob only moves the knob to it, taking
        // it from the other limit. The next press opens the keyboard.
        if (IsWhenLimit(itemId) && !menu_flag::Has(flags, menu_flag::kKnobSelected)) {
            const int32_t other = itemId == item::kLowLimit ? item::kUppLimit : item::kLowLimit;
            Menu().SetItemFlags(other, Menu().GetItemFlags(other) & ~menu_flag::kKnobSelected);
            Menu().SetItemFlags(itemId, flags | menu_flag::kKnobSelected);
            return;
        }
        // Pressing the opening key again closes the keyboard without storing what was typed.
        if (numKeyboardOpen_ != 0) {
            CloseNumberKeyboard();
            return;
        }
        SysTools::BeginItemNumEntry(timeStepActive_, Menu(), itemId);
        OpenNumberKeyboard(itemId);
        return;
    }
    if (numKeyboardOpen_ != 0) {
        NumberKeyboardKey(key);
        // The value is stored only when this very key closed the keyboard; until then the item
        // keeps its old value.
        if (numKeyboardOpen_ == 0)
            StoreEnteredValue(itemId, numKeyboard_.value);
        return;
    }
    if (itemId == item::kNthEdgeCount) {
        StepEdgeCount(key);
        return;
    }
    StepTimeItem(itemId, key);
}

void TaskForTrigger::StoreEnteredValue(int32_t itemId, double value)
{
    if (itemId == item::kNthEdgeCount) {
        // NaN would pass through the clamp, and converting it to an integer is undefined, so a
        // value that is not finite becomes 1.
        const double count = std::isfinite(value) ? std::clamp(std::trunc(value), 1.0, double{kMaxEdgeCount}) : 1.0;
        Menu().SetItemValue(itemId, static_cast<MenuValue>(count));
        return;
    }
    // The item holds the bits of the double, not a converted number, so readers must cast the bits
    // back. The two limits are separated last, once the new value is in its item.
    Menu().SetItemValue(itemId, std::bit_cast<MenuValue>(value));
    StoreTimeValue({menu_key::kApply, 1, 0}, itemId);
    if (IsWhenLimit(itemId))
        KeepWhenLimitsApart(itemId);
}

void TaskForTrigger::StepEdgeCount(KeyArg key)
{
    if (key.code != menu_key::kSelectLeft && key.code != menu_key::kSelectRight)
        return;
    // A fast turn is multiplied: a count of 20 moves by 100, a count of 15 by 15, and a count of 0
    // still moves by 1.
    const int step = key.count > kFastKnob ? key.count * kFastKnobFactor : std::max<int>(key.count, 1);
    int count = static_cast<int>(Menu().GetValueLow(item::kNthEdgeCount) & 0xFFFF) +
                (key.code == menu_key::kSelectRight ? step : -step);
    // The count wraps instead of stopping, and the overshoot is dropped: 3 minus 5 gives 65535,
    // and 65530 plus 10 gives 1.
    if (count < 1)
        count = kMaxEdgeCount;
    else if (count > kMaxEdgeCount)
        count = 1;
    Menu().SetItemValue(item::kNthEdgeCount, static_cast<MenuValue>(count));
}

// A small state machine on timeStepActive_. A start key opens the step record, Select or Apply
// ends stepping, and any other key in between steps the value. Keys outside stepping go to
// StoreTimeValue.
void TaskForTrigger::StepTimeItem(int32_t itemId, KeyArg key)
{
    const bool timeOut = itemId == item::kTimeOutTime;
    // TimeOut starts stepping with Select, the other items with an arrow key. The starting key
    // does not change the value itself.
    const bool startKey = timeOut ? key.code == menu_key::kSelect
                                  : key.code == menu_key::kLeft || key.code == menu_key::kRight;
    const uint64_t flags = Menu().GetItemFlags(itemId);
    if (timeStepActive_ == 0 && startKey) {
        const TimeLimits limits = ItemTimeLimits(itemId);
        const bool when = IsWhenLimit(itemId);
        // For a "When" limit two steps make 2 ns for Pulse and 8 ns for the other types.
        // Setup/Hold uses its range minimum, 2 or 8 ns, and the remaining items start at 8 ns.
        const double minimum = when ? 2 * limits.step : itemId == item::kSetupHoldTime ? limits.minimum : 8 * kNs;
        tools_.AddItemStep(timeStep_, task_id::kTrigger, static_cast<int16_t>(itemId), kDecadeSteps, minimum,
                           limits.maximum, when ? limits.step : 4 * kNs);
        // kNumberEntry and kKnobStepping are swapped as a pair here and swapped back when stepping
        // ends, so the item never carries both through this method.
        Menu().SetItemFlags(itemId, (flags & ~menu_flag::kNumberEntry) | menu_flag::kKnobStepping);
        timeStepActive_ = 1;
    } else if (timeStepActive_ != 0 && (key.code == menu_key::kSelect || key.code == menu_key::kApply)) {
        Menu().SetItemFlags(itemId, (flags | menu_flag::kNumberEntry) & ~menu_flag::kKnobStepping);
        timeStepActive_ = 0;
    } else if (timeStepActive_ != 0) {
        timeStep_.key = key.code;
        const double value = tools_.StepItemValue(timeStep_);
        // A result that is not finite is replaced by the range minimum before it can reach the
        // item.
        StoreEnteredValue(itemId, std::isfinite(value) ? value : ItemTimeLimits(itemId).minimum);
    } else {
        StoreTimeValue(key, itemId);
        if (IsWhenLimit(itemId))
            KeepWhenLimitsApart(itemId);
    }
    services_.state.SetNaviArrowLeds(timeStepActive_ != 0 ? 1 : 0);
}
