// The Measure page's periodic run: the alarm's beeper and output, the DVM step and the
// measurement runs with their statistics.

#include <algorithm>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/run_codes.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_dvm.h"
#include "measure/engine/measure_runs.h"
#include "measure/engine/measure_two_source.h"
#include "measure/page/measure_page.h"
#include "platform/fpga_registers.h"

namespace {

namespace mi = measure_item;
namespace feature = measure_feature;

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr int64_t kBeeperMs = 100;
constexpr int64_t kStepMs = 500;
constexpr int16_t kAlarmOutputSelection = 2;

bool Stopped(int16_t status) { return status == run_status::kReady || status == run_status::kStop; }

}  // namespace

std::array<DvmChannelScale, 2> TaskForMeasure::DvmScales() const
{
    // One run status decides for both channels. When stopped, position, scale and scale index all
    // come from the acquisition getters, so the three belong together and do not mix with the live
    // settings.
    const bool stopped = Stopped(services_.state.GetRunStatus(0));
    std::array<DvmChannelScale, 2> scales{};
    for (int ch = 0; ch < 2; ++ch) {
        const Ysystem& v = services_.vertical;
        scales[static_cast<size_t>(ch)] =
            stopped ? DvmChannelScale{static_cast<int16_t>(v.GetChAcqPos(ch)), v.GetChAcqRealScale(ch),
                                      static_cast<int16_t>(v.GetChAcqScaleIndex(ch))}
                    : DvmChannelScale{static_cast<int16_t>(v.GetChPos(ch)), v.GetChRealScale(ch),
                                      static_cast<int16_t>(v.GetChScaleIndex(ch))};
    }
    return scales;
}

// Steps the DVM and tests its reading against the limits. alarm_ is cleared on each step and set
// again only when the condition holds and the beeper is silent, so it lasts until the next step,
// not just for the beep.
void TaskForMeasure::RunAlarm(int64_t now)
{
    if (IsDvmOn()) {
        if (IsShown(dvmSource_))
            RunDvm(parts_.engine, true, DvmScales(), [this](uint16_t reg) { return services_.bus.ReadReg(reg); });
        else
            ResetDvm(parts_.engine);
    }
    alarm_ = false;
    if (!IsDvmOn() || ItemValue(mi::kAlarmOnOff) != 1)
        return;
    ScaledValue reading;
    // An invalid reading skips only this limit test; the measurements go on.
    if (GetDvmValue(parts_.engine, dvmSource_, dvmMode_, &reading) != 0)
        return;
    // The reading comes with a prefix code; multiplying by its factor removes the prefix before
    // the limits are compared.
    const float value = static_cast<float>(reading.value * DvmPrefixFactor(reading.code));
    bool holds = false;
    // The single limits are strict, the range includes its ends, and the default is the opposite
    // of the range. With limits 1 and 3, a reading of 3 holds for case 2 but not for the default.
    switch (ItemValue(mi::kWhen)) {
    case 0:
        holds = value > lowerLimit_;
        break;
    case 1:
        holds = value < upperLimit_;
        break;
    case 2:
        holds = lowerLimit_ <= value && value <= upperLimit_;
        break;
    default:
        holds = value < lowerLimit_ || value > upperLimit_;
        break;
    }
    if (holds && !beeperOn_) {
        alarm_ = true;
        beeperOn_ = true;
        services_.bus.BeeperOn();
        beeperStartMs_ = now;
    }
}

// Writes 0 while the alarm is raised and 1 otherwise. outputState_ remembers the last state so
// that, apart from a change of selection, the register is written only when the state changes. On
// a multi scope the state is tracked but nothing is written.
void TaskForMeasure::DriveAlarmOutput()
{
    const bool multiScope = services_.state.IsMultiScope() != 0;
    const auto write = [&](uint16_t value) {
        if (!multiScope)
            services_.bus.WriteReg(fpga_reg::kAuxOut, value);
    };
    if (services_.state.GetOutputSelChanged() != 0) {
        services_.state.SetOutputSelChanged(0);
        write(alarm_ ? 0 : 1);
        outputState_ = alarm_;
    } else if (services_.state.GetOutputSel() == kAlarmOutputSelection) {
        if (outputState_ != alarm_) {
            write(alarm_ ? 0 : 1);
            outputState_ = alarm_;
        }
    } else if (outputState_) {
        // Another selection is active: the output is released once and the register then left
        // alone.
        write(1);
        outputState_ = false;
    }
}

StatFillContext TaskForMeasure::FillContext() const
{
    StatFillContext context;
    for (int slot = 0; slot < kUserSlots; ++slot) {
        if (!slots_.Used(slot))
            continue;
        context.slots[static_cast<size_t>(slot)] = {static_cast<int16_t>(slots_.items[static_cast<size_t>(slot)]),
                                                    static_cast<ChannelIndex>(slots_.Master(slot)),
                                                    static_cast<ChannelIndex>(slots_.Slave(slot))};
    }
    context.pageMaster = MasterChannel();
    context.pageSlave = SlaveChannel();
    context.pageMeasuresPair = HasFeature(feature::kAllPara) || HasFeature(feature::kIndicator);
    for (int ch = 0; ch < kEngineChannels; ++ch)
        context.shown[static_cast<size_t>(ch)] = IsShown(ch);
    return context;
}

// One pass of the periodic work: the alarm first, then a wait for a fresh frame or for the 500 ms
// pace, then measurement and statistics. The early returns skip only the measuring part, so beeper
// and output are served on each call.
void TaskForMeasure::DataProcess()
{
    SysRunState& state = services_.state;
    MeasureEngine& engine = parts_.engine;
    const int64_t now = services_.clock.NowMs();

    if ((state.GetFuncActive() & measure_function::kPassFailBoth) == measure_function::kPassFailBoth &&
        ItemValue(mi::kAlarmOnOff) == 1) {
        SetItem(mi::kAlarmOnOff, 0);
        OnAlarmOnOff(kApplyKey);
        services_.bus.BeeperOff();
    }
    // Must come before RunAlarm, which raises no alarm while beeperOn_ is set. A beep begun at
    // 1000 ms ends on the first call from 1100 ms, so the step at 1500 ms can raise the alarm
    // again if the condition still holds.
    if (beeperOn_ && now - beeperStartMs_ >= kBeeperMs) {
        services_.bus.BeeperOff();
        beeperOn_ = false;
    }
    if (now - dvmStepMs_ >= kStepMs) {
        dvmStepMs_ = now;
        RunAlarm(now);
    }
    DriveAlarmOutput();

    const ChannelIndex master = MasterChannel();
    if (IsInputChannel(master)) {
        const int acq = static_cast<int>(Slot(master));
        // Both ends at kScreenPixels lie past the last column, so the master's trace has nothing
        // on screen and its items are made invalid.
        if (services_.horizontal.GetStartPx(acq) == kScreenPixels && services_.horizontal.GetEndPx(acq) == kScreenPixels)
            for (int id = 0; id < item::kCount; ++id)
                InvalidateMeasureItem(engine, master, id);
    }

    const int16_t status = state.GetRunStatus(0);
    const StatFillContext context = FillContext();
    uint32_t allChannels = 0;
    uint32_t fetch = 0;
    // Collects shown channels as bits, so a channel named twice counts once. Only the two inputs
    // go into fetch: CH1 with MATH gives allChannels 9 and fetch 1.
    const auto addSource = [&](int channel) {
        if (channel >= 4 || !IsShown(channel))
            return;
        allChannels |= 1u << channel;
        if (channel < 2)
            fetch |= 1u << channel;
    };
    // While the frame is awaited, each call resets the channels and repeats the fetch request.
    // Once it is ready, both flags are cleared and the measurement runs at once, without the 500
    // ms wait.
    if ((status == run_status::kStop || state.GetWaveType() != wave_type::kSlow) && state.GetAwaitFreshFrame() != 0) {
        engineRunMs_ = now;
        if (state.GetFreshFrameReady() == 0) {
            for (const ChannelIndex ch : {ChannelIndex::kCh1, ChannelIndex::kCh2, ChannelIndex::kSpare})
                ResetMeasureChannel(engine, ch);
            for (int slot = 0; slot < kUserSlots; ++slot)
                if (slots_.Used(slot))
                    addSource(slots_.Master(slot));
            RequestFetch(fetch);
            return;
        }
        state.SetAwaitFreshFrame(0);
        state.SetFreshFrameReady(0);
    } else if (now - engineRunMs_ < kStepMs) {
        return;
    }

    engineRunMs_ = now;
    int32_t rememberedCount = 0;
    for (int slot = 0; slot < kUserSlots; ++slot) {
        if (!slots_.Used(slot))
            continue;
        MeasureStatRecord record;
        CopyStatRecord(&record, engine, slot);
        if (record.state == kSlotValid)
            rememberedCount = record.count;
        addSource(slots_.Master(slot));
        if (IsTwoSourceItem(slots_.items[static_cast<size_t>(slot)]))
            addSource(slots_.Slave(slot));
    }
    if (context.pageMeasuresPair) {
        addSource(static_cast<int>(Slot(context.pageMaster)));
        addSource(static_cast<int>(Slot(context.pageSlave)));
    }
    RequestFetch(fetch);

    // Channels go first, since MeasureTwoSource below needs their edges and a valid Max and Min. A
    // channel not selected has its single-source items invalidated, so no old values stay.
    for (int ch = 0; ch < kEngineChannels; ++ch) {
        const auto channel = static_cast<ChannelIndex>(ch);
        if ((allChannels >> ch & 1u) != 0) {
            MeasureChannel(engine, channel);
        } else {
            for (const uint16_t id : SingleSourceItems)
                InvalidateMeasureItem(engine, channel, id);
        }
    }
    if (context.pageMeasuresPair) {
        const auto m = static_cast<int>(Slot(context.pageMaster));
        const auto s = static_cast<int>(Slot(context.pageSlave));
        if ((allChannels >> m & 1u) != 0 && (allChannels >> s & 1u) != 0) {
            MeasureTwoSource(engine, context.pageMaster, context.pageSlave);
        } else {
            for (const uint16_t id : TwoSourceItems)
                InvalidateMeasureItem(engine, context.pageMaster, id);
        }
    }
    if (slots_.mask != 0) {
        FillStatistics(engine, context);
        // A stopped record is measured again on each run; once a count is remembered, it is not
        // accumulated further, so the same data does not swell the statistics.
        if (HasFeature(feature::kStatistics) && !(Stopped(status) && rememberedCount > 0))
            AccumulateStatistics(engine, context);
    }
}
