// MultiScope: the two channels run as two independent acquisitions, each with its own time
// base and trigger; and ChConfig, which puts both into one common set-up.

#include <array>
#include <span>

#include "core/state/sys_run_info_layout.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/function_flags.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "platform/fpga_registers.h"

namespace {

namespace item = hori_item;
namespace ff = function_flag;

constexpr int32_t kXyPrompt = 18;
constexpr int32_t kZoomPrompt = 27;
constexpr int32_t kStopPrompt = 79;
constexpr int32_t kLoadingPrompt = 108;
constexpr int32_t kExitingPrompt = 109;

// An Apply key with this count makes OnMultiScope set up the bus and the ADCs again even when the
// mode stays the same.
constexpr uint16_t kForcedReinitCount = 128;
constexpr int kRollRangeIndex = 25;
constexpr int kReinitIndex = 12;  // 1 us/div
constexpr int64_t kCentreSample = horizontal_field::kCentreSample;
constexpr uint16_t kSquareOutputReg = 64;
constexpr int32_t kSquareOutputItem = 3;
// Channel 2 goes first, so that calls which select one channel, such as the trigger's SetSource,
// end on channel 1.
constexpr std::array<int, 2> kChannelsBackwards{source_id::kCh2, source_id::kCh1};

// Option masks and counts of the other pages' items while MultiScope is on; off, the masks
// are cleared and the counts are those of the second column.
struct OptionMask {
    int32_t task;
    int32_t itemId;
    uint32_t on;
};
// As bits, 0xFFFC covers options 2 to 15, 0x30 options 4 and 5, 6 options 1 and 2, and 4 option 2
// alone. Both switching directions walk this table, so an entry added here is also cleared again.
constexpr std::array<OptionMask, 8> kMasks{{
    {task_id::kTrigger, 1, 0x30},
    {task_id::kTrigger, 15, 0x30},
    {task_id::kTrigger, 175, 6},
    {task_id::kTrigger, 0, 0xFFFC},
    {task_id::kTrigger, 14, 0xFFFC},
    {task_id::kCursor, 1, 4},
    {task_id::kMeasure, 0, 4},
    {task_id::kMeasure, 1, 4},
}};
// Has no task field because the entries all belong to the Trigger page.
struct OptionCount {
    int32_t itemId;
    int32_t on;
    int32_t off;
};
constexpr std::array<OptionCount, 4> kTriggerCounts{{{0, 2, 17}, {7, 2, 17}, {1, 2, 4}, {15, 2, 4}}};

}  // namespace

// The phases come from the run state and are written again after the initialisation, so the ADCs
// return with the pair that was in use.
void TaskForHori::ReinitAdcs()
{
    std::array<int16_t, 2> phases{};
    services_.state.GetAdcPhasePair(phases);
    services_.sequences.InitSerialDevice1();
    services_.sequences.InitAdcs(phases[0], phases[1]);
    services_.sequences.SetAdcPhase(phases[0], phases[1]);
}

// Makes the channel the trigger source before its level is set and stepped. The source stays on
// this channel afterwards, so a caller that wants another one has to select it.
void TaskForHori::PrepareIndependentChannel(int ch)
{
    services_.vertical.SetChOnOff(ch, 1);
    services_.vertical.StepChScale(ch, 0);
    services_.trigger.SetSource(ch);
    // The level is measured from the screen centre: a channel at kCentrePosition gets 0, and one
    // at kCentrePosition + 30 gets 30.
    services_.trigger.SetLevel(ch, 1, services_.vertical.GetChPos(ch) - kCentrePosition);
    services_.trigger.StepLevel(0);
}

// Called by OnMultiScope after the bus request. It switches both channels on and moves the trigger
// source, so the caller notes the old mask and source beforehand.
void TaskForHori::MultiScopeOn()
{
    TaskManager& tasks = services_.tasks;
    SendPageEvent(tasks, scratch_, task_id::kTrigger, 2, 0, 0);
    services_.state.SetFuncActive(ff::kMultiScope);
    SetHidden(item::kSplit, false);
    SetOtherHidden(task_id::kAcquire, 2, true);
    // Both channels get the same centre reference and trigger position, so the two acquisitions
    // start from matching record positions before each goes its own way.
    for (const int ch : kChannelsBackwards) {
        PrepareIndependentChannel(ch);
        services_.horizontal.SetCenterRefPos(ch, kCentreSample);
        services_.horizontal.SetTrigPos(ch, kCentreSample);
        services_.horizontal.StepTimebase(ch, 0);
        services_.sequences.WriteStrobedPair(ch, 2, 3);
    }
    SendPageEvent(tasks, scratch_, task_id::kAcquire, 3, 0, 0);
    SendPageEvent(tasks, scratch_, task_id::kAcquire, 3, 2, 1);
    SendPageEvent(tasks, scratch_, task_id::kUtility, 3, 34, 0);
    SendPageEvent(tasks, scratch_, task_id::kUtility, 3, 42, 0);
    tasks.DeactivateTask(task_id::kMath, 0);
    SendPageEvent(tasks, scratch_, task_id::kNavigate, 3, 1, 0);
    services_.state.SetSplitScreen(1);
    services_.state.SetMultiScopeOn();
    for (const OptionMask& mask : kMasks)
        Menu().SetOtherOptionMask(mask.task, mask.itemId, mask.on);
    for (const OptionCount& count : kTriggerCounts)
        Menu().SetOtherOptionCount(task_id::kTrigger, count.itemId, count.on);
    Menu().SetOtherItemValue(task_id::kTrigger, 175, 1);
    Menu().SetOtherItemValue(task_id::kTrigger, 176, 1);
    // The same event was sent at the start; this one follows the new option masks, counts and item
    // values of the Trigger page.
    SendPageEvent(tasks, scratch_, task_id::kTrigger, 2, 0, 0);
    SendPageEvent(tasks, scratch_, task_id::kUtility, 3, 7, 0);
    SendPageEvent(tasks, scratch_, task_id::kUtility, 3, 8, 0);
    SendPageEvent(tasks, scratch_, task_id::kNavigate, 3, 0, 0);
    services_.bus.WriteReg(fpga_reg::kAuxOut, 0);
}

// Takes back the option masks and counts and gives both channels the same window. The channel
// switches, time base and trigger source are not handled here; OnMultiScope sees to them
// afterwards through RestoreChannelsAfterMultiScope and its own last steps.
void TaskForHori::MultiScopeOff()
{
    services_.state.ClearFuncActive(ff::kMultiScope);
    SetHidden(item::kSplit, true);
    SetOtherHidden(task_id::kAcquire, 2, false);
    services_.state.SetSourceWindow(source_id::kCh1, 233, 400);
    services_.state.SetSourceWindow(source_id::kCh2, 233, 400);
    services_.state.SetMultiScopeOff();
    services_.state.SetSplitScreen(1);
    for (const OptionMask& mask : kMasks)
        Menu().SetOtherOptionMask(mask.task, mask.itemId, 0);
    for (const OptionCount& count : kTriggerCounts)
        Menu().SetOtherOptionCount(task_id::kTrigger, count.itemId, count.off);
    services_.sequences.SetChannelField(source_id::kCh2, 2, 3);
    services_.sequences.SetChannelField(source_id::kCh1, 2, 3);
}

// onMask is the set of sources that were on before the switch, and index is the time base chosen
// then; both channels receive that one index.
void TaskForHori::RestoreChannelsAfterMultiScope(bool on, uint16_t onMask, int index)
{
    Ysystem& vertical = services_.vertical;
    Xsystem& horizontal = services_.horizontal;
    for (const int ch : kChannelsBackwards) {
        services_.state.SetRunStatus(ch, 0);
        vertical.SetChOnOff(ch, 1);
        // The channel is switched on first and off again only when MultiScope ends and its bit was
        // clear. With onMask 0x1 and ch 1, (0x1 >> 1) & 1 is 0 and the channel goes off; on entry
        // both stay on.
        if (!on && ((onMask >> ch) & 1u) == 0)
            vertical.SetChOnOff(ch, 0);
        // Reading a setting and writing it back changes no value but runs the setter again. The
        // same is done below for scale and probe.
        vertical.SetChInvert(ch, vertical.GetChInvert(ch));
        const int scale = vertical.GetChScaleIndex(ch);
        vertical.SetChScaleIndex(ch, scale);
        vertical.SetChAcqScaleIndex(ch, scale);
        const int probe = vertical.GetChProbe(ch);
        vertical.SetChProbe(ch, probe);
        vertical.SetChPrevProbe(ch, probe);
        vertical.AdjustChPos(ch, 0);
        vertical.StepChScale(ch, 0);
        horizontal.SetTimebaseIndex(ch, index);
        horizontal.SetAcqTimebaseIndex(ch, index);
        horizontal.ApplyTrigDelay(ch, 0);
        horizontal.StepTimebase(ch, 0);
        // StepLevel names no channel, so the source has to be chosen first. The loop ends on
        // channel 1, and OnMultiScope then puts the earlier source back.
        services_.trigger.SetSource(ch);
        services_.trigger.StepLevel(0);
    }
}

// Items 2 and 7 show one setting; the key acts on the item whose soft key it is.
void TaskForHori::OnMultiScope(KeyArg key)
{
    if (ItemValue(item::kTimeBase) == 1) {
        services_.prompts.Show(kXyPrompt);
        // A command sets the item before it asks; the item keeps showing what runs.
        const auto running = static_cast<MenuValue>(services_.state.GetMultiScope() == 1 ? 1 : 0);
        Menu().SetItemValue(item::kMultiScope, running);
        Menu().SetItemValue(item::kMultiScopeOnPage1, running);
        return;
    }
    // An Apply key does not come from a soft key, so it acts on the page 0 item whichever page is
    // open.
    const bool fromPage1 = Menu().GetPage() == MenuModel::PageOfItem(item::kMultiScopeOnPage1) &&
                           key.code != menu_key::kApply;
    const int32_t shown = fromPage1 ? item::kMultiScopeOnPage1 : item::kMultiScope;
    // The page 0 item is the reference: its value is copied to the item shown, the key is applied
    // there, and the result goes to both. This keeps the two equal even if they differed before.
    const int32_t old = ItemValue(item::kMultiScope);
    Menu().SetItemValue(shown, static_cast<MenuValue>(old));
    Menu().ApplyKey(key, shown);
    const int32_t value = ItemValue(shown);
    Menu().SetItemValue(item::kMultiScope, static_cast<MenuValue>(value));
    Menu().SetItemValue(item::kMultiScopeOnPage1, static_cast<MenuValue>(value));
    // Apply runs the whole sequence for an unchanged value too, which sets the current mode up
    // again without the loading or exiting prompt.
    const bool refresh = key.code == menu_key::kApply;
    if (value == old && !refresh)
        return;
    const bool on = value == 1;

    // Zoom is ended first: the item is set to 0 and OnZoom then applies it, so the order of these
    // two matters.
    if (on && (IsZoomItemOn() || (Functions() & ff::kZoomWindow) != 0)) {
        Menu().SetItemValue(item::kType, 0);
        OnZoom({menu_key::kApply, 1, 0});
        services_.state.ClearFuncActive(ff::kZoomWindow);
    }
    if (!refresh) {
        services_.prompts.Show(on ? kLoadingPrompt : kExitingPrompt);
        services_.state.RequestRedraw();
    }
    int index = services_.horizontal.GetTimebaseIndex(0);
    // An Apply with count 1 skips this block when the run state already has the wanted mode; a
    // changed value, a count of 128 or a differing state enters it. Inside, index 26 becomes 12
    // while 25 stays.
    if (!refresh || key.count == kForcedReinitCount || services_.state.GetMultiScope() != value) {
        services_.bus.WriteBusRequest(value);
        ReinitAdcs();
        if (index > kRollRangeIndex)
            index = kReinitIndex;
    }
    services_.state.SetRunStatus(0, 0);
    services_.state.SetRunStatus(1, 0);
    // Mask and trigger source have to be noted before the switch, because MultiScopeOn turns both
    // channels on and selects each as source.
    const uint16_t onMask = services_.state.GetSourceOnMask();
    const int trigSource = services_.trigger.GetSource();

    if (on)
        MultiScopeOn();
    else
        MultiScopeOff();

    SendPageEvent(services_.tasks, scratch_, task_id::kUtility, 1, 1, 0);
    services_.prompts.Clear();
    OnSplit({menu_key::kApply, 1, 0});
    if ((onMask & (1u << source_id::kMath)) == 0)
        services_.horizontal.SetActiveRecordSel(1);
    RestoreChannelsAfterMultiScope(on, onMask, index);
    // The Trigger page is told by an event and the trigger hardware by SetSource, so that menu and
    // acquisition show the same source.
    SendPageEvent(services_.tasks, scratch_, task_id::kTrigger, 3, 1, static_cast<uint64_t>(trigSource));
    services_.trigger.SetSource(trigSource);
    services_.trigger.StepLevel(0);
    // A Utility page without its menu has no square-wave selection to put back.
    const MenuValue square = Menu().GetOtherItemValue(task_id::kUtility, kSquareOutputItem);
    if (square != kBadItemValue)
        services_.bus.WriteReg(kSquareOutputReg, static_cast<uint16_t>(square));
    // With MultiScope on, the restored source is replaced by channel 1, whichever source was
    // chosen before.
    if (on) {
        SendPageEvent(services_.tasks, scratch_, task_id::kTrigger, 3, 1, 0);
        services_.trigger.SetSource(source_id::kCh1);
        services_.trigger.StepLevel(0);
        services_.state.SetActiveCh(source_id::kCh1);
    }
    services_.state.SetWaveType(1);
    services_.prompts.Clear();
}

// Brings both channels to one common set-up without setting the MultiScope state. The first loop
// prepares each channel, and the second copies channel 0's time base and trigger position to both.
void TaskForHori::OnChConfig(KeyArg)
{
    // The first condition that applies decides the prompt, so a stopped instrument in zoom reports
    // the stop. Nothing has been changed when the method returns here.
    int32_t prompt = 0;
    if (IsStopped())
        prompt = kStopPrompt;
    else if (IsZoomItemOn())
        prompt = kZoomPrompt;
    else if (ItemValue(item::kTimeBase) == 1)
        prompt = kXyPrompt;
    if (prompt != 0) {
        services_.prompts.Show(prompt);
        return;
    }
    TaskManager& tasks = services_.tasks;
    Xsystem& horizontal = services_.horizontal;
    ReinitAdcs();
    for (const int ch : kChannelsBackwards) {
        PrepareIndependentChannel(ch);
        horizontal.StepTimebase(ch, 0);
        services_.sequences.SetChannelField(ch, 2, 3);
    }
    SendPageEvent(tasks, scratch_, task_id::kAcquire, 3, 0, 0);
    SendPageEvent(tasks, scratch_, task_id::kAcquire, 3, 2, 1);
    SendPageEvent(tasks, scratch_, task_id::kUtility, 3, 34, 0);
    SendPageEvent(tasks, scratch_, task_id::kUtility, 3, 42, 0);
    tasks.DeactivateTask(task_id::kMath, 0);
    services_.state.SetSplitScreen(1);
    Menu().SetOtherOptionMask(task_id::kTrigger, 1, 0x30);
    Menu().SetOtherOptionMask(task_id::kTrigger, 0, 0xFFFC);
    Menu().SetOtherOptionMask(task_id::kTrigger, 14, 0xFFFC);
    SendPageEvent(tasks, scratch_, task_id::kTrigger, 2, 0, 0);
    OnSplit({menu_key::kApply, 1, 0});
    horizontal.SetActiveRecordSel(1);

    // Read once before the loop, so both channels get the same values even though the loop writes
    // the time base and trigger position of each.
    const int index = horizontal.GetTimebaseIndex(0);
    const int64_t trigPos = horizontal.GetTrigPos(0);
    for (const int ch : kChannelsBackwards) {
        services_.vertical.SetChOnOff(ch, 1);
        services_.vertical.SetChPos(ch, kCentrePosition);
        services_.vertical.SetChAcqPos(ch, kCentrePosition);
        services_.vertical.AdjustChPos(ch, 0);
        services_.vertical.StepChScale(ch, 0);
        horizontal.SetTimebaseIndex(ch, index);
        horizontal.SetTrigPos(ch, trigPos);
        horizontal.StepTimebase(ch, 0);
        services_.trigger.StepLevel(0);
    }
    services_.trigger.SetSource(source_id::kCh1);
    // Level 0 belongs to the position set above: a channel at kCentrePosition has no offset from
    // the centre.
    services_.trigger.SetLevel(source_id::kCh1, 1, 0);
    services_.trigger.StepLevel(0);
    services_.state.SetActiveCh(source_id::kCh1);
    services_.vertical.SetChOnOff(source_id::kCh1, 1);
    services_.state.SetWaveType(1);
    services_.prompts.Clear();
}
