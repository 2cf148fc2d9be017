/*
 * Runs the Measure page: its start-up, its messages and events, and the switching between its
 * views. The menu items hold the user's settings, while features_ holds which views are on now, so
 * many methods have to change both. Init loads the menu and the stored slots before it applies
 * them, and OnMessage then sends each key to the selection pop-up or to the menu. The used slots
 * and the feature bits together decide whether the page stays in the task manager's process and
 * display lists. Sample requests are built as channel masks and pass through RequestFetch.
 */
#include "measure/page/measure_page.h"

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/page_menu_path.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_dvm.h"
#include "measure/engine/measure_runs.h"
#include "platform/fpga_registers.h"

namespace {

namespace mi = measure_item;
namespace feature = measure_feature;

// The page constructed last, for callers that have no reference to it; null before the first page
// exists or after the bound one is destroyed.
std::atomic<TaskForMeasure*> boundPage{nullptr};

constexpr std::string_view kMenuName = "Measure";
constexpr uint16_t kFirstUserParam = 0xE5;
constexpr uint16_t kUserOnOffParam = 0xE4;
constexpr std::array<uint16_t, 7> kZeroedParams{0xDC, 0xDD, 0xE0, 0xDF, 0xE1, 0xE2, 0xE3};

constexpr int32_t kRecordingPrompt = 23;
constexpr int32_t kMeasureEventCalibration = 5;
constexpr int32_t kEventSetItem = 3;
constexpr int32_t kEventRequestSamples = 4;
constexpr uint32_t kProcessArg = 0;
constexpr uint32_t kDisplayArg = 1;

constexpr uint16_t kCh1Key = 40;
constexpr uint16_t kCh2Key = 41;
constexpr uint16_t kMathKey = 44;
constexpr uint16_t kAutosetKey = 66;
constexpr uint16_t kRunStopKey = 91;

constexpr std::array<int32_t, 7> kListenedPages{task_id::kCh1,    task_id::kCh2,     task_id::kMath,
                                                task_id::kSystem, task_id::kDisplay, task_id::kCursor,
                                                task_id::kHorizontal};

// Stands in for a key press, so code that has just set an item can run that item's handler.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};

// Fallback that keeps cursorRows_ non-null, as DvmRow uses the pointer without a test.
const NoCursorReadoutRows noCursorRows;

// Slot ids lie two apart, as each slot is stored as a 16-bit value: slot 0 is 0xE5 and slot 1 is
// 0xE7.
uint16_t UserParam(int slot) { return static_cast<uint16_t>(kFirstUserParam + 2 * slot); }

}  // namespace

TaskForMeasure* BoundMeasurePage() { return boundPage.load(); }

TaskForMeasure::TaskForMeasure(const AcquisitionServices& services, const MeasureParts& parts)
    : services_(services), parts_(parts), block_(MakeMeasureMenuBlock()), cursorRows_(&noCursorRows)
{
    const MeasureThresholds defaults{threshold_range::kDefaultLower, threshold_range::kDefaultMiddle,
                                     threshold_range::kDefaultUpper};
    thresholds_.fill(defaults);
    boundPage.store(this);
}

TaskForMeasure::~TaskForMeasure()
{
    TaskForMeasure* self = this;
    // Clears the pointer only if it still names this page, so destroying an old page does not
    // unbind a newer one.
    boundPage.compare_exchange_strong(self, nullptr);
}

std::string TaskForMeasure::MenuPath() const { return PageMenuPath(services_.state, kMenuName); }

// Changes a feature bit and mirrors it into the system's function flags for the voltmeter and
// all-parameters views. The mirror compares the whole argument, so pass one feature at a time: a
// combined mask would change features_ but leave the function flags alone.
void TaskForMeasure::SetFeature(uint32_t bit, bool on)
{
    if (on)
        features_.fetch_or(bit);
    else
        features_.fetch_and(~bit);
    uint64_t function = 0;
    if (bit == feature::kDvm)
        function = measure_function::kDvm;
    else if (bit == feature::kAllPara)
        function = measure_function::kAllPara;
    if (function != 0)
        on ? services_.state.SetFuncActive(function) : services_.state.ClearFuncActive(function);
}

uint32_t TaskForMeasure::ItemValue(int32_t itemId) const { return Menu().GetValueLow(itemId); }

void TaskForMeasure::SetItem(int32_t itemId, uint64_t value) { Menu().SetItemValue(itemId, value); }

ChannelIndex TaskForMeasure::MasterChannel() const
{
    // Values above 2 are cut to 2, the last of the three sources, before the cast.
    return ChannelOf(static_cast<SourceOption>(std::min<uint32_t>(ItemValue(mi::kMasterSrc), 2)));
}

ChannelIndex TaskForMeasure::SlaveChannel() const
{
    return ChannelOf(static_cast<SourceOption>(std::min<uint32_t>(ItemValue(mi::kSlaveSrc), 2)));
}

bool TaskForMeasure::IsShown(int channel) const
{
    // The range test comes first because a shift by a negative or too large count is undefined.
    return channel >= 0 && channel < 16 && (services_.state.GetSourceOnMask() >> channel & 1u) != 0;
}

void TaskForMeasure::JoinLists()
{
    services_.tasks.AddProcess(task_id::kMeasure, 0, kProcessArg);
    services_.tasks.AddDisplay(task_id::kMeasure, 0, kDisplayArg);
}

void TaskForMeasure::JoinDisplay() { services_.tasks.AddDisplay(task_id::kMeasure, 0, kDisplayArg); }

// Takes the page off both lists once nothing needs it. Any feature bit keeps it there; used slots
// also keep it, unless featuresOnly is set.
void TaskForMeasure::LeaveListsIfIdle(bool featuresOnly)
{
    if (features_.load() != 0 || (!featuresOnly && slots_.mask != 0))
        return;
    services_.tasks.RemoveDisplay(task_id::kMeasure);
    services_.tasks.RemoveProcess(task_id::kMeasure, 1);
}

void TaskForMeasure::SetHighlightedItem(int32_t cell)
{
    if (IsItem(cell))
        highlighted_.store(cell);
}

int TaskForMeasure::GetUserItem(int slot) const
{
    // An index outside the slots gives 255 and does not read the arrays.
    return slot >= 0 && slot < kUserSlots ? slots_.items[static_cast<size_t>(slot)] : 255;
}

int TaskForMeasure::GetUserSources(int slot) const
{
    return slot >= 0 && slot < kUserSlots ? slots_.sources[static_cast<size_t>(slot)] : 255;
}

MeasureThresholds TaskForMeasure::GetThresholds(ChannelIndex channel) const
{
    // A channel the engine does not handle gets the thresholds of the first entry.
    return IsEngineChannel(channel) ? thresholds_[Slot(channel)] : thresholds_[0];
}

int TaskForMeasure::SetDvmSource(int source)
{
    // An unknown source is refused before the member or the register changes, so the two stay
    // equal.
    if (source != 0 && source != 1)
        return -1;
    dvmSource_ = static_cast<int16_t>(source);
    services_.bus.WriteReg(fpga_reg::kDvmSource, static_cast<uint16_t>(source));
    return source;
}

void TaskForMeasure::RefreshXyMode() { xyMode_ = static_cast<uint16_t>(services_.state.GetTimeBaseMode()); }

void TaskForMeasure::BindCursorReadoutRows(const CursorReadoutRows* rows)
{
    cursorRows_ = rows != nullptr ? rows : &noCursorRows;
}

// Only the pointers are kept, so the caller's buffers must stay valid while bound. Either may be
// null: DrawHistogram then leaves out what depends on it.
void TaskForMeasure::BindHistogramData(const uint8_t* raster, const uint32_t* palette)
{
    hitRaster_ = raster;
    barPalette_ = palette;
}

void TaskForMeasure::StoreUserSlot(int slot) { services_.params.PutI16(UserParam(slot), StoredUserSlot(slots_, slot)); }

void TaskForMeasure::StoreAllUserSlots()
{
    for (int slot = 0; slot < kUserSlots; ++slot)
        StoreUserSlot(slot);
}

// Rebuilds the slots from the stored parameters. Everything is emptied first, and a mask bit is
// set only together with its item and sources, so a used slot has both filled in.
void TaskForMeasure::RestoreUserSlots()
{
    slots_ = UserSlots{};
    for (int slot = 0; slot < kUserSlots; ++slot) {
        // A slot that names no item or channel of ours stays empty.
        const std::optional<StoredSlot> stored = DecodeStoredUserSlot(services_.params.GetI16(UserParam(slot)));
        if (!stored)
            continue;
        slots_.items[static_cast<size_t>(slot)] = stored->item;
        slots_.sources[static_cast<size_t>(slot)] = stored->sources;
        slots_.mask |= 1u << slot;
    }
}

void TaskForMeasure::LoadTexts() { LoadMeasureTexts(MenuPath(), texts_); }

void TaskForMeasure::SetDefault()
{
    for (const uint16_t param : kZeroedParams)
        services_.params.PutU8(param, 0);
    services_.params.PutU8(kUserOnOffParam, 1);
    Menu().BindBlock(block_.get());
    features_.store(0);
    // The slots are emptied before they are stored, so the defaults also replace the saved user
    // items.
    slots_ = UserSlots{};
    StoreAllUserSlots();
    highlighted_.store(0);
    Menu().SetOptionMask(mi::kMasterSrc, 0);
    Menu().SetOptionMask(mi::kSlaveSrc, 0);
}

void TaskForMeasure::Init()
{
    // The menu file must be loaded first: the checks below read and correct the values it brings
    // in.
    Menu().LoadMenuFile(MenuPath().c_str(), block_.get());
    LoadTexts();
    RestoreUserSlots();
    // A stored value outside its list takes the first option.
    constexpr std::array<std::pair<int32_t, uint32_t>, 8> kStoredLists{{{mi::kMasterSrc, measure_options::kSource},
                                                                        {mi::kSlaveSrc, measure_options::kSource},
                                                                        {mi::kIndicator, measure_options::kOnOff},
                                                                        {mi::kIndicatorSel, measure_options::kIndicatorSel},
                                                                        {mi::kDvm, measure_options::kOnOff},
                                                                        {mi::kDvmSource, measure_options::kDvmSource},
                                                                        {mi::kDvmMode, measure_options::kDvmMode},
                                                                        {mi::kUserOnOff, measure_options::kOnOff}}};
    // The second number is the count of options, so the valid values are 0 to options - 1.
    for (const auto& [itemId, options] : kStoredLists)
        if (ItemValue(itemId) >= options)
            SetItem(itemId, 0);
    // The parameter store decides this item, whatever the menu loaded; a stored value above 1
    // counts as 1.
    SetItem(mi::kUserOnOff, services_.params.GetU8(kUserOnOffParam) > 1 ? 1 : services_.params.GetU8(kUserOnOffParam));
    // Runs after RestoreUserSlots because the handler joins the lists only when it finds used
    // slots.
    OnUserOnOff(kApplyKey);
    ApplyStartDefaults();
    RefreshXyMode();
    const int64_t now = services_.clock.NowMs();
    // The timers start from one common moment, so none begins with a stale interval.
    dvmStepMs_ = engineRunMs_ = beeperStartMs_ = now;
    for (const int32_t source : kListenedPages)
        services_.tasks.AddListener(source, task_id::kMeasure);
}

int32_t TaskForMeasure::OnMessage(TaskMessage* msg)
{
    if (msg == nullptr)
        return 0;
    // Life-cycle messages are handled ahead of everything else, and a text reload also works
    // during recording because it comes before that test.
    if (RunLifecycleSlot(msg))
        return 0;
    switch (msg->code) {
    case task_code::kReloadTexts:
        Menu().ReloadMenuText(MenuPath().c_str(), block_.get());
        LoadTexts();
        return 0;
    default:
        break;
    }
    // While recording, keys do not reach this page: the utility page is shown with a prompt
    // instead.
    if ((services_.state.GetFuncActive() & function_flag::kRecording) != 0) {
        services_.tasks.ShowTask(task_id::kUtility, -1);
        services_.prompts.Show(kRecordingPrompt);
        return 0;
    }
    const KeyArg key = msg->Key();
    const bool knobKey =
        key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight || key.code == menu_key::kSelect;
    // The knob moves the selection only while no menu pop-up is open; otherwise the pop-up would
    // lose its own knob keys. The clear rows are refreshed afterwards because Select may have
    // changed a slot.
    if (HasFeature(feature::kUserSelect) && !Menu().IsPopupShown() && knobKey) {
        UserSelectKey(key, static_cast<int>(Slot(MasterChannel())), static_cast<int>(Slot(SlaveChannel())));
        RefreshClearItems();
        return 0;
    }
    return Menu().HandleKey(key);
}

void TaskForMeasure::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    if (ev->kind == kEventSetItem) {
        // Only values inside the items' lists are taken.
        if (ev->eventCode == mi::kIndicator && ev->eventValue < measure_options::kOnOff) {
            SetItem(mi::kIndicator, ev->eventValue);
            // Setting the value alone would not switch the view, so the item's handler is run as
            // if a key had been pressed.
            OnIndicator(kApplyKey);
        } else if (ev->eventCode == mi::kWindow) {
            // This event does not touch the menu item; it only records whether the cursors were
            // on.
            cursorsWereOn_ = ev->eventValue != 0;
        } else if (ev->eventCode == mi::kMasterSrc && ev->eventValue < measure_options::kSource) {
            SetItem(mi::kMasterSrc, ev->eventValue);
            RefreshSourceOptions(mi::kMasterSrc);
            OnMasterSrc(kApplyKey);
        }
    } else if (ev->kind == kEventRequestSamples) {
        // Collects one bit for each channel needed. The slave counts only for items that compare
        // two sources: master 0 with slave 1 gives 0x3 for such an item and 0x1 for others.
        uint32_t fetch = 0;
        for (int slot = 0; slot < kUserSlots; ++slot) {
            if (!slots_.Used(slot))
                continue;
            fetch |= 1u << slots_.Master(slot);
            if (IsTwoSourceItem(slots_.items[static_cast<size_t>(slot)]))
                fetch |= 1u << slots_.Slave(slot);
        }
        // These views follow the menu's current sources, not those saved in the slots.
        if (HasFeature(feature::kAllPara) || HasFeature(feature::kIndicator))
            fetch |= 1u << Slot(MasterChannel()) | 1u << Slot(SlaveChannel());
        RequestFetch(fetch);
    } else if (ev->kind == kMeasureEventCalibration) {
        const auto channel = static_cast<ChannelIndex>(std::min<uint16_t>(ev->eventCode, kEngineChannels));
        float high = 0.0f;
        float low = 0.0f;
        float ampl = 0.0f;
        MeasureForCalibration(parts_.engine, channel, &high, &low, &ampl);
        // The reply returns the event code as received, not the limited channel number.
        ev->reply = {ev->eventCode, high, low, ampl};
    }
}

void TaskForMeasure::RequestFetch(uint32_t mask)
{
    // The acquisition core fetches the two input channels only.
    mask &= 0x3u;
    if (mask == 0)
        return;
    services_.core.SetQueryFetchMask(mask);
    SampleRequest request{};
    request.Flags = 1;
    request.Mask = static_cast<uint16_t>(mask);
    services_.core.Request(&request);
}

void TaskForMeasure::Leave(TaskMessage* msg)
{
    // With the selection pop-up open, a channel key picks the master source instead of leaving.
    // The page is switched back to at once, so the pop-up stays open.
    if (HasFeature(feature::kUserSelect) && services_.tasks.GetPrevTaskId() == task_id::kMeasure && msg != nullptr) {
        const struct {
            uint16_t key;
            int channel;
            uint64_t option;
        } kChannelKeys[] = {{kCh1Key, 0, 0}, {kCh2Key, 1, 1}, {kMathKey, 3, 2}};
        for (const auto& choice : kChannelKeys) {
            // A hidden channel cannot become the master; its key falls through to the normal
            // closing below.
            if (msg->code != choice.key || !IsShown(choice.channel))
                continue;
            SetItem(mi::kMasterSrc, choice.option);
            RefreshSourceOptions(mi::kMasterSrc);
            ApplyMasterChange();
            services_.tasks.SwitchTo(task_id::kMeasure);
            return;
        }
    }
    CloseLimitsSubmenu();
    if (HasFeature(feature::kUserSelect))
        CloseUserSelect();
    // Passing false lets used slots keep the page listed, so user items go on being measured and
    // drawn on other pages.
    LeaveListsIfIdle(false);
    Menu().ClosePopup();
    // Comes last because CloseUserSelect updates the same light and may switch it on again.
    services_.state.SetFKnobActive(0);
}

void TaskForMeasure::Notify(TaskMessage* msg, int32_t)
{
    if (msg == nullptr)
        return;
    const uint16_t code = msg->code;
    // These keys can change which channels are shown, so sources are checked before the restart
    // below uses the current state.
    if (code == kCh1Key || code == kCh2Key || code == kMathKey || code == kAutosetKey)
        ReplaceHiddenSources();
    CheckWindowCursors();
    // Stopping the acquisition keeps the statistics gathered so far, as does the menu key. Other
    // notified keys start them afresh if a slot is used.
    const bool stoppedRunStop =
        code == kRunStopKey && services_.state.GetRunStatus(0) == run_status::kStop;
    if (slots_.mask != 0 && code != menu_key::kMenu && !stoppedRunStop)
        RestartStatistics();
    RefreshXyMode();
    UpdateDvmModeOptions();
    UpdateLimitTexts();
    UpdateSlaveSource();
}

// Lets the menu key close one layer at a time, from the innermost: number entry, limits list, all
// parameters, then the selection pop-up. It returns 1 when something was closed and 0 when the key
// is left to others.
int32_t TaskForMeasure::PreFilter(TaskMessage* msg, uint32_t)
{
    if (msg == nullptr || msg->code != menu_key::kMenu)
        return 0;
    if (numberEntryOpen_) {
        CloseNumberEntry();
        limitsList_.editing = 0;
        return 1;
    }
    if (LimitsListActive()) {
        CloseLimitsSubmenu();
        return 1;
    }
    if (ItemValue(mi::kAllPara) == 1) {
        SetItem(mi::kAllPara, 0);
        // The value is cleared first because the handler is then run to apply it.
        OnAllPara(kApplyKey);
        return 1;
    }
    if (HasFeature(feature::kUserSelect)) {
        CloseUserSelect();
        // Turns the indicator back on if the menu still has it on.
        if (ItemValue(mi::kIndicator) == 1)
            SetFeature(feature::kIndicator, true);
        return 1;
    }
    return 0;
}

void TaskForMeasure::Deactivate(int32_t reason)
{
    if (reason == 2)
        CloseAllFeatures();
}

int TaskForMeasure::CloseAllFeatures()
{
    // The state is saved before anything closes, since the result tells whether there was
    // something to close.
    const uint32_t before = features_.load();
    const bool limitsOpen = LimitsListActive();
    SetAllParaShown(false);
    SetItem(mi::kAllPara, 0);
    // CloseUserSelect can switch statistics on again, so it must run before the statistics bit and
    // item are cleared below.
    if (HasFeature(feature::kUserSelect))
        CloseUserSelect();
    SetFeature(feature::kIndicator, false);
    SetItem(mi::kIndicator, 0);
    SetFeature(feature::kStatistics, false);
    SetItem(mi::kStatistic, 0);
    CloseLimitsSubmenu();
    ResetAlarm();
    const uint32_t closed = feature::kAllPara | feature::kUserSelect | feature::kIndicator | feature::kStatistics;
    return (before & closed) != 0 || limitsOpen ? 1 : 0;
}

// Discards the gathered statistics and asks for new samples. It does nothing without used slots.
// Both sources of each slot are requested here, even for items with one source.
void TaskForMeasure::RestartStatistics()
{
    if (slots_.mask == 0)
        return;
    ResetStatistics(parts_.engine);
    uint32_t fetch = 0;
    for (int slot = 0; slot < kUserSlots; ++slot)
        if (slots_.Used(slot))
            fetch |= 1u << slots_.Master(slot) | 1u << slots_.Slave(slot);
    RequestFetch(fetch);
    // The engine's interval is counted again from the restart.
    engineRunMs_ = services_.clock.NowMs();
}

void TaskForMeasure::SetStatisticsShown(bool on)
{
    if (!on) {
        SetFeature(feature::kStatistics, false);
        return;
    }
    SetAllParaShown(false);
    // Clears the bit directly instead of calling CloseUserSelect, which could restart statistics
    // or take the page off its lists in the middle of the switch.
    SetFeature(feature::kUserSelect, false);
    SetFeature(feature::kHistogram, false);
    SetFeature(feature::kStatistics, true);
}

void TaskForMeasure::SetHistogramShown(bool on)
{
    if (!on) {
        SetFeature(feature::kHistogram, false);
        return;
    }
    SetAllParaShown(false);
    SetFeature(feature::kUserSelect, false);
    // Only the view goes off; the statistics menu item keeps its value.
    SetFeature(feature::kStatistics, false);
    SetFeature(feature::kHistogram, true);
}

void TaskForMeasure::SetAllParaShown(bool on)
{
    if (!on) {
        SetFeature(feature::kAllPara, false);
        return;
    }
    // The competing views are cleared before this one is set, so DrawOverlay does not find two of
    // them on after the switch.
    SetFeature(feature::kUserSelect, false);
    SetFeature(feature::kStatistics, false);
    SetFeature(feature::kHistogram, false);
    SetFeature(feature::kAllPara, true);
}

void TaskForMeasure::SetUserSelectShown(bool on)
{
    if (!on) {
        // Closing goes through CloseUserSelect, which also brings back statistics and may leave
        // the lists; clearing the bit alone would skip both.
        CloseUserSelect();
    } else {
        SetAllParaShown(false);
        SetFeature(feature::kStatistics, false);
        SetFeature(feature::kHistogram, false);
        SetFeature(feature::kUserSelect, true);
    }
    // Must follow the feature change, because the knob light is worked out from the selection bit.
    UpdateKnobLeds();
}
