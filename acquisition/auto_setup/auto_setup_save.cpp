// Auto set-up's start and end: the settings it saves and neutralises, how a run is closed and
// how the channels get their own settings back.

#include <algorithm>
#include <cstdio>

#include "acquisition/auto_setup/auto_setup.h"
#include "acquisition/auto_setup/auto_setup_steps.h"
#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_model.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "platform/fpga_registers.h"

namespace auto_setup {

namespace {

// Channel page items.
constexpr int32_t kCouplingItem = 0;
constexpr int32_t kBwLimitItem = 1;
constexpr int32_t kVernierItem = 2;
constexpr int32_t kInvertItem = 3;
// Trigger, acquire, display and horizontal page items.
constexpr int32_t kTrigTypeItem = 0;
constexpr int32_t kAcqModeItem = 0;
constexpr int32_t kAcqDepthItem = 2;
constexpr int32_t kDisplayItems[] = {0, 5};
constexpr int32_t kZoomItem = 1;

constexpr int16_t kSearchDepthCode = 1;
constexpr int kEdgeType = 0;
constexpr int16_t kSearchTimebase = 24;
constexpr int16_t kNoSignalTimebase = 12;
// One above the search's finest index of 6, so that a small signal is rescaled on the first pass
// rather than taken as missing at once.
constexpr int16_t kLowestSearchScale = 7;
constexpr int16_t kNoSignalAcqScale = 6;
constexpr int kWindowCentre = 233;
constexpr int kWindowHeight = 400;
constexpr int32_t kDeactivatedForAutoSetup = 2;
constexpr int32_t kChannelEventKind = 2;
constexpr int32_t kAcqSetItemEventKind = 3;

// The invert the channel page shows; the record's while that page has no menu.
int16_t ChannelPageInvert(const AutoSetupContext& ctx, int ch)
{
    const int32_t page = kChannelPage[static_cast<size_t>(ch)];
    if (ctx.Menu != nullptr && ctx.Res->tasks.HasMenuItems(page))
        return static_cast<int16_t>(ctx.Menu->GetOtherItemValue(page, kInvertItem));
    // Only the low byte of the record's value is the invert.
    return static_cast<int16_t>(ctx.Res->vertical.GetChInvert(ch) & 0xFF);
}

// Changes only what the menu shows; the callers set the channel itself through Ysystem.
void SetChannelItems(const AutoSetupContext& ctx, int ch, int coupling, int bwLimit, int vernier, int invert)
{
    const int32_t page = kChannelPage[static_cast<size_t>(ch)];
    SetPageItem(ctx, page, kCouplingItem, coupling);
    SetPageItem(ctx, page, kBwLimitItem, bwLimit);
    SetPageItem(ctx, page, kVernierItem, vernier);
    SetPageItem(ctx, page, kInvertItem, invert);
}

// Reads each setting before overwriting it, as AutoSetupRestoreCh and the second search depend on
// the saved values. The channel is left in AC coupling, centred, without bandwidth limit, vernier
// or invert.
void SaveAndNeutraliseChannel(AutoSetupContext& ctx, int ch)
{
    const AcquisitionServices& res = *ctx.Res;
    Ysystem& vertical = res.vertical;
    const auto slot = static_cast<size_t>(ch);
    // Under MultiScope the source windows stay as they are.
    if (ctx.MultiScope == 0)
        res.state.SetSourceWindow(ch, kWindowCentre, kWindowHeight);
    const int coupling = vertical.GetChCoupling(ch);
    // A grounded input would show no signal, so ground (2) is saved as DC (0); AC (1) is kept.
    ctx.SavedCoupling[slot] = static_cast<int16_t>(coupling == kGroundCoupling ? 0 : coupling);
    ctx.SavedBwLimit[slot] = static_cast<int16_t>(vertical.GetChBwLimit(ch));
    ctx.SavedVernier[slot] = static_cast<int16_t>(vertical.GetChVernier(ch));
    // Must be read before SetChannelItems below sets the same menu item to 0.
    ctx.SavedInvert[slot] = ChannelPageInvert(ctx, ch);
    std::printf("Save, SaveChInvert[Ch] = %d\n", ctx.SavedInvert[slot]);
    // Starts at index 7 or coarser: 3 becomes 7, while 9 stays 9.
    ctx.ScaleIdx[slot] = static_cast<int16_t>(std::max(vertical.GetChScaleIndex(ch), int{kLowestSearchScale}));
    vertical.SetChScaleIndex(ch, ctx.ScaleIdx[slot]);
    vertical.SetChBwLimit(ch, 0);
    vertical.SetChInvert(ch, 0);
    vertical.SetChCoupling(ch, kAcCoupling);
    vertical.SetChVernier(ch, 0);
    vertical.SetChPos(ch, kCentrePosition);
    vertical.SetChSpareValue(ch, 0);
    // A step of 0 keeps the index and programs the channel with the values set above, so it comes
    // after them.
    vertical.StepChScale(ch, 0);
    TriggerCtrl& trigger = res.trigger;
    // The source follows the channel being set and is left on the last one, which is why
    // AutoSetupSave notes SavedTrigSrc before its channel loop.
    trigger.SetSource(ch);
    trigger.SetLevel(ch, 0, 0);
    trigger.SetLevel(ch, 1, 0);
    trigger.Apply();
    SetChannelItems(ctx, ch, kAcCoupling, 0, 0, 0);
}

// Puts the trigger at the centre sample with no offset or delay, so that no earlier horizontal
// shift carries over into the search.
void CentreRecord(const AutoSetupContext& ctx, int record)
{
    Xsystem& horizontal = ctx.Res->horizontal;
    horizontal.SetTrigPos(record, horizontal_field::kCentreSample);
    horizontal.SetHorizOffset(record, 0.0);
    horizontal.ApplyTrigDelay(record, 0);
    // The index goes in first; the step of 0 then programs it, as in ApplyTimebase.
    horizontal.SetTimebaseIndex(record, kSearchTimebase);
    horizontal.StepTimebase(record, 0);
}

// Mode 1: the instrument as a plain start shows it, CH1 alone.
void FallBackToPlainSettings(const AutoSetupContext& ctx)
{
    const AcquisitionServices& res = *ctx.Res;
    res.state.SetRunStatus(0, run_status::kAuto);
    res.state.SetSourceOnMask(kBothChannels);
    // Record 1 is touched only under MultiScope.
    for (int record = 0; record < RecordsInUse(ctx); ++record)
        res.horizontal.SetTimebaseIndex(record, kNoSignalTimebase);
    for (int ch = 0; ch < kInputChannels; ++ch) {
        res.vertical.SetChBwLimit(ch, 0);
        // A channel that was grounded at the start comes back as DC, because that is how it was
        // saved.
        res.vertical.SetChCoupling(ch, ctx.SavedCoupling[static_cast<size_t>(ch)]);
        res.vertical.SetChAcqScaleIndex(ch, kNoSignalAcqScale);
        res.vertical.StepChScale(ch, 0);
        res.trigger.SetLevel(ch, 1, 0);
        // Both channels go off in this loop and CH1 comes back on after it, so the result does not
        // depend on which ones were shown before.
        res.vertical.SetChOnOff(ch, 0);
    }
    res.vertical.SetChOnOff(0, 1);
    // The levels set to 0 in the loop are applied together, once.
    res.trigger.ApplyLevels();
    res.horizontal.StepTimebase(0, 0);
}

// Goes by the source mask as it stands now, so the channels must have been switched on or off
// before.
void NotifyShownChannels(const AutoSetupContext& ctx)
{
    const uint16_t shown = ctx.Res->state.GetSourceOnMask();
    for (int ch = 0; ch < kInputChannels; ++ch) {
        if (!InMask(shown, ch))
            continue;
        SendPageEvent(ctx.Res->tasks, kChannelPage[static_cast<size_t>(ch)], kChannelEventKind, 0, 0);
    }
}

}  // namespace

int16_t ChannelTriggerSource(const AutoSetupContext& ctx)
{
    // Source 1 stays 1, while 2 and above become 0, which keeps the result usable as a channel
    // index in the context's two-entry arrays.
    const int source = ctx.Res->trigger.GetSource();
    return static_cast<int16_t>(source > 1 ? 0 : source);
}

void SetPageItem(const AutoSetupContext& ctx, int32_t page, int32_t item, int64_t value)
{
    // Without a menu the run still works; only the shown items are not updated.
    if (ctx.Menu != nullptr)
        ctx.Menu->SetOtherItemValue(page, item, static_cast<MenuValue>(value));
}

// TbIdx must be filled for each record in use: slot 0 normally, slots 0 and 1 under MultiScope.
void ApplyTimebase(const AutoSetupContext& ctx)
{
    Xsystem& horizontal = ctx.Res->horizontal;
    for (int record = 0; record < RecordsInUse(ctx); ++record) {
        horizontal.SetTimebaseIndex(record, ctx.TbIdx[static_cast<size_t>(record)]);
        horizontal.StepTimebase(record, 0);
    }
}

}  // namespace auto_setup

using namespace auto_setup;

// Expects MultiScope and Flag18 to be set already. Acquire mode, depth and trigger source are each
// read before the step that overwrites them, so a second call before the run is closed would save
// the neutral values instead of the user's.
int AutoSetupSave(AutoSetupContext* ctx)
{
    if (ctx == nullptr || ctx->Res == nullptr || ctx->RunInfo == nullptr)
        return -1;
    const AcquisitionServices& res = *ctx->Res;
    SysRunState& state = res.state;
    state.SetRunStatus(0, run_status::kArmed);
    SetPageItem(*ctx, kHorizontalPage, kZoomItem, 0);
    for (const int32_t item : kDisplayItems)
        SetPageItem(*ctx, kDisplayPage, item, 0);
    ctx->SavedAcqMode = static_cast<uint16_t>(state.GetAcqMode());
    state.SetAcqMode(acq_mode::kPeakDetect);
    ctx->SavedDepth = static_cast<uint16_t>(state.GetMemDepth());
    state.SetMemDepth(kSearchDepthCode);
    res.trigger.SetType(kEdgeType);
    res.trigger.SetSweep(kSweepAuto);
    // A nonzero Flag18 leaves the trigger coupling in the record alone, as it does the channels'
    // coupling in AutoSetup.
    if (ctx->Flag18 == 0)
        Store(std::span<uint8_t>(ctx->RunInfo->bytes), state_field::kTrigCoupling, int16_t{0});
    ctx->SavedTrigSrc = ChannelTriggerSource(*ctx);
    state.SetSourceOnMask(kBothChannels);
    // The index is in place before the channels are set up; CentreRecord sets it again and
    // programs it once they are done.
    for (int record = 0; record < RecordsInUse(*ctx); ++record)
        res.horizontal.SetTimebaseIndex(record, kSearchTimebase);
    for (int ch = 0; ch < kInputChannels; ++ch)
        SaveAndNeutraliseChannel(*ctx, ch);
    for (int record = 0; record < RecordsInUse(*ctx); ++record)
        CentreRecord(*ctx, record);
    SetPageItem(*ctx, kTriggerPage, kTrigTypeItem, kEdgeType);
    SetPageItem(*ctx, kTriggerPage, kTrigSweepItem, kSweepAuto);
    // Read back from the trigger rather than assumed to be 0, since the store above depends on
    // Flag18.
    SetPageItem(*ctx, kTriggerPage, kTrigCouplingItem, res.trigger.GetCoupling());
    SetPageItem(*ctx, kAcquirePage, kAcqModeItem, acq_mode::kPeakDetect);
    SetPageItem(*ctx, kAcquirePage, kAcqDepthItem, kSearchDepthCode);
    res.tasks.DeactivateAll(kDeactivatedForAutoSetup);
    return 0;
}

// Shared end of both kinds of run: hands back acquire mode and depth, then sets either the result
// or the plain settings, and finally restarts acquisition on the active channel.
void AutoSetupFinish(AutoSetupContext* ctx, int mode)
{
    if (ctx == nullptr || ctx->Res == nullptr || ctx->RunInfo == nullptr)
        return;
    const AcquisitionServices& res = *ctx->Res;
    // A saved mode of 2 without the option sends the event and becomes 0, and 0 is then what
    // SetAcqMode gets. With the option set, 2 is put back.
    if (ctx->OptAcqSet == 0 && ctx->SavedAcqMode != 0) {
        SendPageEvent(res.tasks, kAcquirePage, kAcqSetItemEventKind, kAcqModeItem, 0);
        ctx->SavedAcqMode = 0;
    }
    res.state.SetAcqMode(ctx->SavedAcqMode);
    res.state.SetMemDepth(ctx->SavedDepth);
    if (mode == 1) {
        FallBackToPlainSettings(*ctx);
    } else {
        // Relies on the TbIdx values chosen during the run, which is why a run without a signal
        // takes the other branch with its fixed index.
        ApplyTimebase(*ctx);
        NotifyShownChannels(*ctx);
    }
    // Read only now because FallBackToPlainSettings or Complete may have changed the channels
    // before.
    const int16_t selected = res.state.GetActiveCh();
    res.vertical.StepChScale(selected, 0);
    res.bus.WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(selected));
    res.trigger.Apply();
    res.state.ClearSettledFlag();
    // The buffer may hold traces taken at the search's settings, so it is emptied before the
    // restart brings new ones.
    res.drawer.ClearWaveBuffer();
    res.bus.ResetAcquire();
    res.core.RequestAll();
    res.panel.FlushInput();
}

void AutoSetupRestoreCh(AutoSetupContext* ctx)
{
    constexpr uint16_t kKeepChannelSettings = 0x8;
    // The null tests come first, so the options are read only when there are services to read them
    // from.
    if (ctx == nullptr || ctx->Res == nullptr || (ctx->Res->state.GetAutoSetOptions() & kKeepChannelSettings) == 0)
        return;
    Ysystem& vertical = ctx->Res->vertical;
    // Volts/div and position are not given back; they remain as the run found them.
    for (int ch = 0; ch < kInputChannels; ++ch) {
        const auto slot = static_cast<size_t>(ch);
        vertical.SetChCoupling(ch, ctx->SavedCoupling[slot]);
        vertical.SetChBwLimit(ch, ctx->SavedBwLimit[slot]);
        vertical.SetChVernier(ch, ctx->SavedVernier[slot]);
        vertical.SetChInvert(ch, ctx->SavedInvert[slot]);
        std::printf("SaveChInvert[Ch] = %d\n", ctx->SavedInvert[slot]);
        SetChannelItems(*ctx, ch, ctx->SavedCoupling[slot], ctx->SavedBwLimit[slot], ctx->SavedVernier[slot],
                        ctx->SavedInvert[slot]);
    }
    // The records alone would leave the front end on the run's coupling and bandwidth.
    if (ctx->RunInfo != nullptr)
        ctx->Res->sequences.LoadFrontEndWord(ctx->RunInfo);
}
