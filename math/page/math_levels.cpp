// The levels of the LOGic and FILTer modes: the two logic thresholds and the two filter
// limits, from their soft keys, the knob, the number keyboard and the commands.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/time_base_table.h"
#include "core/text/unit_scaling.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/overlay/math_draw.h"
#include "math/page/math_item_text.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

// Turns soft keys, knob steps and keyboard entries into whole numbers in the threshold and limit
// items, then rebuilds their texts in volts or hertz. Thresholds count in steps of 0.04 division
// from kThresholdZero, limits in percent of half the rate of the trace points. StepLevelSoftKey
// and CloseKeyboard are shared by both kinds, and by the FFT span items, and handle the knob flag
// and the one number keyboard. ApplyLogicThreshold and ApplyFilterLimit do the bounding and
// storing, and return -1 while an entry is unfinished or if it is not a finite number.
constexpr int kThresholdSteps = 100;
constexpr int kMaxThresholdKnobStep = 2;
constexpr double kThresholdDivisions = 8.0;
constexpr double kThresholdCodes = 200.0;
constexpr double kTracePointsPerDiv = 50.0;
constexpr double kNyquistPercent = 0.5 / 100.0;
constexpr double kDefaultLimitHz = 100.0;
// A filter with two limits holds Lower at 98 or less and Upper at 3 or more, which leaves room for
// the gap of 2 at both ends: 98 with 100, and 1 with 3.
constexpr int kLowestLowerOfPair = 98;
constexpr int kLowestUpperOfPair = 3;
constexpr int kPairGap = 2;

// Results of the number keyboard.
constexpr int32_t kKeyboardMax = 22;
constexpr int32_t kKeyboardMin = 23;
constexpr int32_t kKeyboardDefault = 24;

constexpr uint16_t kThreshold1Key = menu_key::kSoftKey6;
constexpr uint16_t kThreshold2Key = menu_key::kSoftKey1;
constexpr uint16_t kLowerLimitKey = menu_key::kSoftKey1 + 3;
constexpr uint16_t kUpperLimitKey = menu_key::kSoftKey5;

// Indexed by the scale code, from micro to mega. The micro sign is a single Latin-1 byte, which
// WidenInto turns into the matching 16-bit character; a UTF-8 sign would come out as two.
constexpr std::array<const char*, 5> kVoltUnits{"\xB5V", "mV", "V", "kV", "MV"};
constexpr std::array<const char*, 5> kFreqUnits{"Hz", "kHz", "MHz", "GHz", "THz"};

bool IsKnobKey(uint16_t code)
{
    return code == menu_key::kSelectLeft || code == menu_key::kSelectRight || code == menu_key::kSelect;
}

// Band-pass and band-stop use both limits; low-pass and high-pass use one.
bool IsPair(int32_t type)
{
    return type == static_cast<int32_t>(FilterType::kBandPass) || type == static_cast<int32_t>(FilterType::kBandStop);
}

// snprintf cuts a text that is too long for the buffer and still terminates it, so the widening
// loop finds its end.
template <size_t N>
void FormatValue(std::array<char16_t, N>& out, const ScaledValue& scaled, const char* unit)
{
    std::array<char, 40> text{};
    std::snprintf(text.data(), text.size(), "%.2lf%s", scaled.value, unit);
    WidenInto(out, text.data());
}

}  // namespace

// Volts of one threshold step, from the source's acquisition scale: 1 V/div * 8 / 200 = 0.04 V.
// The argument is the item that holds the source, not the source itself.
double TaskForMath::ThresholdStep(int32_t sourceItem) const
{
    const int source = ItemValue(sourceItem);
    return VoltsPerDivAt(services_.vertical.GetChAcqScaleIndex(source)) * kThresholdDivisions / kThresholdCodes;
}

void TaskForMath::UpdateThresholdTexts()
{
    constexpr std::array<int32_t, 2> kItems{item::kThreshold1, item::kThreshold2};
    constexpr std::array<int32_t, 2> kSources{item::kLogicSource1, item::kLogicSource2};
    for (size_t i = 0; i < kItems.size(); ++i) {
        // At 1 V/div a value 25 steps above kThresholdZero reads 1.00 V. As the items store steps,
        // the same value means another voltage after a change of source or scale, and the texts
        // have to be rebuilt.
        const double volts = (ItemValue(kItems[i]) - kThresholdZero) * ThresholdStep(kSources[i]);
        ScaledValue scaled{};
        ScaleMicroToMega(scaled, volts);
        // A code past the table falls back to the last unit instead of reading beyond it.
        FormatValue(thresholdTexts_[i], scaled, kVoltUnits[std::min<size_t>(scaled.code, kVoltUnits.size() - 1)]);
        Menu().BindItemData(kItems[i], thresholdTexts_[i].data());
    }
}

// Two thresholds on one source are kept equal, with the one just changed as the master. Call it
// before UpdateThresholdTexts, or the other text stays behind.
void TaskForMath::CopyToOtherThresholdWhenSameSource(int32_t changed)
{
    if (ItemValue(item::kLogicSource1) != ItemValue(item::kLogicSource2))
        return;
    const int32_t other = changed == item::kThreshold1 ? item::kThreshold2 : item::kThreshold1;
    Menu().SetItemValue(other, Menu().GetItemValue(changed));
}

void TaskForMath::CloseKeyboard()
{
    keyboardActive_ = false;
    keyboard_ = NumKeyboard{};
    overlayFlags_ &= ~math_overlay::kValuePopup;
    // The display task is shared with the FFT, the threshold line and the formula editor. It is
    // removed when none of them needs it, otherwise closing an entry would blank them too.
    constexpr uint32_t kStillDrawn = math_overlay::kFft | math_overlay::kThresholdLine | math_overlay::kFormulaEditor;
    if ((overlayFlags_ & kStillDrawn) == 0)
        services_.tasks.RemoveDisplay(task_id::kMath);
}

// Repeated presses walk through three states: the first gives the item the knob, the next opens
// the keyboard, and one more closes it. The result tells the caller which step was taken.
TaskForMath::LevelKeyStep TaskForMath::StepLevelSoftKey(int32_t itemId, int32_t other)
{
    const uint64_t flags = Menu().GetItemFlags(itemId);
    if (!menu_flag::Has(flags, menu_flag::kKnobSelected)) {
        // The partner loses the flag first, so that the two items of a pair never both hold the
        // knob.
        Menu().SetItemFlags(other, Menu().GetItemFlags(other) & ~menu_flag::kKnobSelected);
        Menu().SetItemFlags(itemId, flags | menu_flag::kKnobSelected);
        keyboardActive_ = false;
        keyboard_ = NumKeyboard{};
        return LevelKeyStep::kTargeted;
    }
    if (!keyboardActive_) {
        SysTools::NumKeyboardOpen(keyboard_, task_id::kMath, static_cast<uint16_t>(itemId));
        keyboardActive_ = true;
        services_.tasks.AddDisplay(task_id::kMath, 0, 0);
        overlayFlags_ |= math_overlay::kValuePopup;
        return LevelKeyStep::kOpened;
    }
    CloseKeyboard();
    return LevelKeyStep::kClosed;
}

// Changes the value by one of three ways: an open entry for this item, a Select push that returns
// it to zero volts, or a knob turn while it has the knob. A key that fits none of them still
// bounds the value and refreshes the text, which is how Apply is used.
int32_t TaskForMath::ApplyLogicThreshold(KeyArg key, int which)
{
    const int32_t itemId = which == 0 ? item::kThreshold1 : item::kThreshold2;
    const double step = ThresholdStep(which == 0 ? item::kLogicSource1 : item::kLogicSource2);
    const bool target = menu_flag::Has(Menu().GetItemFlags(itemId), menu_flag::kKnobSelected);
    int value = ItemValue(itemId);
    // An entry opened for another item is left alone, as keyboard_.itemId names its owner.
    if (keyboardActive_ && keyboard_.itemId == itemId) {
        keyboard_.key = key.code;
        const int32_t result = SysTools::NumKeyboardKey(keyboard_);
        if (result <= 0)
            return -1;
        const double typed = keyboard_.value;
        CloseKeyboard();
        // A typed voltage is divided by the step and bounded to 100 steps either way before the
        // cast. At 1 V/div, 1.03 V is 25.75 steps and is cut to 25 above zero, which reads 1.00 V.
        if (result == kKeyboardMax)
            value = kThresholdMax;
        else if (result == kKeyboardMin)
            value = 0;
        else if (result == kKeyboardDefault)
            value = kThresholdZero;
        else if (std::isfinite(typed))
            value = static_cast<int>(std::trunc(std::clamp(typed / step, -100.0, 100.0) + kThresholdZero));
        else
            return -1;
    } else if (target && key.code == menu_key::kSelect) {
        value = kThresholdZero;
    } else if (target && (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight)) {
        // A turn moves one or two steps however fast it is: a count of 0 gives 1, a count of 9
        // gives 2.
        const int steps = std::min<int>(std::max<int>(key.count, 1), kMaxThresholdKnobStep);
        value += key.code == menu_key::kSelectLeft ? -steps : steps;
    }
    // Stored first, then copied to the partner, then turned into text; the later steps read the
    // item back from the menu.
    Menu().SetItemValue(itemId, static_cast<MenuValue>(std::clamp(value, 0, kThresholdMax)));
    CopyToOtherThresholdWhenSameSource(itemId);
    UpdateThresholdTexts();
    return 0;
}

void TaskForMath::ThresholdKnob(KeyArg key, int which)
{
    const int32_t itemId = which == 0 ? item::kThreshold1 : item::kThreshold2;
    const uint16_t softKey = which == 0 ? kThreshold1Key : kThreshold2Key;
    if (key.code == softKey) {
        StepLevelSoftKey(itemId, which == 0 ? item::kThreshold2 : item::kThreshold1);
        return;
    }
    if (key.code == menu_key::kApply) {
        ApplyLogicThreshold(key, which);
        return;
    }
    if (!IsKnobKey(key.code))
        return;
    ApplyLogicThreshold(key, which);
    // Skipped while an entry is still open. Once it has ended, or after a plain knob turn, the
    // threshold line and its popup are shown.
    if (!keyboardActive_) {
        overlay_.SetThresholdPopup(which == 0 ? math_draw_popup::kThreshold1 : math_draw_popup::kThreshold2);
        overlayFlags_ |= math_overlay::kThresholdLine;
        services_.tasks.AddDisplay(task_id::kMath, 0, 0);
    }
}

void TaskForMath::OnThreshold1(KeyArg key) { ThresholdKnob(key, 0); }
void TaskForMath::OnThreshold2(KeyArg key) { ThresholdKnob(key, 1); }

// Hertz in one percent of half the point rate. At 1 ms/div, 50 points a division make 50000 points
// a second, half of that is 25 kHz, and the unit is 250 Hz.
double TaskForMath::FilterLimitUnit() const
{
    const int index = services_.horizontal.GetTimebaseIndex(0);
    // Bounded so that a time base index outside the table uses its nearest end.
    const size_t at = static_cast<size_t>(std::clamp<int>(index, 0, static_cast<int>(kTimePerDivSeconds.size()) - 1));
    return kTracePointsPerDiv / kTimePerDivSeconds[at] * kNyquistPercent;
}

// The items hold percentages, so after a change of time base the same value stands for another
// frequency and this has to run again.
void TaskForMath::UpdateLimitTexts()
{
    constexpr std::array<int32_t, 2> kItems{item::kLowerLimit, item::kUpperLimit};
    const double unit = FilterLimitUnit();
    for (size_t i = 0; i < kItems.size(); ++i) {
        ScaledValue scaled{};
        ScaleFreqUnit(scaled, ItemValue(kItems[i]) * unit);
        // Frequency codes are counted from kNone, which therefore maps to plain Hz.
        const size_t prefix = std::min<size_t>(scaled.code - freq_code::kNone, kFreqUnits.size() - 1);
        FormatValue(limitTexts_[i], scaled, kFreqUnits[prefix]);
        Menu().BindItemData(kItems[i], limitTexts_[i].data());
    }
}

// The limit that was moved keeps its place and the other gives way. Lower moved to 60 with Upper
// at 61 pushes Upper to 62; Upper moved to 40 with Lower at 39 pushes Lower to 38.
void TaskForMath::KeepFilterLimitsApart(int32_t moved)
{
    int lower = std::min(ItemValue(item::kLowerLimit), kLowestLowerOfPair);
    int upper = std::max(ItemValue(item::kUpperLimit), kLowestUpperOfPair);
    if (moved == item::kLowerLimit)
        upper = std::max(upper, lower + kPairGap);
    else
        lower = std::min(lower, upper - kPairGap);
    Menu().SetItemValue(item::kLowerLimit, static_cast<MenuValue>(lower));
    Menu().SetItemValue(item::kUpperLimit, static_cast<MenuValue>(upper));
}

void TaskForMath::CloseFilterLimitPopup()
{
    // Without an open popup the display task is left alone, since other overlays of the page may
    // be using it.
    if (!filterPopup_ && (overlayFlags_ & math_overlay::kFilterLimit) == 0)
        return;
    filterPopup_ = false;
    overlayFlags_ &= ~math_overlay::kFilterLimit;
    services_.tasks.RemoveDisplay(task_id::kMath);
}

void TaskForMath::OnFilterType(KeyArg key)
{
    // Apply does not step the filter kind; it re-runs the bounding, texts and item states for the
    // present one.
    if (key.code != menu_key::kApply)
        Menu().ApplyKey(key, item::kFilterKind);
    const int32_t type = ItemValue(item::kFilterKind);
    int lower = std::clamp(ItemValue(item::kLowerLimit), kFilterLimitMin, kFilterLimitMax);
    int upper = std::clamp(ItemValue(item::kUpperLimit), kFilterLimitMin, kFilterLimitMax);
    if (IsPair(type)) {
        upper = std::max(upper, kLowestUpperOfPair);
        // Lower has priority while it is below 98: 60 and 50 become 60 and 62. From 98 up it is
        // pulled under Upper instead, so 99 and 50 become 48 and 50.
        if (lower < kLowestLowerOfPair)
            upper = std::max(upper, lower + kPairGap);
        lower = std::min({lower, kLowestLowerOfPair, upper - kPairGap});
    }
    Menu().SetItemValue(item::kLowerLimit, static_cast<MenuValue>(lower));
    Menu().SetItemValue(item::kUpperLimit, static_cast<MenuValue>(upper));
    UpdateLimitTexts();

    const bool lowPass = type == static_cast<int32_t>(FilterType::kLowPass);
    const bool highPass = type == static_cast<int32_t>(FilterType::kHighPass);
    const auto setState = [&](int32_t itemId, bool enabled, bool target) {
        // Both flags are cleared before they are set again, so nothing is left over from the
        // previous filter kind.
        uint64_t flags = Menu().GetItemFlags(itemId) & ~(menu_flag::kHidden | menu_flag::kKnobSelected);
        if (!enabled)
            flags |= menu_flag::kHidden;
        if (target)
            flags |= menu_flag::kKnobSelected;
        Menu().SetItemFlags(itemId, flags);
    };
    // Low-pass hides Lower and gives Upper the knob. The other kinds start with the knob on Lower,
    // and high-pass hides Upper.
    setState(item::kLowerLimit, !lowPass, !lowPass);
    setState(item::kUpperLimit, !highPass, lowPass);
    CloseFilterLimitPopup();
}

int32_t TaskForMath::ApplyFilterLimit(KeyArg key)
{
    // The item comes from the knob flag, not from the caller; Lower is used when Upper does not
    // hold it.
    const bool upperTarget = menu_flag::Has(Menu().GetItemFlags(item::kUpperLimit), menu_flag::kKnobSelected);
    const int32_t itemId = upperTarget ? item::kUpperLimit : item::kLowerLimit;
    const double unit = FilterLimitUnit();
    int value = ItemValue(itemId);
    if (keyboardActive_ && keyboard_.itemId == itemId) {
        keyboard_.key = key.code;
        const int32_t result = SysTools::NumKeyboardKey(keyboard_);
        if (result <= 0)
            return -1;
        const double typed = keyboard_.value;
        CloseKeyboard();
        // Stands unless another choice replaces it, so the Default key needs no branch of its own.
        // A typed value is bounded to the usable range, and one that is not finite leaves the item
        // unchanged.
        double hertz = kDefaultLimitHz;
        if (result == kKeyboardMax)
            hertz = kFilterLimitMax * unit;
        else if (result == kKeyboardMin)
            hertz = kFilterLimitMin * unit;
        else if (result != kKeyboardDefault && std::isfinite(typed))
            hertz = std::clamp(typed, kFilterLimitMin * unit, kFilterLimitMax * unit);
        else if (result != kKeyboardDefault)
            return -1;
        // Cut to whole percent: with a unit of 250 Hz, 1100 Hz is 4.4 and becomes 4, which then
        // reads 1.00 kHz.
        value = static_cast<int>(std::trunc(std::clamp(hertz / unit, 0.0, static_cast<double>(kFilterLimitMax))));
    } else if (key.code == menu_key::kSelectLeft) {
        // The knob count is used as it comes, without the cap of the thresholds; the range check
        // below catches an overshoot.
        value -= key.count;
    } else if (key.code == menu_key::kSelectRight) {
        value += key.count;
    }
    // Even the default of 100 Hz stays a usable limit at a slow time base.
    Menu().SetItemValue(itemId, static_cast<MenuValue>(std::clamp(value, kFilterLimitMin, kFilterLimitMax)));
    // Runs after the new value is stored, because the method reads both limits from the menu. A
    // single-limit filter has no partner to push.
    if (IsPair(ItemValue(item::kFilterKind)))
        KeepFilterLimitsApart(itemId);
    UpdateLimitTexts();
    return 0;
}

void TaskForMath::LimitKnob(KeyArg key, int32_t itemId)
{
    const int32_t type = ItemValue(item::kFilterKind);
    const bool lower = itemId == item::kLowerLimit;
    // The limit that this filter kind does not use ignores its keys, in line with being hidden by
    // OnFilterType.
    if ((lower && type == static_cast<int32_t>(FilterType::kLowPass)) ||
        (!lower && type == static_cast<int32_t>(FilterType::kHighPass)))
        return;
    const uint16_t softKey = lower ? kLowerLimitKey : kUpperLimitKey;
    const int32_t other = lower ? item::kUpperLimit : item::kLowerLimit;
    if (key.code == softKey) {
        const LevelKeyStep step = StepLevelSoftKey(itemId, other);
        // Taking the knob neither opens nor closes a popup, so the flag changes just when the
        // keyboard does.
        if (step != LevelKeyStep::kTargeted)
            filterPopup_ = step == LevelKeyStep::kOpened;
        return;
    }
    // With two limits, Select moves the knob to the other one by replaying that limit's soft key.
    // With one limit there is nowhere to go, and the push falls through to ApplyFilterLimit, where
    // it leaves an in-range value as it is.
    if (key.code == menu_key::kSelect && !keyboardActive_ && IsPair(type)) {
        LimitKnob({lower ? kUpperLimitKey : kLowerLimitKey, 1, 0}, other);
        return;
    }
    if (IsKnobKey(key.code) || key.code == menu_key::kApply) {
        ApplyFilterLimit(key);
        // The flag stays up while digits are still being entered and drops once the entry has
        // ended or the knob was used directly.
        if (!keyboardActive_)
            filterPopup_ = false;
    }
}

void TaskForMath::OnLowerLimit(KeyArg key) { LimitKnob(key, item::kLowerLimit); }
void TaskForMath::OnUpperLimit(KeyArg key) { LimitKnob(key, item::kUpperLimit); }
