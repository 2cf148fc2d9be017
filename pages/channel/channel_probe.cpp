// Probes: the voltage table and custom ratio, the current probe's sensitivity, switching the
// probe type both ways, the unit items and the custom values' knob, keyboard and storage.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/trigger/trigger_fields.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "pages/channel/channel_codes.h"
#include "pages/channel/channel_menu.h"
#include "pages/channel/channel_page.h"
#include "pages/channel/channel_probe_tables.h"

namespace {

namespace ci = channel_item;

constexpr int kFineKnobCount = 15;
constexpr double kFineStep = 0.001;
constexpr double kCoarseStep = 0.1;
constexpr double kLargeSensitivity = 1000.0;
constexpr double kLargeStep = 1.0;
constexpr double kDefaultCustom = 1.0;

// This relies on the key codes from kSoftKey1 to kPageDown being one unbroken range.
bool IsSoftKey(uint16_t code) { return code >= menu_key::kSoftKey1 && code <= menu_key::kPageDown; }

// A stored custom value: the float in the parameter's 4 bytes, or the default when the bytes
// are no value inside the limits (a blank EEPROM).
double StoredCustom(ParamStore& params, uint16_t id, const CustomLimits& limits)
{
    // A blank store of 0xFFFFFFFF is a NaN as a float, which isfinite rejects. Stored minimums
    // still pass the test: 0.001 and 0.05 as floats both widen to slightly more than the double
    // limits.
    const auto value = static_cast<double>(std::bit_cast<float>(params.GetU32(id)));
    return std::isfinite(value) && value >= limits.min && value <= limits.max ? value : kDefaultCustom;
}

}  // namespace

double TaskForChannel::ProbeRatio() const
{
    // The voltage item alone decides the type. The code indexes the table unchecked, so it must be
    // a table code or kCustomProbeCode. For a current probe, code 1 means 10 mV/A and gives 1000 /
    // 10 = 100.
    if (!CurrentProbeChosen()) {
        const int code = ItemValue(ci::kVoltProbe);
        return code == kCustomProbeCode ? RealValue(ci::kVoltCustom) : kProbeRatios[static_cast<size_t>(code)];
    }
    return CurrentProbeRatio(ItemValue(layout_.items.currentProbe), RealValue(layout_.items.currentCustom));
}

void TaskForChannel::SetChannelUnit(int unit)
{
    // The layout decides the route: one way sends a hardware command, the other calls the vertical
    // system directly. Unit changes should come through here so that both layouts keep working.
    if (layout_.unitThroughCommand)
        Hw(hw_cmd::kUnit, unit);
    else
        services_.vertical.SetChUnit(Ch(), unit);
}

void TaskForChannel::ApplyCurrentProbe()
{
    // The vertical system sees every current probe as a custom ratio, even one from the table:
    // code 2 is 50 mV/A and is passed on as 20, and a custom 200 mV/A as 5.
    const double ratio = CurrentProbeRatio(ItemValue(layout_.items.currentProbe), RealValue(layout_.items.currentCustom));
    Ysystem& vertical = services_.vertical;
    // The ratio lands in the custom field only once the code is custom.
    vertical.SetChProbe(Ch(), kCustomProbeCode);
    vertical.SetChProbeValue(Ch(), static_cast<float>(ratio));
    Hw(hw_cmd::kProbe, kCustomProbeCode);
}

void TaskForChannel::OnVoltProbe(KeyArg key)
{
    const auto code = static_cast<int>(Menu().ApplyKey(key, ci::kVoltProbe));
    Ysystem& vertical = services_.vertical;
    // A table code hides the custom item, so its keyboard has to close too: StepCustom drops keys
    // for a hidden item, and a keyboard left open would no longer respond.
    if (code != kCustomProbeCode) {
        ShowItem(ci::kVoltCustom, false);
        CloseNumberKeyboard();
        Hw(hw_cmd::kProbe, code);
    } else {
        ShowItem(ci::kVoltCustom, true);
        // The custom code goes out before the ratio, since the ratio is kept in the custom field
        // only once the code is custom.
        Hw(hw_cmd::kProbe, kCustomProbeCode);
        const auto ratio = static_cast<float>(RealValue(ci::kVoltCustom));
        vertical.SetChProbeValue(Ch(), ratio);
        if (services_.trigger.GetSource() == Ch()) {
            // The real scale is volts per division times the ratio: 0.1 V with a ratio of 10 gives
            // 1 V. It is written before StepLevel so that the trigger works with the new scale.
            vertical.SetChRealScale(Ch(), VoltsPerDivAt(vertical.GetChScaleIndex(Ch())) * ratio);
            services_.trigger.StepLevel(0);
            vertical.StepChScale(Ch(), 0);
        }
    }
    vertical.StepChScale(Ch(), 0);
}

void TaskForChannel::OnCurrentProbe(KeyArg key)
{
    const ChannelItems& it = layout_.items;
    const auto code = static_cast<int>(Menu().ApplyKey(key, it.currentProbe));
    ShowItem(it.currentCustom, code == kCustomCurrentProbe);
    if (code != kCustomCurrentProbe)
        CloseNumberKeyboard();
    // This runs for table and custom codes alike, because both reach the hardware as a ratio.
    ApplyCurrentProbe();
    services_.vertical.StepChScale(Ch(), 0);
}

void TaskForChannel::SwitchToCurrentProbe(KeyArg key)
{
    const ChannelItems& it = layout_.items;
    Menu().SetPage(it.currentProbeType);
    // Both type items change together. CurrentProbeChosen reads the voltage one, and
    // AgreeUnitOnInit does nothing when the two differ.
    Menu().SetItemValue(ci::kVoltProbeType, kCurrentProbe);
    Menu().SetItemValue(it.currentProbeType, kCurrentProbe);
    // The popup opens for a soft key press but not for kApply, so switches made by SCPI or events
    // show none.
    if (IsSoftKey(key.code))
        Menu().OpenPopup(it.currentProbeType, kCurrentProbe);
    Menu().SetItemValue(it.currentUnit, kUnitAmperes);
    SetChannelUnit(kUnitAmperes);
    Menu().SetOptionMask(it.currentUnit, kOnlyAmperesMask);
    ShowItem(it.currentCustom, ItemValue(it.currentProbe) == kCustomCurrentProbe);
    ApplyCurrentProbe();
    // The offset text is rebuilt after the unit and the ratio have changed, so it does not keep
    // the old ones.
    RefreshOffsetText();
    CloseNumberKeyboard();
}

void TaskForChannel::SwitchToVoltProbe(KeyArg key)
{
    Menu().SetPage(ci::kVoltProbeType);
    Menu().SetItemValue(ci::kVoltProbeType, kVoltageProbe);
    Menu().SetItemValue(layout_.items.currentProbeType, kVoltageProbe);
    if (IsSoftKey(key.code))
        Menu().OpenPopup(ci::kVoltProbeType, kVoltageProbe);
    Menu().SetItemValue(ci::kVoltUnit, kUnitVolts);
    // Applying the unit also sends the voltage probe's code or custom ratio again, which replaces
    // the ratio left by the current probe.
    OnVoltUnit(KeyArg{menu_key::kApply, 1, 0});
    CloseNumberKeyboard();
}

// Each ProbeType item acts only when it names the other type: the voltage page's item when
// it says current, the current page's when it says voltage.
void TaskForChannel::OnVoltProbeType(KeyArg key)
{
    // The old value is read before ApplyKey, which may change the item. Callers such as SetAndRun
    // store the new type first, so old and new are equal for them; kApply lets the switch happen
    // anyway.
    const int before = ItemValue(ci::kVoltProbeType);
    const auto type = static_cast<int>(Menu().ApplyKey(key, ci::kVoltProbeType));
    if (type == kCurrentProbe && (before != type || key.code == menu_key::kApply))
        SwitchToCurrentProbe(key);
}

void TaskForChannel::OnCurrentProbeType(KeyArg key)
{
    const int32_t item = layout_.items.currentProbeType;
    const int before = ItemValue(item);
    const auto type = static_cast<int>(Menu().ApplyKey(key, item));
    // This mirrors the voltage item: kApply makes the switch even if the item already says
    // voltage.
    if (type == kVoltageProbe && (before != type || key.code == menu_key::kApply))
        SwitchToVoltProbe(key);
}

void TaskForChannel::OnVoltUnit(KeyArg key)
{
    const auto unit = static_cast<int>(Menu().ApplyKey(key, ci::kVoltUnit));
    SetChannelUnit(unit);
    Menu().SetOptionMask(ci::kVoltUnit, kNoAmperesMask);
    // With amperes the custom code goes out without a ratio, so the channel keeps the one it
    // holds. SCPI comes this way when amperes are requested while a current probe is chosen.
    if (unit == kUnitAmperes) {
        Hw(hw_cmd::kProbe, kCustomProbeCode);
    } else {
        const int code = ItemValue(ci::kVoltProbe);
        if (code == kCustomProbeCode)
            services_.vertical.SetChProbeValue(Ch(), static_cast<float>(RealValue(ci::kVoltCustom)));
        Hw(hw_cmd::kProbe, code);
    }
    RefreshOffsetText();
}

void TaskForChannel::OnCurrentUnit(KeyArg key)
{
    const int32_t item = layout_.items.currentUnit;
    const auto unit = static_cast<int>(Menu().ApplyKey(key, item));
    SetChannelUnit(unit);
    Menu().SetOptionMask(item, kOnlyAmperesMask);
    if (unit == kUnitAmperes)
        ApplyCurrentProbe();
    RefreshOffsetText();
}

void TaskForChannel::AgreeUnitOnInit(bool setUnitItem)
{
    const int voltType = ItemValue(ci::kVoltProbeType);
    // If the two type items disagree, neither is taken as right, and unit and ratio are left as
    // they are.
    if (voltType != ItemValue(layout_.items.currentProbeType))
        return;
    const KeyArg apply{menu_key::kApply, 1, 0};
    if (voltType == kVoltageProbe) {
        Menu().SetOptionMask(ci::kVoltUnit, kNoAmperesMask);
        // With setUnitItem the unit is forced to volts, or to amperes below; without it the loaded
        // unit is applied.
        if (setUnitItem)
            Menu().SetItemValue(ci::kVoltUnit, kUnitVolts);
        OnVoltUnit(apply);
    } else {
        Menu().SetOptionMask(layout_.items.currentUnit, kOnlyAmperesMask);
        if (setUnitItem)
            Menu().SetItemValue(layout_.items.currentUnit, kUnitAmperes);
        OnCurrentUnit(apply);
    }
}

void TaskForChannel::OnVoltCustom(KeyArg key) { StepCustom(key, ci::kVoltCustom, false); }

void TaskForChannel::OnCurrentCustom(KeyArg key) { StepCustom(key, layout_.items.currentCustom, true); }

void TaskForChannel::StepCustom(KeyArg key, int32_t itemId, bool current)
{
    const CustomLimits& limits = current ? kCurrentCustomLimits : kVoltCustomLimits;
    const double value = RealValue(itemId);
    // This comes before the hidden test because SCPI and Init apply a value while the item may
    // still be hidden.
    if (key.code == menu_key::kApply) {
        TakeCustomValue(itemId, current, value, false);
        return;
    }
    if (menu_flag::Has(Menu().GetItemFlags(itemId), menu_flag::kHidden))
        return;
    if (IsSoftKey(key.code)) {
        // A soft key works as a toggle: the first press opens the keyboard for this item, the next
        // closes it and takes no value.
        if (numOpen_) {
            CloseNumberKeyboard();
        } else {
            SysTools::NumKeyboardOpen(numBoard_, static_cast<uint32_t>(layout_.taskId), static_cast<uint16_t>(itemId));
            numOpen_ = true;
            OpenOverlay();
        }
        return;
    }
    if (numOpen_) {
        // The keyboard belongs to the item it was opened for, so keys meant for the other custom
        // value are dropped.
        if (numBoard_.itemId != itemId)
            return;
        numBoard_.key = key.code;
        numBoard_.knobCount = key.count;
        numBoard_.knobFlag = static_cast<uint8_t>(key.flags & kKeyFromKnob);
        const int32_t result = SysTools::NumKeyboardKey(numBoard_);
        // A result of 0 or less means that entry is not finished, and the keyboard stays open.
        if (result <= 0)
            return;
        const double typed = result == kNumMaxKey       ? limits.max
                             : result == kNumMinKey     ? limits.min
                             : result == kNumDefaultKey ? kDefaultCustom
                                                        : numBoard_.value;
        CloseNumberKeyboard();
        TakeCustomValue(itemId, current, typed, true);
        return;
    }
    // A count of 0 is taken as 1. Small turns step by 0.001 per count and faster ones by 0.1: 15
    // counts move the value by 0.015, 16 counts by 1.6.
    const int count = std::max<int>(key.count, 1);
    double step = count <= kFineKnobCount ? kFineStep : kCoarseStep;
    // The test uses the value before the step. From 1000 mV/A one count down gives 999, and the
    // next single count moves by 0.001 again.
    if (current && value >= kLargeSensitivity)
        step = kLargeStep;
    if (key.code == menu_key::kSelectLeft)
        TakeCustomValue(itemId, current, value - count * step, false);
    else if (key.code == menu_key::kSelectRight)
        TakeCustomValue(itemId, current, value + count * step, false);
    else if (key.code == menu_key::kSelect)
        TakeCustomValue(itemId, current, kDefaultCustom, false);
}

void TaskForChannel::TakeCustomValue(int32_t itemId, bool current, double value, bool fromKeyboard)
{
    const CustomLimits& limits = current ? kCurrentCustomLimits : kVoltCustomLimits;
    // NaN has to be replaced before the clamp, which would let it through. Stepping 0.001 down by
    // 15 counts gives -0.014, which is clamped back to 0.001.
    value = std::clamp(std::isfinite(value) ? value : kDefaultCustom, limits.min, limits.max);
    SetRealValue(itemId, value);
    StoreCustoms();
    RefreshCustomText(itemId);
    // The other probe type's custom value waits in its item until that type is chosen.
    const bool active = current ? CurrentProbeChosen() && ItemValue(layout_.items.currentProbe) == kCustomCurrentProbe
                                : !CurrentProbeChosen() && ItemValue(ci::kVoltProbe) == kCustomProbeCode;
    if (!active)
        return;
    const auto ratio = static_cast<float>(current ? CurrentProbeRatio(kCustomCurrentProbe, value) : value);
    Ysystem& vertical = services_.vertical;
    TriggerCtrl& trigger = services_.trigger;
    if (trigger.GetSource() == Ch()) {
        // Level codes include the channel's distance from the centre, which is subtracted unless
        // the trigger coupling removes DC.
        const int shift = RemovesDc(trigger.GetCoupling()) ? 0 : vertical.GetChPos(Ch()) - kCentrePosition;
        const float scale = VoltsPerDivAt(vertical.GetChScaleIndex(Ch()));
        for (const int level : {1, 0}) {
            const auto codes = static_cast<float>(trigger.GetLevelCode(Ch(), level) - shift);
            // The codes stay as they are and their volts are worked out again. Half of
            // kCodesPerDiv at 0.1 V per division and a ratio of 10 gives 0.5 V.
            trigger.SetLevelVolts(Ch(), level, codes * scale * ratio / static_cast<float>(kCodesPerDiv));
        }
    }
    // Only a value accepted on the number keyboard takes the first route; knob steps, the select
    // key and kApply take the second.
    if (fromKeyboard)
        vertical.SetChProbeValue(Ch(), ratio);
    else
        vertical.SetChCustomProbe(Ch(), ratio);
    vertical.StepChScale(Ch(), 0);
}

void TaskForChannel::StoreCustoms()
{
    ParamStore& params = services_.params;
    // The items hold doubles but the store holds floats. Near 20000 floats lie about 0.002 apart,
    // so a step of 0.001 there can be lost after a reload.
    params.PutU32(layout_.params.voltCustom, std::bit_cast<uint32_t>(static_cast<float>(RealValue(ci::kVoltCustom))));
    params.PutU32(layout_.params.currentCustom,
                  std::bit_cast<uint32_t>(static_cast<float>(RealValue(layout_.items.currentCustom))));
}

void TaskForChannel::LoadCustoms()
{
    ParamStore& params = services_.params;
    // The items are set without running their handlers, so nothing reaches the hardware until Init
    // applies them.
    SetRealValue(ci::kVoltCustom, StoredCustom(params, layout_.params.voltCustom, kVoltCustomLimits));
    SetRealValue(layout_.items.currentCustom,
                 StoredCustom(params, layout_.params.currentCustom, kCurrentCustomLimits));
}

void TaskForChannel::RefreshCustomText(int32_t itemId)
{
    const bool current = itemId == layout_.items.currentCustom;
    std::array<char, 24> text{};
    // A ratio shows as 10.000X and a sensitivity as 50.00mV/A. With two decimals, a single 0.001
    // step of the sensitivity may not show.
    std::snprintf(text.data(), text.size(), current ? "%.2fmV/A" : "%.3fX", RealValue(itemId));
    std::array<char16_t, 24>& wide = current ? currentCustomText_ : voltCustomText_;
    MenuModel::CopyTextToWide(text.data(), wide);
    // The menu is given the buffer's address, so the text is kept in a member; the local one is
    // gone on return.
    Menu().BindItemData(itemId, wide.data());
}
