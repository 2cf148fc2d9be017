// The Measure menus' source choice, all-parameter panel, statistics, indicator, thresholds,
// measurement window, page links and the page handler.

#include <algorithm>
#include <array>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/page/measure_page.h"
#include "measure/page/threshold_steps.h"

namespace {

namespace mi = measure_item;
namespace feature = measure_feature;

// Handles the source, panel, indicator, window and threshold items, and the page handler that runs
// on the menu pages. Handlers apply the key to the item, read the item's value back and bring
// features, cursors or thresholds in line with it. The apply key below repeats that for a value
// already set, which is how ApplyStartDefaults and RefreshAllItems bring up the whole page. The
// measurement window has no cursors of its own: it switches those of the Cursor page by events and
// forwards knob keys to them. Thresholds are kept per channel, and the three menu rows show those
// of the selected source.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr uint16_t kMeasureKey = 52;
constexpr uint16_t kSoftKeyF3 = 35;

constexpr int32_t kNoUserPrompt = 78;
constexpr int32_t kUserDisplayOffPrompt = 155;
constexpr int32_t kFftSplitPrompt = 103;
constexpr int32_t kWindowCanceledPrompt = 138;

constexpr uint64_t kLocked = 0x80;
constexpr uint64_t kKnobTarget = 0x20;

// The Cursor page's items that the window drives.
constexpr uint16_t kCursorEnable = 0x00;
constexpr uint16_t kCursorTime = 0x02;
constexpr uint16_t kCursorEnableXy = 0x0E;
constexpr uint16_t kCursorTypeXy = 0x0F;
constexpr uint16_t kCursorKnobXy = 2;
constexpr uint16_t kCursorKnobYt = 1;
constexpr int32_t kEventSetItem = 3;
constexpr int32_t kEventKey = 2;

constexpr std::array<int32_t, 3> kThresholdItems{mi::kLower, mi::kMiddle, mi::kUpper};
// Turns a source option into a channel number: 0 and 1 stay the same, while MATH, option 2, is
// channel 3. Option and channel must not be mixed up.
constexpr std::array<int, 3> kSourceChannels{0, 1, 3};

bool IsKnobKey(uint16_t code)
{
    return code == menu_key::kSelectLeft || code == menu_key::kSelectRight || code == menu_key::kSelect;
}

}  // namespace

// A set bit blocks an option. With only CH1 shown, options 1 and 2 are blocked and the mask is
// 0b110 = 6.
void TaskForMeasure::RefreshSourceOptions(int32_t itemId)
{
    uint32_t mask = 0;
    for (size_t option = 0; option < kSourceChannels.size(); ++option)
        if (!IsShown(kSourceChannels[option]))
            mask |= 1u << option;
    Menu().SetOptionMask(itemId, mask);
}

void TaskForMeasure::OnMasterSrc(KeyArg key)
{
    // The mask is renewed before the key is applied, so that the key meets the channels shown now.
    RefreshSourceOptions(mi::kMasterSrc);
    Menu().ApplyKey(key, mi::kMasterSrc);
    services_.state.SetMeasMasterSrc(static_cast<uint16_t>(Slot(MasterChannel())));
    UpdateSlaveSource();
}

void TaskForMeasure::OnSlaveSrc(KeyArg key)
{
    RefreshSourceOptions(mi::kSlaveSrc);
    Menu().ApplyKey(key, mi::kSlaveSrc);
}

void TaskForMeasure::ApplyMasterChange()
{
    OnMasterSrc(kApplyKey);
}

// In multi-scope mode the slave source has to equal the master source and its row is locked;
// otherwise only the lock is removed and the choice stays.
void TaskForMeasure::UpdateSlaveSource()
{
    const uint64_t flags = Menu().GetItemFlags(mi::kSlaveSrc);
    if (services_.state.IsMultiScope() == 0) {
        Menu().SetItemFlags(mi::kSlaveSrc, flags & ~kLocked);
        return;
    }
    // MATH is replaced by CH1 before the copy below, so the slave source takes over the
    // replacement as well.
    if (ItemValue(mi::kMasterSrc) == static_cast<uint32_t>(SourceOption::kMath))
        SetItem(mi::kMasterSrc, 0);
    SetItem(mi::kSlaveSrc, ItemValue(mi::kMasterSrc));
    Menu().SetItemFlags(mi::kSlaveSrc, flags | kLocked);
}

// Moves each source whose channel is hidden to the first channel shown. If none is shown, option 0
// stays the fallback.
void TaskForMeasure::ReplaceHiddenSources()
{
    int firstShown = 0;
    for (size_t option = 0; option < kSourceChannels.size(); ++option) {
        if (IsShown(kSourceChannels[option])) {
            firstShown = static_cast<int>(option);
            break;
        }
    }
    for (const int32_t itemId : {mi::kMasterSrc, mi::kSlaveSrc}) {
        // The limit of 2 keeps a stored value from indexing past the three source channels.
        const uint32_t option = std::min<uint32_t>(ItemValue(itemId), 2);
        if (IsShown(kSourceChannels[option]))
            continue;
        SetItem(itemId, static_cast<uint64_t>(firstShown));
        RefreshSourceOptions(itemId);
        // The handler runs again because setting the item alone would not update the stored master
        // source or the slave row.
        itemId == mi::kMasterSrc ? OnMasterSrc(kApplyKey) : OnSlaveSrc(kApplyKey);
    }
}

void TaskForMeasure::OnAllPara(KeyArg key)
{
    Menu().ApplyKey(key, mi::kAllPara);
    if (ItemValue(mi::kAllPara) != 0) {
        JoinLists();
        // The user selection and the all-parameter panel belong to the features that exclude one
        // another, so the selection closes first.
        if (HasFeature(feature::kUserSelect))
            CloseUserSelect();
        SetAllParaShown(true);
        // Only a ready scope with at least one frame in memory has something to export again.
        if (services_.state.GetRunStatus(0) == run_status::kReady && services_.core.GetFrameCount() != 0) {
            // The frame in memory is exported again so that the panel measures it.
            SampleRequest request{};
            request.Flags = 1;
            request.Mask = 15;
            services_.core.Request(&request);
            services_.state.SetRunStatus(0, run_status::kWait);
            services_.horizontal.StepTimebase(0, 0);
            services_.state.SetRunStatus(0, run_status::kReady);
            services_.horizontal.ApplyExportWindow(0);
        }
        return;
    }
    SetAllParaShown(false);
    // With the panel gone, the statistics come back if user parameters are chosen and the
    // Statistic item is still on.
    if (slots_.mask != 0 && ItemValue(mi::kStatistic) == 1) {
        if (HasFeature(feature::kUserSelect))
            CloseUserSelect();
        SetStatisticsShown(true);
    }
    LeaveListsIfIdle();
}

// Needs at least one chosen parameter and the user display; without either, the key is not applied
// and the item keeps its value.
void TaskForMeasure::OnStatistic(KeyArg key)
{
    if (slots_.mask == 0) {
        // An apply key comes from the program, not from the user, so it shows no prompt.
        if (key.code != menu_key::kApply)
            services_.prompts.Show(kNoUserPrompt);
        return;
    }
    if (!HasFeature(feature::kUserDisplay)) {
        services_.prompts.Show(kUserDisplayOffPrompt);
        return;
    }
    Menu().ApplyKey(key, mi::kStatistic);
    if (ItemValue(mi::kStatistic) == 0) {
        SetStatisticsShown(false);
        return;
    }
    SetStatisticsShown(true);
    RestartStatistics();
    // The statistics replace the all-parameter panel, so that item must not go on showing it as
    // on.
    SetItem(mi::kAllPara, 0);
    SetItem(mi::kUserDef, 0);
}

void TaskForMeasure::OnIndicator(KeyArg key)
{
    // The indicator cannot run beside the split FFT display, which means FFT active and its
    // display mode not 0. The item and the feature bit are then both forced off.
    const bool fftSplit = (services_.state.GetFuncActive() & function_flag::kFft) != 0 &&
                          services_.state.GetFftDisplayMode() != 0;
    if (fftSplit) {
        SetItem(mi::kIndicator, 0);
        SetFeature(feature::kIndicator, false);
        if (key.code != menu_key::kApply)
            services_.prompts.Show(kFftSplitPrompt);
        return;
    }
    Menu().ApplyKey(key, mi::kIndicator);
    if (ItemValue(mi::kIndicator) == 0) {
        SetFeature(feature::kIndicator, false);
        return;
    }
    JoinLists();
    SetFeature(feature::kIndicator, true);
}

void TaskForMeasure::OnIndicatorSel(KeyArg key) { Menu().ApplyKey(key, mi::kIndicatorSel); }

// SetPage takes an item index, so each target is the first item of its page: kIndicator, 0x07 = 1
// × 7, opens page 1.
void TaskForMeasure::OnPageLink(KeyArg key)
{
    const int32_t pressed = Menu().KeyToItem(key.code);
    switch (pressed) {
    case mi::kNext:
    case mi::kThresholdsExit:
        Menu().SetPage(mi::kIndicator);
        break;
    case mi::kMeasure2Back:
        Menu().SetPage(mi::kMasterSrc);
        break;
    case mi::kThresholdsPage:
        Menu().SetPage(mi::kThresholds);
        break;
    case mi::kAreaSet:
        Menu().SetPage(mi::kHoriLimitL);
        break;
    case mi::kHoriBack:
        Menu().SetPage(mi::kHistogram);
        break;
    default:
        break;  // the Histogram page's Back returns nowhere
    }
}

// Measurement window.

void TaskForMeasure::OnWindow(KeyArg key)
{
    const bool fft = (services_.state.GetFuncActive() & function_flag::kFft) != 0;
    // With FFT active, mask 0x2 blocks option 1, on, and leaves only off.
    Menu().SetOptionMask(mi::kWindow, fft ? 0x2u : 0u);
    Menu().ApplyKey(key, mi::kWindow);
    if (ItemValue(mi::kWindow) != 0) {
        // Recorded only when the window goes from off to on. A second key with the window already
        // on would otherwise find the cursors that the window itself switched on, and they would
        // stay on afterwards.
        if (!windowOn_)
            cursorsWereOn_ = (services_.state.GetFuncActive() & function_flag::kCursorsOrMarks) != 0;
        windowOn_ = true;
        // Cursors of a usable type are left as they are; only without them are they switched on.
        if ((services_.state.GetFuncActive() & measure_function::kCursorModes) == 0)
            SwitchCursorsForWindow(true);
        return;
    }
    windowOn_ = false;
    // Cursors are switched off only if the window brought them. Setting the flag back to true
    // keeps a further off key from switching them again.
    if (!cursorsWereOn_) {
        SwitchCursorsForWindow(false);
        cursorsWereOn_ = true;
    }
}

void TaskForMeasure::SwitchCursorsForWindow(bool on)
{
    TaskManager& tasks = services_.tasks;
    // A time base mode other than 0 uses the Cursor page's XY items, mode 0 its YT items, so the
    // same switch goes to different rows.
    if (services_.state.GetTimeBaseMode() != 0) {
        SendPageEvent(tasks, task_id::kCursor, kEventSetItem, kCursorEnableXy, on ? 1 : 0);
        if (on)
            SendPageEvent(tasks, task_id::kCursor, kEventSetItem, kCursorTypeXy, 0);
        return;
    }
    SendPageEvent(tasks, task_id::kCursor, kEventSetItem, kCursorEnable, on ? 1 : 0);
    if (on)
        SendPageEvent(tasks, task_id::kCursor, kEventSetItem, kCursorTime, kSoftKeyF3);
}

// The window lives from the time, screen or XY time cursors. Once none of them is active, it is
// canceled with a prompt.
void TaskForMeasure::CheckWindowCursors()
{
    if ((services_.state.GetFuncActive() & measure_function::kCursorModes) != 0)
        return;
    if (ItemValue(mi::kWindow) == 1) {
        // The item is set to 0 first, so that OnWindow takes its off path.
        SetItem(mi::kWindow, 0);
        Menu().ClosePopup();
        OnWindow(kApplyKey);
        services_.prompts.Show(kWindowCanceledPrompt);
    }
    windowOn_ = false;
}

// Repacks the key as an event for the Cursor task. XY time cursors are looked for first, and
// without a usable cursor type nothing is sent.
void TaskForMeasure::ForwardWindowKnob(KeyArg key)
{
    const uint64_t active = services_.state.GetFuncActive();
    TaskEvent record{};
    record.kind = kEventKey;
    record.code = key.code;
    record.count = key.count;
    record.keyFlags = key.flags;
    if ((active & function_flag::kCursorXyTime) != 0)
        record.eventCode = kCursorKnobXy;
    else if ((active & (function_flag::kCursorTime | function_flag::kCursorScreen)) != 0)
        record.eventCode = kCursorKnobYt;
    else
        return;
    services_.tasks.SendEvent(task_id::kCursor, &record, 0);
}

// Thresholds.

void TaskForMeasure::ShowThresholds(int channel)
{
    // Indexed by channel, not by option, so MATH uses entry 3 and the array needs at least four
    // entries.
    const MeasureThresholds& t = thresholds_[static_cast<size_t>(channel)];
    SetItem(mi::kLower, t.lower);
    SetItem(mi::kMiddle, t.middle);
    SetItem(mi::kUpper, t.upper);
}

// Sets the target bit on one row and clears it on the rest of the group, so the knob moves one
// value at a time. The item must be in the group, or no row keeps the bit.
void TaskForMeasure::SelectKnobTarget(int32_t itemId, std::span<const int32_t> group)
{
    for (const int32_t other : group) {
        const uint64_t flags = Menu().GetItemFlags(other);
        Menu().SetItemFlags(other, other == itemId ? flags | kKnobTarget : flags & ~kKnobTarget);
    }
}

void TaskForMeasure::OnThresholds(KeyArg key)
{
    Menu().ApplyKey(key, mi::kThresholds);
    const int channel = kSourceChannels[std::min<uint32_t>(ItemValue(mi::kThresholdSource), 2)];
    if (ItemValue(mi::kThresholds) == 0) {
        // Off puts back 10, 50 and 90 percent, but only for the selected source.
        thresholds_[static_cast<size_t>(channel)] = {threshold_range::kDefaultLower, threshold_range::kDefaultMiddle,
                                                     threshold_range::kDefaultUpper};
        // Lock and target bit change in one write: a locked row must not remain the knob target.
        for (const int32_t itemId : kThresholdItems)
            Menu().SetItemFlags(itemId, (Menu().GetItemFlags(itemId) | kLocked) & ~kKnobTarget);
    } else {
        for (const int32_t itemId : kThresholdItems)
            Menu().SetItemFlags(itemId, Menu().GetItemFlags(itemId) & ~kLocked);
        SelectKnobTarget(mi::kLower, kThresholdItems);
    }
    ShowThresholds(channel);
}

void TaskForMeasure::OnThresholdSource(KeyArg key)
{
    Menu().ApplyKey(key, mi::kThresholdSource);
    const int channel = kSourceChannels[std::min<uint32_t>(ItemValue(mi::kThresholdSource), 2)];
    // While the thresholds are off, a newly selected source gets the defaults too, since
    // OnThresholds reset only the source selected at that time.
    if (ItemValue(mi::kThresholds) == 0)
        thresholds_[static_cast<size_t>(channel)] = {threshold_range::kDefaultLower, threshold_range::kDefaultMiddle,
                                                     threshold_range::kDefaultUpper};
    ShowThresholds(channel);
}

void TaskForMeasure::OnThresholdValue(KeyArg key)
{
    int32_t itemId = Menu().KeyToItem(key.code);
    // Knob keys belong to no row, so the row with the target bit takes them; without one the key
    // is ignored.
    if (itemId < 0) {
        // A knob key: the knob target of the three.
        itemId = -1;
        for (const int32_t candidate : kThresholdItems)
            if ((Menu().GetItemFlags(candidate) & kKnobTarget) != 0)
                itemId = candidate;
        if (itemId < 0)
            return;
    }
    if ((Menu().GetItemFlags(itemId) & kLocked) != 0)
        return;
    // A soft key only chooses which value the knob moves and changes no threshold.
    if (key.code >= menu_key::kSoftKey1 && key.code <= menu_key::kSoftKey5) {
        SelectKnobTarget(itemId, kThresholdItems);
        return;
    }
    if (key.code != menu_key::kSelectLeft && key.code != menu_key::kSelectRight)
        return;
    const int channel = kSourceChannels[std::min<uint32_t>(ItemValue(mi::kThresholdSource), 2)];
    const int steps = std::max<int>(key.count, 1);
    const int delta = key.code == menu_key::kSelectLeft ? -steps : steps;
    // The distance from kLower is the level: kUpper gives 0x35 - 0x33 = 2. The three rows must
    // therefore stay adjacent and in the order of ThresholdLevel.
    const auto level = static_cast<ThresholdLevel>(itemId - mi::kLower);
    // StepThreshold answers all three values, and the whole set is stored back.
    thresholds_[static_cast<size_t>(channel)] = StepThreshold(thresholds_[static_cast<size_t>(channel)], level, delta);
    ShowThresholds(channel);
}

// Sets an absolute value where OnThresholdValue steps, and works on the same selected source.
void TaskForMeasure::SetThresholdLevel(ThresholdLevel level, int value)
{
    const int channel = kSourceChannels[std::min<uint32_t>(ItemValue(mi::kThresholdSource), 2)];
    thresholds_[static_cast<size_t>(channel)] = PlaceThreshold(thresholds_[static_cast<size_t>(channel)], level, value);
    ShowThresholds(channel);
}

// The page handler and the start values.

void TaskForMeasure::PageKeyHook(KeyArg key)
{
    if (key.code == kMeasureKey) {
        if ((services_.state.GetFuncActive() & function_flag::kHelp) != 0) {
            SendHelpRequest(services_.tasks, kMeasureKey);
        } else {
            services_.tasks.ShowTask(task_id::kMeasure, 0);
            Menu().SetPage(mi::kMasterSrc);
            // Checks the indicator again, as the FFT split display may have been switched on while
            // another page was open.
            OnIndicator(kApplyKey);
            RefreshXyMode();
            CloseLimitsSubmenu();
        }
    }
    // The user selection belongs to the Clear page, so it closes as soon as another page is
    // current.
    if (Menu().GetPage() != measure_page::kClear && HasFeature(feature::kUserSelect)) {
        CloseUserSelect();
        LeaveListsIfIdle();
    }
    const int32_t page = Menu().GetPage();
    // On the two MEASURE pages an active window claims the knob for the cursors, unless a popup is
    // open and needs it itself.
    if (windowOn_ && (page == measure_page::kMeasure1 || page == measure_page::kMeasure2)) {
        if (IsKnobKey(key.code) && !Menu().IsPopupShown())
            ForwardWindowKnob(key);
        services_.state.SetFKnobActive(1);
        services_.tasks.SetFocus(task_id::kMeasure);
        return;
    }
    UpdateKnobLeds();
    services_.tasks.SetFocus(task_id::kMeasure);
}

void TaskForMeasure::ApplyStartDefaults()
{
    for (const int32_t itemId : {mi::kAllPara, mi::kStatistic, mi::kThresholds, mi::kThresholdSource})
        SetItem(itemId, 0);
    // These start values keep the rules of OnWindowLimit: 10 < 690 ≤ 700 for the columns and 120 <
    // 150 ≤ 199 for the rows.
    SetItem(mi::kHoriLimitL, 10);
    SetItem(mi::kHoriLimitR, 690);
    SetItem(mi::kVertLimitT, 120);
    SetItem(mi::kVertLimitB, 150);
    thresholds_.fill({threshold_range::kDefaultLower, threshold_range::kDefaultMiddle, threshold_range::kDefaultUpper});
    ShowThresholds(0);
    lowerLimit_ = upperLimit_ = 0.0;
    UpdateLimitTexts();
    // UpdateLimitTexts later rewrites these same arrays in place and does not bind them again.
    Menu().BindItemData(mi::kLowerLim, lowerText_.data());
    Menu().BindItemData(mi::kUpperLim, upperText_.data());
    // Comes last, because the handlers act on the item values set above.
    RefreshAllItems();
}

// Runs the handlers with the apply key, so the effects follow the current item values. The source
// comes before the mode options, since the coupling of the DVM source decides which modes are
// open.
void TaskForMeasure::RefreshAllItems()
{
    OnAllPara(kApplyKey);
    OnStatistic(kApplyKey);
    OnIndicator(kApplyKey);
    OnThresholds(kApplyKey);
    OnDvm(kApplyKey);
    CloseLimitsSubmenu();
    OnDvmSource(kApplyKey);
    UpdateLimitTexts();
    OnDvmMode(kApplyKey);
    UpdateDvmModeOptions();
    // Also settles the rows below it: off disables When and both limits, on goes through OnWhen.
    OnAlarmOnOff(kApplyKey);
    CloseLimitsSubmenu();
    ResetLimitsList();
    // Stands last so that the knob LEDs and the focus are set from the finished state.
    PageKeyHook(kApplyKey);
}
