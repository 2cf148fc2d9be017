// The instrument around a self-calibration run: set up before the first step, the pop-up, and
// the settings every run ends with.

#include <array>
#include <cstdio>

#include "acquisition/calibration/self_calibration.h"
#include "acquisition/calibration/self_calibration_constants.h"
#include "acquisition/calibration/self_calibration_steps.h"
#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task.h"
#include "framework/tasks/task_manager.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

// Every run ends at this volts/div index, 1.0V in the log's names.
constexpr int kEndIndex = 12;
constexpr int kSetUpTimebaseIndex = 12;
constexpr uint16_t kSweepOneFrame = 2;
constexpr int kLevelAEndCode = -25;
constexpr int64_t kEndSettleMs = 1000;
constexpr int32_t kSetItemEventKind = 3;

// The pop-up: picture 149 with its title, its text and the progress bar, which fills 40 steps.
constexpr uint32_t kPopupPicture = 149;
// Positions are absolute, and the pop-up covers rows 130 to 409 and columns 200 to 599. The
// message may run from column 230 to 579 and the bar starts at row 380, so all of it stays inside
// the area that is flushed; moving the pop-up means moving these too.
constexpr int kPopupRow = 130;
constexpr int kPopupColumn = 200;
constexpr int kPopupWidth = 400;
constexpr int kPopupHeight = 280;
constexpr int kTitleRow = 133;
constexpr int kTitleColumn = 203;
constexpr int kMessageRow = 170;
constexpr int kMessageColumn = 230;
constexpr int kMessageWidth = 350;
constexpr uint32_t kPopupInk = 0xE6E6E6;
constexpr int kPopupFontSize = 2;
constexpr int kPopupLayer = 1;
constexpr int kProgressRow = 380;
constexpr int kProgressColumn = 215;
constexpr int kProgressEmpty = 1;
constexpr int kProgressAdd = 2;
constexpr int kProgressSet = 3;
constexpr int kProgressFull = 40;

// Channel page items the run sets: coupling DC, bandwidth limit on, coarse volts/div, invert
// off, voltage probe, unit V.
struct PageItem {
    int32_t item;
    uint64_t value;
};
// The invert entry must stay fourth, since kInvertItem takes it by position. The values repeat
// what SetUpChannels writes to the vertical system, so menu and channel agree.
constexpr std::array<PageItem, 6> kChannelItems{{{0, 0}, {1, 1}, {2, 0}, {3, 0}, {14, 0}, {17, 0}}};
// Trigger page: edge type, CH1, auto sweep, DC coupling. Acquire page: normal mode, auto depth.
constexpr std::array<PageItem, 4> kTriggerItems{{{0, 0}, {1, 0}, {175, 0}, {176, 0}}};
constexpr std::array<PageItem, 2> kAcquireItems{{{0, 0}, {2, 0}}};
constexpr std::array<int32_t, 2> kChannelPages{task_id::kCh1, task_id::kCh2};
// The channel pages run the invert item's handler on its set-item event.
constexpr PageItem kInvertItem = kChannelItems[3];

// A page that is not registered takes nothing.
void SetPageItem(TaskManager& tasks, int32_t pageId, const PageItem& item)
{
    // Writes the value straight into the menu, unlike SendSetItem, which sends an event so that
    // the page's own handler acts on it.
    if (task* page = tasks.GetTask(pageId))
        page->Menu().SetItemValue(item.item, item.value);
}

void SendSetItem(TaskManager& tasks, int32_t pageId, const PageItem& item)
{
    SendPageEvent(tasks, pageId, kSetItemEventKind, static_cast<uint16_t>(item.item), item.value);
}

void SetUpChannels(const AcquisitionServices& services)
{
    Ysystem& vertical = services.vertical;
    for (int ch = 0; ch < 2; ++ch) {
        vertical.SetChBwLimit(ch, 1);
        vertical.SetChCoupling(ch, 0);
        vertical.SetChInvert(ch, 0);
        vertical.SetChUnit(ch, 0);
        for (const PageItem& item : kChannelItems)
            SetPageItem(services.tasks, kChannelPages[static_cast<size_t>(ch)], item);
    }
    // Sent after both channels and both menus are set, so each handler runs on finished settings.
    for (const int32_t page : kChannelPages)
        SendSetItem(services.tasks, page, kInvertItem);
}

void SetUpTrigger(const AcquisitionServices& services)
{
    // The coupling and source are stored first because the front-end word is loaded from the run
    // information; the trigger is applied after that load.
    StoreTriggerCoupling(services, 0);
    services.trigger.SetSource(0);
    services.sequences.LoadFrontEndWord(&services.runInfo);
    services.trigger.Apply();
    services.bus.WriteReg(fpga_reg::kSweep, kSweepOneFrame);
    // The events let the acquire page act on normal mode and auto depth before the time base step;
    // the same values are written into its menu further down.
    for (const PageItem& item : kAcquireItems)
        SendSetItem(services.tasks, task_id::kAcquire, item);
    services.horizontal.StepTimebase(0, 0);
    for (const PageItem& item : kTriggerItems)
        SetPageItem(services.tasks, task_id::kTrigger, item);
    for (const PageItem& item : kAcquireItems)
        SetPageItem(services.tasks, task_id::kAcquire, item);
}

void SetChannelsIndex(const AcquisitionServices& services, int index)
{
    for (int ch = 0; ch < 2; ++ch) {
        services.vertical.SetChScaleIndex(ch, index);
        services.vertical.SetChAcqScaleIndex(ch, index);
    }
}

void CloseUtilityPage(const AcquisitionServices& services, const SelfCaliUtility& utility)
{
    services.tasks.RemoveDisplay(task_id::kUtility);
    // An empty std::function throws when called, so a page without pop-ups of its own may leave
    // this unset.
    if (utility.clearPopups)
        utility.clearPopups();
    if (task* page = services.tasks.GetTask(task_id::kUtility))
        page->Menu().SetPage(0);
}

}  // namespace

void StoreTriggerCoupling(const AcquisitionServices& services, int16_t coupling)
{
    // Changes only the field in the run information; callers follow it with LoadFrontEndWord to
    // get it to the front end.
    Store(services.runInfo.bytes, state_field::kTrigCoupling, coupling);
}

void ApplyBothChannelsIndex(const AcquisitionServices& services, int index)
{
    // Both the current and the acquired index are set on both channels before either is applied;
    // the scale step of 0 then applies the index without changing it.
    SetChannelsIndex(services, index);
    for (int ch = 0; ch < 2; ++ch)
        services.vertical.StepChScale(ch, 0);
}

void SwitchOnBothChannels(const AcquisitionServices& services)
{
    // Switching on has to come first, because a channel that is off refuses the scale.
    for (int ch = 0; ch < 2; ++ch)
        services.vertical.SetChOnOff(ch, 1);
    ApplyBothChannelsIndex(services, self_cali::kFirstIndex);
}

int16_t SetUpSelfCali(const AcquisitionServices& services)
{
    services.state.SetRunStatus(0, run_status::kArmed);
    services.trigger.SetType(0);
    services.trigger.SetSweep(kSweepAuto);
    services.horizontal.SetTimebaseIndex(0, kSetUpTimebaseIndex);
    services.horizontal.SetAcqTimebaseIndex(0, kSetUpTimebaseIndex);
    // Bits 0 and 1 mark both channels as active sources.
    services.state.SetSourceOnMask(3);
    // Read before SetUpTrigger sends the acquire page its auto depth item, so the value handed
    // back is the depth from before the run.
    const int16_t memDepth = services.state.GetMemDepth();
    SetUpChannels(services);
    SetUpTrigger(services);
    return memDepth;
}

void DrawSelfCaliPopup(const AcquisitionServices& services, const SelfCaliUtility& utility)
{
    keo_draw& drawer = services.drawer;
    drawer.SetWideFontSize(kPopupFontSize);
    // The picture goes first because the texts share its layer and would be painted over. The
    // progress bar is not part of this, so callers draw it after the pop-up.
    drawer.DrawPicture(kPopupRow, kPopupColumn, kPopupPicture, kPopupLayer);
    if (utility.title != nullptr)
        drawer.DrawWideText(kTitleRow, kTitleColumn, utility.title, kPopupInk, kPopupLayer);
    if (utility.message != nullptr)
        drawer.DrawWideTextWrapped(kMessageRow, kMessageColumn, utility.message, kMessageWidth, kPopupInk,
                                   kPopupLayer);
    drawer.FlushRect(kPopupRow, kPopupColumn, kPopupWidth, kPopupHeight);
}

void ResetSelfCaliProgress(const AcquisitionServices& services)
{
    services.drawer.DrawProgressBar(kProgressRow, kProgressColumn, kProgressEmpty, 0);
}

void AdvanceSelfCaliProgress(const AcquisitionServices& services, int steps)
{
    // Adds to what the bar already shows, so it relies on the reset at the start of the run.
    services.drawer.DrawProgressBar(kProgressRow, kProgressColumn, kProgressAdd, steps);
}

void FillSelfCaliProgress(const AcquisitionServices& services)
{
    services.drawer.DrawProgressBar(kProgressRow, kProgressColumn, kProgressSet, kProgressFull);
}

// Ends every run on fixed settings: index 12, DC trigger coupling, CH1 as source, CH1 on and CH2
// off. The memory depth alone is passed in from before the run. It blocks for at least 2 s in its
// two pauses.
void RestoreAfterSelfCali(const AcquisitionServices& services, const SelfCaliUtility& utility, int16_t memDepth)
{
    Ysystem& vertical = services.vertical;
    Xsystem& horizontal = services.horizontal;
    FpgaBus& bus = services.bus;
    for (int ch = 0; ch < 2; ++ch)
        vertical.SetChBwLimit(ch, 0);
    services.state.SetMemDepth(memDepth);
    SetChannelsIndex(services, kEndIndex);
    StoreTriggerCoupling(services, 0);
    services.trigger.SetSource(0);
    // Loaded after the bandwidth limit, index, coupling and source are set, so one load carries
    // them all.
    services.sequences.LoadFrontEndWord(&services.runInfo);
    // Acquisition stays stopped while channels, levels and time base change, until the reset after
    // the first pause.
    bus.StopAcquire();
    // Applied while both are on: an off channel refuses it and would keep the scale and the
    // offset of wherever the run ended.
    for (int ch = 0; ch < 2; ++ch) {
        vertical.SetChPos(ch, kCentrePosition);
        vertical.StepChScale(ch, 0);
    }
    // Channel states change only now, since the loop above needs CH2 still on.
    vertical.SetChOnOff(0, 1);
    vertical.SetChOnOff(1, 0);
    for (int ch = 0; ch < 2; ++ch) {
        services.trigger.SetLevel(ch, 0, kLevelAEndCode);
        services.trigger.SetLevel(ch, 1, 0);
    }
    horizontal.SetTrigPos(0, horizontal_field::kCentreSample);
    horizontal.ApplyTrigDelay(0, 0);
    horizontal.StepTimebase(0, 0);
    // The new-frame mark is cleared before the pause so that a frame from the calibration settings
    // is not taken for a current one.
    services.core.ClearNewFrame();
    services.clock.SleepFor(kEndSettleMs);
    bus.ResetAcquire();
    // The sweep register held the one-frame value since SetUpTrigger; after it returns to 0 a
    // second pause follows, then the settled flag is cleared and acquisition restarted once more.
    bus.WriteReg(fpga_reg::kSweep, 0);
    services.clock.SleepFor(kEndSettleMs);
    services.state.ClearSettledFlag();
    bus.ResetAcquire();
    // Cleared only after the last reset, so the run counts as active until the instrument is back
    // on its end settings.
    services.state.ClearFuncActive(kSelfCaliRunning);
    CloseUtilityPage(services, utility);
    std::puts("SelfCali Ended...");
}
