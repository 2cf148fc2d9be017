// The Math page's mode change, its scale, the Math key and the menu's own handlers.

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/page/math_page.h"
#include "math/waveform/math_arithmetic.h"
#include "math/waveform/math_logic.h"

namespace {

namespace item = math_item;

// Remembers whether Math is shown. SwitchMathOn writes 1, and both SwitchMathOff and RollSwitchOff
// write 0, each time next to the matching SetChOnOff call, so the two must change together.
constexpr uint16_t kMathShownParam = 339;
// The six items that show the mode, one on each mode page, and -1 as a filler that SetTypeItems
// skips. ChangeMode also searches this list for the first item of the current page, so a Type item
// has to be the first on its page.
constexpr std::array<int16_t, 7> kTypeItems{item::kType,      7, item::kFftType, item::kLogicType,
                                            item::kFilterType, item::kAdvancedType, -1};

constexpr int32_t kXyPrompt = 18;
constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kRollPrompt = 85;
constexpr int32_t kRollOffPrompt = 86;
constexpr int32_t kMultiScopePrompt = 87;
constexpr int32_t kPassFailPrompt = 88;
constexpr int32_t kFftRefusedPrompt = 173;
constexpr int32_t kManualMarkPrompt = 67;

// Time-base indices above this one are the roll range.
constexpr int kLastNonRollIndex = 25;
// Centre and height are used as a pair. SetUpMode picks this pair or the zoom pair by the zoom
// mode, while RollSwitchOff uses this one whatever the zoom.
constexpr int kScreenCentre = 233;
constexpr int kScreenHeight = 400;
constexpr int kZoomCentre = 305;
constexpr int kZoomHeight = 280;
constexpr uint16_t kAllSourcesMask = 15;
// A made-up key that asks a handler to apply the present value again. ChangeMode and OnOperator do
// their work on it even when nothing changed, whereas OnFilterSource and OnListItem ignore it.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
// The items the run-information record mirrors.
constexpr int32_t kLastSyncedItem = 151;

float ScaleOf(int index) { return VoltsPerDivAt(index); }

}  // namespace

// Finds the item a key belongs to. A soft key counts from the first item of the page, so the third
// key on page 1 gives 1 * 7 + 2 = 9. Other keys belong to the item whose popup is open. The result
// is -1 when there is none, and callers must test for that before using it as an item.
int32_t KeyItem(const MenuModel& menu, KeyArg key)
{
    if (key.code >= menu_key::kSoftKey1 && key.code <= menu_key::kPageDown)
        return menu.GetPage() * kItemsPerMenuPage + (key.code - menu_key::kSoftKey1);
    MenuPopup popup{};
    if (!menu.IsPopupShown() || menu.GetPopupInfo(popup) < 0)
        return -1;
    return static_cast<int32_t>(popup.itemId);
}

// Keeps the six copies of the mode equal, which lets the rest of the class read item::kType on
// whatever page is open. It changes the menu only: the caller still has to call SetMathType.
void TaskForMath::SetTypeItems(MenuValue value)
{
    for (const int16_t typeItem : kTypeItems)
        if (typeItem >= 0)
            Menu().SetItemValue(typeItem, value);
}

void TaskForMath::ClearMathTrace()
{
    const std::array<uint8_t, kTraceBytes> empty{};
    services_.core.PutTrace(source_id::kMath, empty);
}

void TaskForMath::RemoveFromLists()
{
    services_.tasks.RemoveProcess(task_id::kMath, 1);
    services_.tasks.RemoveDisplay(task_id::kMath);
    services_.state.ClearFuncActive(function_flag::kMathTraces);
}

// There are three separate grounds for refusal: a pass/fail or key replay function is active,
// independent mode is on while acquisition runs, or peak detect is used in the roll range. Being
// stopped lifts only the second.
bool TaskForMath::FftRefused() const
{
    const uint64_t functions = services_.state.GetFuncActive();
    return (functions & (function_flag::kPassFailAny | function_flag::kKeyReplay)) != 0 ||
           (services_.state.GetIndependentMode() != 0 && !IsStopped()) ||
           (services_.state.GetAcqMode() == acq_mode::kPeakDetect &&
            services_.horizontal.GetTimebaseIndex(0) > kLastNonRollIndex);
}

// Every mode change passes through here: read the Type item, check the result, tell the run state,
// turn to the mode's page, then set the mode up. The multi-scope test comes first so that a
// refusal leaves menu and state untouched.
void TaskForMath::ChangeMode(KeyArg key)
{
    if (services_.state.IsMultiScope() != 0) {
        services_.prompts.Show(kMultiScopePrompt);
        return;
    }
    // Outside the Type pages (a start or a deactivation) the first Type item stands for all.
    int32_t typeItem = Menu().GetPage() * kItemsPerMenuPage;
    if (std::find(kTypeItems.begin(), kTypeItems.end(), typeItem) == kTypeItems.end())
        typeItem = item::kType;
    const int32_t old = ItemValue(typeItem);
    // Only the low 16 bits are the option. The mask also turns a negative result into a large
    // number, for example -1 into 65535, which the range check below then replaces with the Math
    // mode.
    auto mode = static_cast<int32_t>(Menu().ApplyKeyLinked(key, typeItem, kTypeItems) & 0xFFFF);
    if (mode >= static_cast<int32_t>(math_mode::kCount)) {
        mode = math_mode::kMath;
        SetTypeItems(mode);
    }
    services_.state.SetMathType(mode);
    // A refused FFT has to be undone in the menu, the popup cursor and the run state, since all of
    // them may already show it. If the old mode was Math, mode equals old again and SetUpMode is
    // skipped unless the key is Apply.
    if (mode == math_mode::kFft && FftRefused()) {
        SetTypeItems(math_mode::kMath);
        Menu().SetPopupCursor(0);
        services_.prompts.Show(kFftRefusedPrompt);
        services_.state.SetMathType(math_mode::kMath);
        mode = math_mode::kMath;
    }
    // SetPage is given the number of an item, not a page index, although GetPage returns an index.
    // The page is left alone while another task owns the screen.
    if (services_.tasks.GetCurTaskId() == task_id::kMath)
        Menu().SetPage(FirstItemOfMode(mode));
    if (mode != old || key.code == menu_key::kApply)
        SetUpMode(mode);
    SetExprFlag();
}

// Expects the Type items to hold the new mode already, because ApplyMathScale at the end reads
// item::kType and not the argument. Clearing the overlay flags closes the formula editor, and
// clearing the trace removes the previous mode's result.
void TaskForMath::SetUpMode(int32_t mode)
{
    modeMask_ = 1u << mode;
    overlayFlags_ = 0;
    ClearMathTrace();
    // FFT selected but not shown takes the other branch, which gives back the FFT flag and its
    // source bits. That is how switching Math off also ends the FFT.
    if (mode == math_mode::kFft && IsMathShown()) {
        SetUpFft();
    } else {
        services_.state.ClearFuncActive(function_flag::kFft);
        services_.state.ClearMathSourceBits(kFftOwnedSources);
        services_.horizontal.SetActiveRecordSel(1);
        services_.horizontal.StepTimebase(0, 0);
        const bool zoom = services_.state.GetZoomMode() == 1;
        for (const int source : {source_id::kMath, source_id::kCh1, source_id::kCh2})
            services_.state.SetSourceWindow(source, zoom ? kZoomCentre : kScreenCentre,
                                            zoom ? kZoomHeight : kScreenHeight);
    }
    if (!(IsMathShown() && mode == math_mode::kAdvanced))
        Menu().SetItemValue(item::kExpression, 0);
    CloseFilterLimitPopup();
    ApplyMathScale();
}

void TaskForMath::SetExprFlag()
{
    services_.state.SetMathExprFlag(IsLogicMathResult() != 0 ? 1 : 0);
}

// Logic mode counts by itself. Advanced mode counts only if the applied formula is a logic one, so
// edits that haven't been applied don't alter the result.
int32_t TaskForMath::IsLogicMathResult() const
{
    const int32_t type = ItemValue(item::kType);
    return type == math_mode::kLogic || (type == math_mode::kAdvanced && FormulaIsLogic(appliedFormula_)) ? 1 : 0;
}

// Works out the factors that make the result read correctly on the math channel's own scale. Take
// source 1 at 0.1 V with a ratio of 10, source 2 at 0.5 V with a ratio of 1, and 0.5 V as the
// chosen scale: v1 is 1.0, v2 is 0.5, add and subtract give 2, multiply gives 1 and divide gives
// 4.
void TaskForMath::RecomputeFactors()
{
    Ysystem& vertical = services_.vertical;
    const int32_t mode = ItemValue(item::kType);
    if (mode == math_mode::kMath) {
        const int s1 = ItemValue(item::kSource1);
        const int s2 = ItemValue(item::kSource2);
        if (s1 > 2 || s2 > 2) {
            operatorFactors_.fill(1.0F);
            return;
        }
        const int i1 = vertical.GetChScaleIndex(s1);
        const int i2 = vertical.GetChScaleIndex(s2);
        const float v1 = vertical.GetProbeRatio(s1) * ScaleOf(i1);
        const float v2 = vertical.GetProbeRatio(s2) * ScaleOf(i2);
        const int index = std::max(i1, i2);
        vertical.SetChScaleIndex(source_id::kMath, index);
        const float table = ScaleOf(index);
        // ApplyMathScale indexes the same array with the Operator item's value, so the order of
        // the menu options must match the enumerators.
        const auto op = [](MathOperator o) { return static_cast<size_t>(o); };
        operatorFactors_[op(MathOperator::kAdd)] = std::max(v1, v2) / table;
        operatorFactors_[op(MathOperator::kSubtract)] = std::max(v1, v2) / table;
        operatorFactors_[op(MathOperator::kMultiply)] = v1 * v2 / table;
        operatorFactors_[op(MathOperator::kDivide)] = v1 / v2 / table;
    } else if (mode == math_mode::kFilter) {
        const int source = ItemValue(item::kFilterSource);
        if (source > 2) {
            filterFactor_ = 1.0F;
            return;
        }
        // The math channel takes over the source's scale index, so the volts per division cancel
        // and only the probe ratio is left as the factor.
        vertical.SetChScaleIndex(source_id::kMath, vertical.GetChScaleIndex(source));
        filterFactor_ = vertical.GetProbeRatio(source);
    }
}

void TaskForMath::ApplyMathScale()
{
    // The request is used up here, and the factors then stay cached. Changing the operator only
    // picks another entry. Code that alters a source's scale or probe must set the flag, or the
    // old factors remain in use.
    if (rescaleRequest_) {
        rescaleRequest_ = false;
        RecomputeFactors();
    }
    float factor = 1.0F;
    const int32_t mode = ItemValue(item::kType);
    // A negative value becomes very large as size_t, so the size check in the next test rejects it
    // too and the factor stays 1.
    const auto op = static_cast<size_t>(ItemValue(item::kOperator));
    if (mode == math_mode::kMath && op < operatorFactors_.size())
        factor = operatorFactors_[op];
    else if (mode == math_mode::kFilter)
        factor = filterFactor_;
    services_.vertical.SetChProbeValue(source_id::kMath, factor);
    services_.vertical.StepChScale(source_id::kMath, 0);
}

// Hides Math when a running, automatic sweep enters the roll range with roll mode 0. It returns
// true only if it did so, and otherwise changes nothing.
bool TaskForMath::RollSwitchOff()
{
    if (IsStopped() || services_.state.GetTrigSweep() != kSweepAuto ||
        services_.horizontal.GetTimebaseIndex(0) <= kLastNonRollIndex || services_.state.GetRollMode() != 0 ||
        !IsMathShown())
        return false;
    Menu().ClearMenuFlagsLow();
    Menu().SetItemValue(item::kModeSel, 0);
    services_.horizontal.SetActiveRecordSel(1);
    services_.vertical.SetChOnOff(source_id::kMath, 0);
    services_.params.PutU8(kMathShownParam, 0);
    services_.prompts.Show(kRollOffPrompt);
    // Walks the source ids as one unbroken range, so the FFT traces get the full window back as
    // well as the channels.
    for (int source = source_id::kCh1; source <= source_id::kFftMinHold; ++source)
        services_.state.SetSourceWindow(source, kScreenCentre, kScreenHeight);
    overlayFlags_ &= ~math_overlay::kFormulaEditor;
    Menu().SetItemValue(item::kExpression, 0);
    RemoveFromLists();
    return true;
}

void TaskForMath::SwitchMathOff()
{
    services_.vertical.SetChOnOff(source_id::kMath, 0);
    services_.params.PutU8(kMathShownParam, 0);
    CloseFftKnobList();
    // Leaves the Math page for the active channel's page before the task is taken off the process
    // and display lists.
    services_.tasks.SwitchTo(services_.state.GetActiveCh() == source_id::kCh2 ? task_id::kCh2 : task_id::kCh1);
    RemoveFromLists();
}

void TaskForMath::ShowFirstPageOfMode()
{
    const int32_t mode = ItemValue(item::kType);
    // The filter's own handler runs with the Apply key before its page is shown.
    if (mode == math_mode::kFilter)
        OnFilterType(kApplyKey);
    Menu().SetPage(FirstItemOfMode(mode));
}

bool TaskForMath::SwitchMathOn()
{
    services_.vertical.SetChOnOff(source_id::kMath, 1);
    services_.params.PutU8(kMathShownParam, 1);
    services_.tasks.AddProcess(task_id::kMath, 0, 0);
    RequestSources();
    services_.tasks.AddDisplay(task_id::kMath, 0, 0);
    services_.tasks.ShowTask(task_id::kMath, -1);
    ShowFirstPageOfMode();
    return true;
}

// Does nothing unless the run state is ready and at least one frame exists. The status is set to
// wait around the time-base call and put back to ready afterwards, so an early return added in
// between would leave it waiting.
void TaskForMath::RerequestWhenReady()
{
    if (services_.state.GetRunStatus(0) != run_status::kReady || services_.core.GetFrameCount() < 1)
        return;
    SampleRequest request{};
    request.Flags = 1;
    request.Mask = kAllSourcesMask;
    services_.core.Request(&request);
    services_.state.SetRunStatus(0, run_status::kWait);
    services_.horizontal.StepTimebase(0, 0);
    services_.state.SetRunStatus(0, run_status::kReady);
    services_.horizontal.ApplyExportWindow(0);
}

// The checks run in order and the first match ends the key, so help wins over every refusal.
// Recording and multi-scope also move to another page, while the XY, pass/fail and roll refusals
// only show a prompt.
void TaskForMath::MathKey()
{
    const uint64_t functions = services_.state.GetFuncActive();
    if ((functions & function_flag::kHelp) != 0) {
        SendHelpRequest(services_.tasks, scratch_, kMathKey);
        return;
    }
    if ((functions & function_flag::kXY) != 0) {
        services_.prompts.Show(kXyPrompt);
        return;
    }
    if ((functions & function_flag::kPassFailRunning) != 0) {
        services_.prompts.Show(kPassFailPrompt);
        return;
    }
    if ((functions & function_flag::kRecording) != 0) {
        services_.prompts.Show(kRecordingPrompt);
        services_.tasks.SwitchTo(task_id::kUtility);
        return;
    }
    if (services_.state.IsMultiScope() != 0) {
        services_.prompts.Show(kMultiScopePrompt);
        services_.tasks.SwitchTo(services_.tasks.GetPrevTaskId());
        return;
    }
    if (services_.horizontal.GetTimebaseIndex(0) > kLastNonRollIndex && services_.state.GetTrigSweep() == kSweepAuto &&
        services_.state.GetRollMode() == 0) {
        services_.prompts.Show(kRollPrompt);
        return;
    }
    if (IsMathShown() || RollSwitchOff())
        SwitchMathOff();
    else
        SwitchMathOn();
    // Needed after switching on and after switching off: the Apply key forces SetUpMode even
    // though the mode is the same, and its FFT branch depends on whether Math is now shown.
    ChangeMode(kApplyKey);
    services_.state.SetMathType(ItemValue(item::kType));
    ApplyMathScale();
    RerequestWhenReady();
}

// The value and the page must be set before ChangeMode, which reads the mode from the Type item of
// the page in view.
void TaskForMath::SelectMode(int32_t mode)
{
    const int32_t first = FirstItemOfMode(mode);
    Menu().SetItemValue(first, static_cast<MenuValue>(mode));
    Menu().SetPage(first);
    ChangeMode(kApplyKey);
}

// A set bit disables an option. If CH2 is hidden, only its bit is set and CH1 can still be chosen.
// The shift relies on channel ids being equal to the option positions.
void TaskForMath::ApplySourceRule(int32_t itemId)
{
    const uint16_t shown = services_.state.GetSourceOnMask();
    uint32_t disabled = 0;
    for (const int channel : {source_id::kCh1, source_id::kCh2})
        if ((shown & (1u << channel)) == 0)
            disabled |= 1u << channel;
    Menu().SetOptionMask(itemId, disabled);
}

void TaskForMath::OnMathSource(KeyArg key)
{
    const int32_t itemId = KeyItem(Menu(), key);
    if (itemId != item::kSource1 && itemId != item::kSource2)
        return;
    // The rule is refreshed at each key because channels can be switched on or off between two
    // keys, and it has to be in place before the key picks an option.
    ApplySourceRule(itemId);
    Menu().ApplyKey(key, itemId);
}

void TaskForMath::OnLogicSource(KeyArg key)
{
    const int32_t itemId = KeyItem(Menu(), key);
    if (itemId != item::kLogicSource1 && itemId != item::kLogicSource2)
        return;
    ApplySourceRule(itemId);
    Menu().ApplyKey(key, itemId);
    UpdateThresholdTexts();
}

void TaskForMath::OnFilterSource(KeyArg key)
{
    if (key.code == menu_key::kApply)
        return;
    ApplySourceRule(item::kFilterSource);
    Menu().ApplyKey(key, item::kFilterSource);
}

void TaskForMath::OnListItem(KeyArg key)
{
    const int32_t itemId = KeyItem(Menu(), key);
    if (itemId >= 0 && key.code != menu_key::kApply)
        Menu().ApplyKey(key, itemId);
}

void TaskForMath::OnOperator(KeyArg key)
{
    const int32_t old = ItemValue(item::kOperator);
    const auto value = static_cast<int32_t>(Menu().ApplyKey(key, item::kOperator) & 0xFFFF);
    if (value != old || key.code == menu_key::kApply)
        ApplyMathScale();
}

void TaskForMath::OnLogicOperator(KeyArg key)
{
    Menu().ApplyKey(key, item::kLogicOperator);
    ApplyLogicOperatorStates();
}

// NOT has one operand, so the second source, its threshold and the link to the threshold's page
// are hidden. Any other operator brings them back. Only the named bits change, which keeps the
// items' remaining flags.
void TaskForMath::ApplyLogicOperatorStates()
{
    const bool single = ItemValue(item::kLogicOperator) == static_cast<int32_t>(LogicOperator::kNot);
    const auto set = [&](int32_t itemId, uint64_t bits) {
        const uint64_t flags = Menu().GetItemFlags(itemId);
        Menu().SetItemFlags(itemId, single ? flags | bits : flags & ~bits);
    };
    set(item::kLogicSource2, menu_flag::kHidden);
    set(item::kThreshold2, menu_flag::kHidden);
    set(item::kLogicNext, menu_flag::kHidden | menu_flag::kGreyed);
}

void TaskForMath::OnType(KeyArg key) { ChangeMode(key); }

// Runs for every page but the two manual marker pages. The width, span and knob updates come
// before the key is looked at, so they happen even for the Math key, which then returns early.
void TaskForMath::OnPage(KeyArg key)
{
    UpdateTraceWidth();
    ApplyFftSpan(kApplyKey, 0);
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
    UpdateEditorItemStates();
    if (key.code == kMathKey) {
        MathKey();
        return;
    }
    // SetUpMode leaves one mode bit set, so this branch and the FFT one below exclude each other.
    // With the editor closed, Advanced mode stops here.
    if ((modeMask_ & (1u << math_mode::kAdvanced)) != 0) {
        if ((overlayFlags_ & math_overlay::kFormulaEditor) == 0)
            return;
        if (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight || key.code == menu_key::kSelect)
            FormulaEditorKey(key);
    }
    if ((modeMask_ & (1u << math_mode::kFft)) != 0)
        RefreshFftPage(key);
    services_.state.SyncMenuToRunInfo(task_id::kMath, 0, kLastSyncedItem);
}

void TaskForMath::OnManualMarkerPage(KeyArg key)
{
    services_.state.SetFKnobActive(Menu().HasKnobItem() ? 1 : 0);
    if (key.code == kMathKey) {
        OnPage(key);
        return;
    }
    const bool knob = key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight ||
                      key.code == menu_key::kSelect;
    // Knob keys get the prompt only while the manual select item is 0.
    if (knob && ItemValue(item::kManualSelect) == 0)
        services_.prompts.Show(kManualMarkPrompt);
}
