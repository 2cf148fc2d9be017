// The Measure menus' DVM pages: the DVM itself, its limits submenu with the alarm, and the
// number entry of the two limits.

#include <algorithm>
#include <array>
#include <cstdio>

#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/engine/measure_dvm.h"
#include "measure/page/measure_page.h"

namespace {

namespace mi = measure_item;
namespace feature = measure_feature;

// Handles the keys of the DVM pages and keeps the alarm limits. A handler applies the key to its
// menu item and then carries the item's value into the feature word, the DVM source and mode or
// the limits. The alarm rows depend on one another through their disabled bits: OnAlarmOnOff frees
// When, OnWhen frees the limits that its choice needs, and StepLimit refuses a disabled limit. A
// limit changes by knob steps or through the number keyboard, and both ways end in
// UpdateLimitTexts. The apply key below re-runs a handler for the value its item already holds.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr int32_t kPassFailPrompt = 88;
constexpr uint64_t kDisabled = 0x08;
constexpr uint64_t kKnobTarget = 0x20;
constexpr uint64_t kLimitsActive = 0x10;
// Soft keys of the two limit rows: LowerLim is slot 2 of its page (0x17 = 3 × 7 + 2) and UpperLim
// slot 3, so moving a row in the menu means changing its key here.
constexpr uint16_t kSoftKeyF3 = 35;
constexpr uint16_t kSoftKeyF4 = 36;
constexpr int32_t kUtilityDvmPage = 77;
constexpr int kAcCoupling = 1;
constexpr double kLimitStep = 0.01;

// The -1 ends the list, because limitsList_ gets only a pointer to it and no length.
constexpr int32_t kLimitsItems[] = {mi::kAlarmOnOff, mi::kWhen, mi::kLowerLim, mi::kUpperLim, -1};
constexpr std::array<int32_t, 2> kLimitItems{mi::kLowerLim, mi::kUpperLim};

// Answers of the number keyboard.
constexpr int32_t kFirstUnitKey = 14;
// Answers 14 to 21 take the typed value; 22, 23 and 24 replace it with the maximum, the minimum or
// zero.
constexpr int32_t kEnterKey = 21;
constexpr int32_t kMaxKey = 22;
constexpr int32_t kMinKey = 23;
constexpr int32_t kDefaultKey = 24;

// Changes one bit and writes the others back as read, because the same word also holds the row's
// type and its other states.
void SetFlag(MenuModel& menu, int32_t itemId, uint64_t flag, bool on)
{
    const uint64_t flags = menu.GetItemFlags(itemId);
    menu.SetItemFlags(itemId, on ? flags | flag : flags & ~flag);
}

}  // namespace

void TaskForMeasure::OnDvm(KeyArg key)
{
    CloseLimitsSubmenu();
    Menu().ApplyKey(key, mi::kDvm);
    if (ItemValue(mi::kDvm) != 0) {
        SetFeature(feature::kDvm, true);
        JoinLists();
        return;
    }
    SetFeature(feature::kDvm, false);
    // Off answers -1 for every reading instead of the last ones.
    ResetDvm(parts_.engine);
    LeaveListsIfIdle();
}

void TaskForMeasure::OnDvmSource(KeyArg key)
{
    // The limit texts carry the unit of the DVM source, so they are rebuilt once the source has
    // changed. The limits keep their numbers.
    CloseLimitsSubmenu();
    Menu().ApplyKey(key, mi::kDvmSource);
    SetDvmSource(static_cast<int>(ItemValue(mi::kDvmSource)));
    UpdateLimitTexts();
}

void TaskForMeasure::OnDvmMode(KeyArg key)
{
    // An apply key only re-runs the current mode, so it leaves an open limits submenu alone.
    if (key.code != menu_key::kApply)
        CloseLimitsSubmenu();
    Menu().ApplyKey(key, mi::kDvmMode);
    // A value outside the known modes leaves dvmMode_ as it was.
    if (ItemValue(mi::kDvmMode) < dvm_mode::kCount)
        dvmMode_ = static_cast<int16_t>(ItemValue(mi::kDvmMode));
}

// With an AC coupled source only the AC RMS mode makes sense to offer, so the item is moved there
// first and the others are masked. A set mask bit blocks an option: 0x3 blocks options 0 and 1 and
// leaves option 2 of the three.
void TaskForMeasure::UpdateDvmModeOptions()
{
    const bool acOnly = IsShown(dvmSource_) && services_.vertical.GetChCoupling(dvmSource_) == kAcCoupling;
    if (acOnly)
        SetItem(mi::kDvmMode, dvm_mode::kAcRms);
    Menu().SetOptionMask(mi::kDvmMode, acOnly ? 0x3u : 0u);
    OnDvmMode(kApplyKey);
    dvmMode_ = static_cast<int16_t>(std::min<uint32_t>(ItemValue(mi::kDvmMode), dvm_mode::kAcRms));
}

void TaskForMeasure::ResetLimitsList()
{
    limitsList_ = KnobList{};
    limitsList_.items = kLimitsItems;
}

void TaskForMeasure::OnLimits(KeyArg key)
{
    // Page down starts the list again at its first row, not editing.
    if (key.code == menu_key::kPageDown) {
        limitsList_.position = 0;
        limitsList_.editing = 0;
    }
    if (limitsList_.items == nullptr)
        ResetLimitsList();
    if (key.code != menu_key::kApply)
        Menu().ApplyKnobKey(&limitsList_, key);
    ApplyLimitsListState();
}

// While the list is active the page must be on the display. Afterwards it leaves the display only
// if no feature bit is set, as a running DVM or panel still draws there.
void TaskForMeasure::ApplyLimitsListState()
{
    if (LimitsListActive()) {
        JoinDisplay();
        SetFlag(Menu(), mi::kLimits, kLimitsActive, true);
        return;
    }
    CloseNumberEntry();
    limitsList_.editing = 0;
    SetFlag(Menu(), mi::kLimits, kLimitsActive, false);
    if (features_.load() == 0)
        services_.tasks.RemoveDisplay(task_id::kMeasure);
}

// Also resets the list's toggle and position, which ApplyLimitsListState does not, so the submenu
// opens again from its first row.
void TaskForMeasure::CloseLimitsSubmenu()
{
    CloseNumberEntry();
    Menu().SetMenuFlags(0);
    limitsList_.toggle = 0;
    limitsList_.position = 0;
    limitsList_.editing = 0;
    SetFlag(Menu(), mi::kLimits, kLimitsActive, false);
    UpdateKnobLeds();
}

void TaskForMeasure::OnDvmBack(KeyArg)
{
    CloseLimitsSubmenu();
    if (Menu().GetPage() == measure_page::kDvm1) {
        services_.tasks.SetTaskPage(task_id::kUtility, kUtilityDvmPage);
        services_.tasks.SwitchTo(task_id::kUtility);
        return;
    }
    // SetPage takes an item index, whereas GetPage answers a page number: kDvm is 0x0E = 14 = 2 ×
    // 7, which opens page 2.
    Menu().SetPage(mi::kDvm);
    CloseNumberEntry();
}

void TaskForMeasure::OnAlarmOnOff(KeyArg key)
{
    Menu().ApplyKey(key, mi::kAlarmOnOff);
    if (ItemValue(mi::kAlarmOnOff) == 0) {
        for (const int32_t itemId : {mi::kWhen, mi::kLowerLim, mi::kUpperLim})
            SetFlag(Menu(), itemId, kDisabled, true);
        return;
    }
    // Both bits of 0x1800 must be set to refuse the alarm; 0x800 or 0x1000 alone does not.
    if ((services_.state.GetFuncActive() & measure_function::kPassFailBoth) == measure_function::kPassFailBoth) {
        services_.prompts.Show(kPassFailPrompt);
        return;
    }
    // The bit must be cleared before the call, because OnWhen returns at once while its row is
    // disabled.
    SetFlag(Menu(), mi::kWhen, kDisabled, false);
    OnWhen(kApplyKey);
}

void TaskForMeasure::ResetAlarm()
{
    SetItem(mi::kAlarmOnOff, 0);
    OnAlarmOnOff(kApplyKey);
}

void TaskForMeasure::OnWhen(KeyArg key)
{
    if ((Menu().GetItemFlags(mi::kWhen) & kDisabled) != 0)
        return;
    Menu().ApplyKey(key, mi::kWhen);
    const uint32_t when = ItemValue(mi::kWhen);
    // Choice 0 needs only the lower limit and choice 1 only the upper one; 2 and 3 use both. The
    // knob then starts on the lower limit for 0 and on the upper one otherwise.
    const bool lowerOn = when != 1;
    const bool upperOn = when != 0;
    SetFlag(Menu(), mi::kLowerLim, kDisabled, !lowerOn);
    SetFlag(Menu(), mi::kUpperLim, kDisabled, !upperOn);
    SelectKnobTarget(when == 0 ? mi::kLowerLim : mi::kUpperLim, kLimitItems);
    CloseNumberEntry();
}

void TaskForMeasure::OnLowerLim(KeyArg key) { StepLimit(key, true); }

void TaskForMeasure::OnUpperLim(KeyArg key) { StepLimit(key, false); }

// Serves both limits, with the flag choosing the row, its soft key and the value to change.
void TaskForMeasure::StepLimit(KeyArg key, bool lower)
{
    const int32_t itemId = lower ? mi::kLowerLim : mi::kUpperLim;
    if ((Menu().GetItemFlags(itemId) & kDisabled) != 0)
        return;
    const bool target = (Menu().GetItemFlags(itemId) & kKnobTarget) != 0;
    const uint16_t ownKey = lower ? kSoftKeyF3 : kSoftKeyF4;
    // Repeated presses go through three stages: the first makes the row the knob target, the
    // second opens the number entry, the third closes it.
    if (key.code == ownKey || key.code == menu_key::kPause) {
        if (!target)
            SelectKnobTarget(itemId, kLimitItems);
        else if (numberEntryOpen_)
            CloseNumberEntry();
        else
            OpenNumberEntry(itemId);
        return;
    }
    double& limit = lower ? lowerLimit_ : upperLimit_;
    bool changed = false;
    // While the number entry is open, the knob keys belong to the keyboard and do not step the
    // limit.
    if (numberEntryOpen_ && (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight ||
                             key.code == menu_key::kSelect)) {
        if (const std::optional<double> entered = NumberEntryKey(key)) {
            limit = *entered;
            changed = true;
        }
    } else if (target && (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight)) {
        // A count of 0 still moves one step. Five steps to the right add 5 × 0.01 = 0.05.
        const int steps = std::max<int>(key.count, 1);
        limit += kLimitStep * (key.code == menu_key::kSelectLeft ? -steps : steps);
        changed = true;
    }
    if (!changed)
        return;
    // Clamping comes first, so the other limit, if it has to follow, also lands within ±100. A
    // lower limit moved to 3.00 above an upper limit of 2.00 pulls the upper one up to 3.00.
    limit = std::clamp(limit, kLimitMin, kLimitMax);
    if (lower && upperLimit_ <= lowerLimit_)
        upperLimit_ = lowerLimit_;
    if (!lower && lowerLimit_ >= upperLimit_)
        lowerLimit_ = upperLimit_;
    UpdateLimitTexts();
}

void TaskForMeasure::OpenNumberEntry(int32_t itemId)
{
    JoinDisplay();
    SysTools::NumKeyboardOpen(keyboard_, task_id::kMeasure, static_cast<uint16_t>(itemId));
    numberEntryOpen_ = true;
}

void TaskForMeasure::CloseNumberEntry() { numberEntryOpen_ = false; }

// Answers nothing while the entry goes on. A finishing answer gives the value, writes it back to
// the keyboard and closes the entry; StepLimit does the clamping.
std::optional<double> TaskForMeasure::NumberEntryKey(KeyArg key)
{
    keyboard_.key = key.code;
    keyboard_.knobCount = key.count;
    keyboard_.knobFlag = static_cast<uint8_t>(key.flags & 0xFF);
    const int32_t answer = SysTools::NumKeyboardKey(keyboard_);
    std::optional<double> value;
    if (answer == kMaxKey)
        value = kLimitMax;
    else if (answer == kMinKey)
        value = kLimitMin;
    else if (answer == kDefaultKey)
        value = 0.0;
    else if (answer >= kFirstUnitKey && answer <= kEnterKey)
        value = keyboard_.value;
    if (value) {
        keyboard_.value = *value;
        CloseNumberEntry();
    }
    return value;
}

// Takes both values as given, without the clamping and ordering of StepLimit, so the caller has to
// keep lower ≤ upper.
void TaskForMeasure::SetLimits(double lower, double upper)
{
    lowerLimit_ = lower;
    upperLimit_ = upper;
    UpdateLimitTexts();
}

void TaskForMeasure::UpdateLimitTexts()
{
    const int unitKind = services_.vertical.GetChUnit(dvmSource_);
    const auto text = [unitKind](double limit, std::array<char16_t, 24>& wide) {
        ScaledValue scaled{0.0, micro_mega_code::kNone};
        // Zero has no magnitude to scale by, so it skips the scaling and prints as 0.00 with the
        // plain unit.
        if (limit != 0.0)
            ScaleMicroToMega(scaled, limit);
        const char* unit = SysTools::UnitText(unitKind, scaled.code & 0xFF);
        char narrow[20];
        std::snprintf(narrow, sizeof(narrow), "%3.2f%s", scaled.value, unit != nullptr ? unit : "");
        MenuModel::CopyTextToWide(narrow, wide);
    };
    text(lowerLimit_, lowerText_);
    text(upperLimit_, upperText_);
}
