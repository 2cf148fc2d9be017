// The settings every trigger type shares: sweep and coupling on "Common Set", the "When"
// qualifier with its two limits, and the MODE, SINGLE and FORCE keys that act through them.

#include <algorithm>
#include <bit>
#include <cmath>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/trigger/trigger_fields.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "trigger/page/trigger_page.h"
#include "trigger/page/trigger_time_limits.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

constexpr uint16_t kKeyTrigger = 48;
constexpr uint16_t kKeyMode = 50;
constexpr uint16_t kKeySingle = 51;
constexpr uint16_t kKeyRunStop = 91;
constexpr int32_t kLimitPrompt = 6;
constexpr int32_t kMultiScopePrompt = 29;
constexpr int kZoomTimebaseIndex = 25;
constexpr int kSweepCount = 3;
constexpr int kCentreCode = 127;

// Couplings each type offers: edge all, the pulse-like types DC and noise reject, others DC.
constexpr uint32_t kAllCouplings = 0;
// A set bit removes an option: 0x0E drops 1 to 3 and leaves 0 and 4.
constexpr uint32_t kDcAndNoise = 0x0E;
// 0x1E drops options 1 to 4. Option 0 stays in every mask, which is why TriggerTypeSelect can
// reset the coupling to 0 for each type but Edge.
constexpr uint32_t kDcOnly = 0x1E;

// The limits' display resolution: 1 ns for Pulse, 4 ns for the others.
constexpr uint64_t kPulseResolution = uint64_t{1} << 26;
// This bit and the one above exclude each other; SetWhenDisplayFlags sets one and clears the
// other.
constexpr uint64_t kCoarseResolution = uint64_t{1} << 27;

// kApply stands for "take the value as it is": commands and internal calls use it where no key was
// pressed.
bool IsNoKey(KeyArg key) { return key.code == menu_key::kApply; }

}  // namespace

// The choice picks which time range KeepWhenLimitsApart works with.
bool TaskForTrigger::IsHoldSelected() const { return ItemValue(item::kSetupHoldSelect) != 0; }

// The trigger key just leads back to the type's main page. Any other key sends sweep and coupling
// to the hardware and then refreshes what depends on them.
int32_t TaskForTrigger::CommonSetPage(KeyArg key)
{
    if (key.code == kKeyTrigger) {
        ShowTypeMainPage();
        return 0;
    }
    ApplyModeAndCoupling();
    // OnMode and OnCoupling raise this flag and it is cleared here, so the timebase call runs once
    // per change and not for every key on the page.
    if (sweepChanged_) {
        services_.horizontal.StepTimebase(IsMultiScope() ? services_.trigger.GetSource() : 0, 0);
        sweepChanged_ = false;
    }
    services_.trigger.StepLevel(0);
    if (!IsStopped()) {
        services_.state.ClearSettledFlag();
        // Normal sweep is left out of the reset, so an acquisition waiting for its trigger is not
        // restarted by each pass through here.
        if (ItemValue(item::kMode) != kSweepNormal)
            services_.bus.ResetAcquire();
    }
    services_.sequences.LoadFrontEndWord(&services_.runInfo);
    return 0;
}

void TaskForTrigger::OnMode(KeyArg key)
{
    const int before = ItemValue(item::kMode);
    Menu().ApplyKey(key, item::kMode);
    const int mode = ItemValue(item::kMode);
    // Without a key the item already holds its new value, so before and after are equal. Such a
    // call counts as a change, or a mode set by a command or by OnModeKey would never take effect.
    const bool changed = mode != before || IsNoKey(key);
    if (!changed && IsStopped())
        return;
    if (changed) {
        sweepChanged_ = true;
        // Choosing a sweep while stopped also asks the SYSTEM page for RUN/STOP.
        if (IsStopped())
            SendPageEvent(services_.tasks, task_id::kSystem, 1, kKeyRunStop, 0);
    }
    // Old traces would stay on screen until the next trigger in Normal or Single, so they are
    // wiped here. Auto is left out.
    if (!IsStopped() && mode != kSweepAuto && (changed || key.code == kKeyMode || key.code == kKeySingle)) {
        services_.drawer.ClearWaveBuffer();
        services_.core.ClearAllBuffers();
    }
    if (key.code == kKeyMode)
        Menu().ClosePopup();
    // Normal and Single count frames from zero. Otherwise, at timebase indexes above 25 with zoom
    // in use, the horizontal page is told to act on the change.
    if (mode == kSweepNormal || mode == kSweepSingle)
        services_.core.ClearFrameCount();
    else if (services_.state.GetTimebaseIndex(0) > kZoomTimebaseIndex && services_.state.GetZoomMode() != 0)
        SendPageEvent(services_.tasks, task_id::kHorizontal, 2, 1, 0);
}

void TaskForTrigger::OnCoupling(KeyArg key)
{
    const int typeValue = GetTriggerType();
    // The mask is set before the key is applied, so the key cannot land on a coupling this type
    // lacks.
    const uint32_t mask = typeValue == type::kEdge ? kAllCouplings
                          : (typeValue == type::kPulse || typeValue == type::kVideo || typeValue == type::kSlope)
                              ? kDcAndNoise
                              : kDcOnly;
    Menu().SetOptionMask(item::kCoupling, mask);
    // The coupling last applied, not the item: a command sets the item before this runs.
    const int before = services_.trigger.GetCoupling();
    Menu().ApplyKey(key, item::kCoupling);
    const int coupling = ItemValue(item::kCoupling);
    if (coupling == before)
        return;
    sweepChanged_ = true;
    TriggerCtrl& trigger = services_.trigger;
    const int source = trigger.GetSource();
    const bool wasRelative = RemovesDc(before);
    const bool isRelative = RemovesDc(coupling);
    // Both codes are read before the new coupling is applied, because the conversion below must
    // start from the levels as they stood under the old one.
    const int codes[2] = {trigger.GetLevelCode(source, 0), trigger.GetLevelCode(source, 1)};
    // The state's coupling first: the volts the levels work out depend on it.
    ApplyModeAndCoupling();
    if (IsChannel(source) && wasRelative != isRelative) {
        // A DC-like level is a screen code, an AC-like one counts from the trace.
        const int shift = kCentreCode - services_.vertical.GetChPos(source);
        // The shift turns a screen code into one centred on 127 and back. With the trace at 100 it
        // is 27: a DC-like 150, 50 above the trace, becomes 177, and going back gives 150 again.
        // Changes within one group, DC-like or AC-like, need no conversion.
        for (int level = 0; level < 2; ++level)
            trigger.SetLevel(source, level, isRelative ? codes[level] + shift : codes[level] - shift);
        trigger.StepLevel(0);
    }
    // In MultiScope the coupling belongs to the acquisition slot, so it is stored with the
    // selected one too.
    if (IsMultiScope())
        trigger.SetAcqCoupling(trigger.GetAcqSelect(), coupling);
}

// Choice 0 shows the lower limit alone, 1 the upper alone, and any other both, with the knob on
// the upper. Exactly one limit ends up with the knob.
void TaskForTrigger::SetWhenLimitFlags(int whenSel)
{
    const auto set = [this](int32_t id, uint64_t on, uint64_t off) {
        // The off bits are cleared last, so a bit named in both would end up cleared.
        Menu().SetItemFlags(id, (Menu().GetItemFlags(id) | on) & ~off);
    };
    using menu_flag::kHidden;
    using menu_flag::kKnobSelected;
    if (whenSel == 0) {
        set(item::kLowLimit, kKnobSelected, kHidden);
        set(item::kUppLimit, kHidden, kKnobSelected);
    } else if (whenSel == 1) {
        set(item::kUppLimit, kKnobSelected, kHidden);
        set(item::kLowLimit, kHidden, kKnobSelected);
    } else {
        set(item::kUppLimit, kKnobSelected, kHidden);
        set(item::kLowLimit, 0, kHidden | kKnobSelected);
    }
}

void TaskForTrigger::OnWhenSel(KeyArg key)
{
    if (IsNoKey(key)) {
        const int typeValue = GetTriggerType();
        const bool threeChoices = typeValue == type::kPulse || typeValue == type::kSlope || typeValue == type::kDuration;
        // Pulse, Slope and Duration have three choices. A 3 left over from a type with four is
        // beyond their list and goes back to 0 before the item is applied.
        Menu().SetOptionCount(item::kWhenSel, threeChoices ? 3 : 4);
        if (threeChoices && ItemValue(item::kWhenSel) == 3)
            Menu().SetItemValue(item::kWhenSel, 0);
    }
    Menu().ApplyKey(key, item::kWhenSel);
    SetWhenLimitFlags(ItemValue(item::kWhenSel));
}

void TaskForTrigger::SetWhenDisplayFlags()
{
    const int typeValue = GetTriggerType();
    // The resolution depends on the type alone, so the flags are rewritten just when the type
    // differs from the one they were last set for.
    if (typeValue == whenFlagsType_)
        return;
    whenFlagsType_ = typeValue;
    const uint64_t on = typeValue == type::kPulse ? kPulseResolution : kCoarseResolution;
    const uint64_t off = typeValue == type::kPulse ? kCoarseResolution : kPulseResolution;
    for (const int32_t id : {item::kLowLimit, item::kUppLimit})
        Menu().SetItemFlags(id, (Menu().GetItemFlags(id) | on) & ~off);
}

// Call this after one limit changed. It does nothing if that limit is hidden by the "When" choice;
// otherwise both are corrected and written back, so a hidden partner can move as well.
void TaskForTrigger::KeepWhenLimitsApart(int32_t changedItem)
{
    const int whenSel = ItemValue(item::kWhenSel);
    const bool reacts = changedItem == item::kLowLimit ? whenSel != 1 : whenSel != 0;
    if (!reacts)
        return;
    const TimeLimits limits = TypeTimeLimits(GetTriggerType(), IsHoldSelected());
    // Menu values are 64-bit words; the limits travel in them as the bit pattern of a double, so
    // they need bit_cast and not a numeric conversion.
    const WhenLimits kept = KeepLimitsApart({std::bit_cast<double>(Menu().GetItemValue(item::kLowLimit)),
                                             std::bit_cast<double>(Menu().GetItemValue(item::kUppLimit))},
                                            GetTriggerType() == type::kPulse, limits);
    Menu().SetItemValue(item::kLowLimit, std::bit_cast<MenuValue>(kept.lower));
    Menu().SetItemValue(item::kUppLimit, std::bit_cast<MenuValue>(kept.upper));
}

void TaskForTrigger::StoreTimeValue(KeyArg key, int32_t itemId)
{
    const double stepped = Menu().StepRealValue(key, itemId);
    const TimeLimits limits = ItemTimeLimits(itemId);
    // std::clamp would let a NaN through, because its comparisons are all false, so non-finite
    // results go to the minimum first.
    const double kept = std::isfinite(stepped) ? std::clamp(stepped, limits.minimum, limits.maximum) : limits.minimum;
    // Comparing for equality works because clamp returns the bound itself. The prompt also appears
    // when a key lands exactly on a limit, but not when a value is applied without a key.
    if (!IsNoKey(key) && (kept == limits.minimum || kept == limits.maximum))
        services_.prompts.Show(kLimitPrompt);
    Menu().SetItemValue(itemId, std::bit_cast<MenuValue>(kept));
}

void TaskForTrigger::OnModeKey(KeyArg key)
{
    if (IsMultiScope()) {
        services_.prompts.Show(kMultiScopePrompt);
        return;
    }
    // The sweep command sets the mode itself and posts its own MODE row to apply it.
    if (key.code == kKeyMode) {
        // Steps 0, 1, 2 and back to 0. An open list for this item has its cursor moved along, so
        // that it matches the value.
        const int next = (ItemValue(item::kMode) + 1) % kSweepCount;
        Menu().SetItemValue(item::kMode, static_cast<MenuValue>(next));
        if (Menu().IsPopupShownFor(item::kMode))
            Menu().SetPopupCursor(next);
    }
    // The value is already stepped: the handler sees it as given, not as a key to apply.
    OnMode({menu_key::kApply, 1, key.flags});
    // OnMode has just raised sweepChanged_; this call sends the new sweep to the hardware and
    // clears the flag.
    CommonSetPage(key);
    if (services_.state.GetTimebaseIndex(0) > kZoomTimebaseIndex) {
        // At these timebases one channel is switched on: CH1 if it is on already, otherwise CH2,
        // even if both were off.
        const int channel = IsChannelOn(source_id::kCh1) ? source_id::kCh1 : source_id::kCh2;
        services_.vertical.SetChOnOff(channel, 1);
    }
    services_.horizontal.StepTimebase(0, 0);
}

void TaskForTrigger::OnSingleKey()
{
    // Testing here keeps the key silent in MultiScope, where OnModeKey would show its prompt.
    if (IsMultiScope())
        return;
    // Stopped, the mode handler sends RUN/STOP to the SYSTEM page once for both.
    Menu().SetItemValue(item::kMode, kSweepSingle);
    // The key code differs from MODE, so OnModeKey applies the Single value just set and does not
    // step past it.
    OnModeKey({kKeySingle, 1, 0});
    Menu().ClosePopup();
}

// The pulse goes out if there is an active channel, CH1 or CH2 is on, and the sweep is not Auto.
void TaskForTrigger::OnForceKey()
{
    const bool channelShown = (services_.state.GetSourceOnMask() & 3u) != 0;
    if (services_.state.GetActiveCh() != -1 && channelShown && ItemValue(item::kMode) != kSweepAuto)
        services_.trigger.PulseReg222();
}
