// The auto set-up run: search, trigger, time base, vertical fine set and the close.

#include <algorithm>
#include <array>

#include "acquisition/auto_setup/auto_setup.h"
#include "acquisition/auto_setup/auto_setup_steps.h"
#include "acquisition/auto_setup/auto_setup_tables.h"
#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

using namespace auto_setup;

namespace {

// Carries one auto set-up through from the first search to the closing prompt. AutoSetup runs the
// coarse search twice, first with both channels AC coupled and then with their saved coupling, and
// measures the frequencies in between. Time base, shown channels, fine vertical set and trigger
// levels follow in that order, as each uses what the one before left in the shared
// AutoSetupContext. A run ends in Complete, in GiveUpWithoutSignal, or with -1 when a wait for a
// frame yields nothing.
constexpr uint16_t kOptionAcqSet = 0x2;
constexpr uint16_t kOptionTrigSet = 0x4;
constexpr uint16_t kOptionActiveCh = 0x8;
constexpr uint16_t kSingleFrameSweep = 2;
constexpr uint16_t kContinuousSweep = 0;
constexpr int kTriggerApplyMs = 10;
constexpr int kAcCouplingCode = 1;
constexpr int kLastCouplingCode = 4;
constexpr int kTriggerLevelFromCentre = 125;
constexpr float kOneTraceWorkDiv = 4.0f;
constexpr int kBelowCentreCode = 136;
constexpr int kAboveCentreCode = 117;
constexpr int32_t kPromptCompleted = 59;
constexpr int32_t kPromptNoSignal = 16;
constexpr int kMeasuredGateCode = 3;

bool HasSignal(int noSignalBits, int ch) { return (noSignalBits & NoSignalBit(ch)) == 0; }

// Has to run before AutoSetupSave, which needs MultiScope to know how many records to set up and
// which moves the trigger source from channel to channel.
void NoteStartingPoint(AutoSetupContext& ctx)
{
    const AcquisitionServices& res = *ctx.Res;
    ctx.Flag16 = 0;
    ctx.Flag18 = 0;
    ctx.MultiScope = res.state.GetMultiScope() != 0 ? 1 : 0;
    ctx.Split = res.state.GetSplitScreen();
    ctx.TrigCh = ChannelTriggerSource(ctx);
    const uint16_t options = res.state.GetAutoSetOptions();
    ctx.OptActiveCh = (options & kOptionActiveCh) != 0 ? 1 : 0;
    ctx.OptTrigSet = (options & kOptionTrigSet) != 0 ? 1 : 0;
    // When this is 0, AutoSetupFinish replaces a nonzero saved acquire mode by 0.
    ctx.OptAcqSet = (options & kOptionAcqSet) != 0 ? 1 : 0;
}

void StartSearching(AutoSetupContext& ctx)
{
    const AcquisitionServices& res = *ctx.Res;
    ctx.ShownCount = kInputChannels;
    res.trigger.SetSweep(kSweepAuto);
    // Written after SetSweep, so this value is the one the search runs with; SetTriggerLevels or
    // GiveUpWithoutSignal later writes the continuous sweep.
    res.bus.WriteReg(fpga_reg::kSweep, kSingleFrameSweep);
    for (int ch = 0; ch < kInputChannels; ++ch)
        res.vertical.SetChOnOff(ch, 1);
    res.horizontal.StepTimebase(0, 0);
}

void TriggerOnSearchedChannel(AutoSetupContext& ctx, int16_t notedSource)
{
    const AcquisitionServices& res = *ctx.Res;
    // The search may have moved TrigCh to the other channel; with the trigger option set, the
    // source noted before the search wins.
    if (ctx.OptTrigSet == 1)
        ctx.TrigCh = notedSource;
    const auto slot = static_cast<size_t>(ctx.TrigCh);
    // Halfway between the extreme codes of the search just done, taken from the centre code: 180
    // and 100 give 140 - kCentrePosition.
    res.trigger.SetLevel(ctx.TrigCh, 1, (ctx.PeakA[slot] + ctx.PeakB[slot]) / 2 - kCentrePosition);
    res.trigger.SetSource(ctx.TrigCh);
    res.trigger.Apply();
    res.clock.SleepFor(kTriggerApplyMs);
    if (ctx.OptTrigSet != 1)
        return;
    int coupling = res.trigger.GetCoupling();
    // Codes past the last known one fall back to 0, so 5 is stored, applied and shown as 0.
    if (coupling > kLastCouplingCode)
        coupling = 0;
    Store(std::span<uint8_t>(ctx.RunInfo->bytes), state_field::kTrigCoupling, static_cast<int16_t>(coupling));
    res.trigger.ApplyCoupling();
    // One bit per channel, four bits apart: 0x1 for CH1, 0x10 for CH2.
    if (coupling == kAcCouplingCode)
        res.bus.WriteReg(fpga_reg::kCoupling, static_cast<uint16_t>(1u << (4 * ctx.TrigCh)));
    SetPageItem(ctx, kTriggerPage, kTrigCouplingItem, coupling);
}

void MeasureFrequencies(AutoSetupContext& ctx)
{
    std::array<double, kCounterChannels> freq{};
    std::array<uint16_t, kCounterChannels> status{};
    // An entry the measurement does not fill in must read as unmeasured; left at 0 it would count
    // as a valid frequency.
    status.fill(kCounterNotReady);
    FpgaSequences& sequences = ctx.Res->sequences;
    // Under MultiScope each channel has its own time base and needs its own frequency; otherwise
    // only the trigger channel's is used later.
    if (ctx.MultiScope != 0)
        sequences.MeasureChannelsAlt(1, 0, freq, status);
    else
        sequences.MeasureChannels(0, ctx.TrigCh, freq, status);
    for (size_t ch = 0; ch < kInputChannels; ++ch) {
        ctx.Freq[ch] = freq[ch];
        ctx.FreqStatus[ch] = status[ch];
    }
}

bool Measured(const AutoSetupContext& ctx, int ch) { return ctx.FreqStatus[static_cast<size_t>(ch)] == 0; }
// An unmeasured channel counts as 0.0 whatever its Freq slot holds, so under MultiScope one such
// channel makes the smaller frequency 0.0.
double FrequencyOf(const AutoSetupContext& ctx, int ch)
{
    return Measured(ctx, ch) ? ctx.Freq[static_cast<size_t>(ch)] : 0.0;
}

// Only the channels with a signal stay shown; the trigger moves to one of them.
void KeepChannelsWithSignal(AutoSetupContext& ctx, int noSignalBits)
{
    ctx.ShownCount = 0;
    for (int ch = 0; ch < kInputChannels; ++ch)
        if (HasSignal(noSignalBits, ch))
            ++ctx.ShownCount;
    const int other = 1 - ctx.TrigCh;
    if (!HasSignal(noSignalBits, ctx.TrigCh) && HasSignal(noSignalBits, other))
        ctx.TrigCh = static_cast<int16_t>(other);
}

void ChooseTimeBaseAndLayout(AutoSetupContext& ctx)
{
    const AcquisitionServices& res = *ctx.Res;
    if (ctx.MultiScope != 0) {
        // The slower signal sets the pause for both channels: 1 kHz and 50 Hz give the pause for
        // 50 Hz.
        ctx.SettleUs = SettleUsFor(std::min(FrequencyOf(ctx, 0), FrequencyOf(ctx, 1)));
        for (int record = 0; record < kInputChannels; ++record)
            ctx.TbIdx[static_cast<size_t>(record)] = TimebaseIndexFor(FrequencyOf(ctx, record), Measured(ctx, record));
    } else {
        ctx.SettleUs = SettleUsFor(FrequencyOf(ctx, ctx.TrigCh));
        // Only record 0 is in use here, so ApplyTimebase never reads TbIdx[1].
        ctx.TbIdx[0] = TimebaseIndexFor(FrequencyOf(ctx, ctx.TrigCh), Measured(ctx, ctx.TrigCh));
    }
    // Ends the peak detect mode that AutoSetupSave set; the fine set already measures in the mode
    // saved at the start.
    res.state.SetAcqMode(static_cast<int16_t>(ctx.SavedAcqMode));
    ctx.TargetDiv = TraceLayoutFor(ctx.ShownCount, ctx.MultiScope != 0, ctx.Split != 0).targetDiv;
}

// With a split screen under MultiScope a silent channel stays on as well.
bool BothKeptOn(const AutoSetupContext& ctx) { return ctx.MultiScope != 0 && ctx.Split != 0; }

void ShowChannels(AutoSetupContext& ctx, int noSignalBits)
{
    const AcquisitionServices& res = *ctx.Res;
    for (int ch = 0; ch < kInputChannels; ++ch)
        res.vertical.SetChOnOff(ch, HasSignal(noSignalBits, ch) || BothKeptOn(ctx) ? 1 : 0);
    // Needs TbIdx and SettleUs from ChooseTimeBaseAndLayout. The pause comes last, so that the
    // next restart sees the new time base and front end.
    ApplyTimebase(ctx);
    res.sequences.LoadFrontEndWord(ctx.RunInfo);
    Settle(ctx);
}

// Sets the channel's scale and position from one measurement; true while a clipped signal
// needs another one at the next coarser scale.
bool FineSetChannel(AutoSetupContext& ctx, int ch, int high, int low)
{
    const auto slot = static_cast<size_t>(ch);
    if (high < kScreenBottomCode || high > kScreenTopCode || low < kScreenBottomCode || low > kScreenTopCode) {
        ctx.ScaleIdx[slot] = static_cast<int16_t>(std::min<int>(ctx.ScaleIdx[slot] + 1, kMaxChannelIndex));
        ApplyScale(ctx, ch);
        // False at the coarsest index even if the signal may still clip. As the index rises on
        // each clipped pass, this bounds the loop in FineSetVertical.
        return ctx.ScaleIdx[slot] < kMaxChannelIndex;
    }
    int span = 0;
    // The signal lies on one side of the centre, give or take a few codes, so only the reach from
    // the centre to its far end counts. With 200 and 130 the span is 200 - kCentrePosition; with
    // 130 and 60 it is kCentrePosition - 60.
    if (high <= kBelowCentreCode || low > kAboveCentreCode) {
        span = high <= kBelowCentreCode ? kCentrePosition - low : high - kCentrePosition;
        // A one-sided signal has only half of the trace's height to fill, hence half the target,
        // or 4 divisions for a single trace.
        ctx.WorkDiv = ctx.ShownCount == 1 ? kOneTraceWorkDiv : ctx.TargetDiv / 2.0f;
    } else {
        // A signal on both sides counts in full, plus the shift of its middle: 200 and 60 give 140
        // plus the offset term.
        span = (high - low) + OffsetTerm(ctx, ch, high, low);
        ctx.WorkDiv = ctx.TargetDiv;
    }
    // SpanVolts converts at the index the codes were measured with, so it has to come before
    // ScaleIdx changes. A span of 2 V over 4 divisions then asks for 0.5 V/div.
    ctx.SpanV[slot] = SpanVolts(ctx, ch, span);
    ctx.ScaleIdx[slot] = ScaleIndexFor(ctx.SpanV[slot] / ctx.WorkDiv);
    const TraceLayout layout = TraceLayoutFor(ctx.ShownCount, ctx.MultiScope != 0, ctx.Split != 0);
    ctx.Res->vertical.SetChPos(ch, layout.positions[slot]);
    ApplyScale(ctx, ch);
    return false;
}

// Repeats the measurement until no channel in `pending` asks for another; a channel without a
// signal is never entered and keeps the index the search left. False means that no peaks came.
bool FineSetVertical(AutoSetupContext& ctx, int noSignalBits)
{
    int pending = 0;
    for (int ch = 0; ch < kInputChannels; ++ch)
        if (HasSignal(noSignalBits, ch))
            pending |= 1 << ch;
    while (pending != 0) {
        // The extreme codes count from the last restart, so without this they would still hold
        // values from the previous scale.
        ctx.Res->bus.ResetAcquire();
        const std::optional<Peaks> peaks = WaitForPeaks(ctx);
        if (!peaks)
            return false;
        for (int ch = 0; ch < kInputChannels; ++ch) {
            const auto slot = static_cast<size_t>(ch);
            if (InMask(pending, ch) && !FineSetChannel(ctx, ch, peaks->high[slot], peaks->low[slot]))
                pending &= ~(1 << ch);
        }
        if (pending != 0)
            Settle(ctx);
    }
    return true;
}

bool SetTriggerLevels(AutoSetupContext& ctx)
{
    const AcquisitionServices& res = *ctx.Res;
    const std::optional<Peaks> peaks = WaitForPeaks(ctx);
    if (!peaks)
        return false;
    res.state.ClearSettledFlag();
    const uint16_t shown = res.state.GetSourceOnMask();
    for (int ch = 0; ch < kInputChannels; ++ch) {
        const auto slot = static_cast<size_t>(ch);
        // For codes 200 and 100 the level is 150 - 125 = 25.
        if (InMask(shown, ch))
            res.trigger.SetLevel(ch, 1, (peaks->high[slot] + peaks->low[slot]) / 2 - kTriggerLevelFromCentre);
    }
    res.trigger.SetSource(ctx.TrigCh);
    SetPageItem(ctx, kTriggerPage, kTrigSourceItem, ctx.TrigCh);
    res.trigger.Apply();
    res.bus.WriteReg(fpga_reg::kSweep, kContinuousSweep);
    res.bus.ResetAcquire();
    return true;
}

int Complete(AutoSetupContext& ctx)
{
    const AcquisitionServices& res = *ctx.Res;
    // A user already on the trigger page stays there; otherwise the trigger channel's page opens.
    if (res.tasks.GetCurTaskId() != kTriggerPage) {
        res.prompts.Show(kPromptCompleted);
        res.tasks.ShowTask(kChannelPage[static_cast<size_t>(ctx.TrigCh)], -1);
    }
    // Comes before AutoSetupFinish, which reads the active channel back and programs its scale and
    // the acquisition select register from it.
    res.state.SetActiveCh(ctx.TrigCh);
    res.vertical.SetChOnOff(ctx.TrigCh, 1);
    res.vertical.StepChScale(ctx.TrigCh, 0);
    res.core.ClearNewFrame();
    res.state.ClearSettledFlag();
    AutoSetupFinish(&ctx, 0);
    for (int ch = 0; ch < kInputChannels; ++ch)
        res.vertical.LatchChAcqSettings(ch);
    return res.prompts.Show(kPromptCompleted);
}

int GiveUpWithoutSignal(AutoSetupContext& ctx)
{
    const AcquisitionServices& res = *ctx.Res;
    res.trigger.SetSweep(kSweepAuto);
    res.bus.WriteReg(fpga_reg::kSweep, kContinuousSweep);
    AutoSetupFinish(&ctx, 1);
    res.prompts.Show(kPromptNoSignal);
    // The run has moved the trigger source since the start, and AutoSetupFinish applies the
    // trigger without putting the source back.
    res.trigger.SetSource(ctx.SavedTrigSrc);
    res.trigger.Apply();
    res.sequences.SetChannelField(ctx.SavedTrigSrc, kCounterFieldGateCode, kMeasuredGateCode);
    return -1;
}

}  // namespace

int AutoSetup(AutoSetupContext* ctx)
{
    if (ctx == nullptr || ctx->Res == nullptr || ctx->RunInfo == nullptr)
        return -1;
    NoteStartingPoint(*ctx);
    // Kept apart because the first search may change TrigCh.
    const int16_t notedSource = ctx->TrigCh;
    AutoSetupSave(ctx);
    StartSearching(*ctx);
    // Only a time-out stops the run here. A search that went round in circles also has the result
    // -1, but the run goes on with the index it reached.
    if (RunScaleSearch(*ctx, kBothChannels).timedOut)
        return -1;
    TriggerOnSearchedChannel(*ctx, notedSource);
    MeasureFrequencies(*ctx);
    // The save put both channels in AC coupling. With their own coupling back, the second search
    // also takes a DC offset into account.
    if (ctx->Flag18 == 0)
        for (int ch = 0; ch < kInputChannels; ++ch)
            ctx->Res->vertical.SetChCoupling(ch, ctx->SavedCoupling[static_cast<size_t>(ch)]);
    ctx->Res->sequences.LoadFrontEndWord(ctx->RunInfo);
    // The first search took one off for each silent channel; the second has to start from the full
    // count again.
    ctx->ShownCount = kInputChannels;
    const SearchOutcome search = RunScaleSearch(*ctx, kBothChannels);
    if (search.timedOut)
        return -1;
    const int noSignalBits = search.noSignalBits;
    if (noSignalBits == (NoSignalBit(0) | NoSignalBit(1)))
        return GiveUpWithoutSignal(*ctx);
    if (ctx->OptActiveCh == 1)
        KeepChannelsWithSignal(*ctx, noSignalBits);
    ChooseTimeBaseAndLayout(*ctx);
    ShowChannels(*ctx, noSignalBits);
    if (!FineSetVertical(*ctx, noSignalBits) || !SetTriggerLevels(*ctx))
        return -1;
    return Complete(*ctx);
}
