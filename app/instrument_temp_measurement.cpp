/*
 * Borrows the live instrument for the temperature measurement and afterwards puts the channel,
 * timebase and trigger-position settings back. SaveSettings must come first, since RestoreSettings
 * writes whatever the members hold. Between the two, a quiet or a reference setting is applied and
 * the core acquires extremes or means under it. Both settings end with an acquisition reset and a
 * wait, so readings start from settled inputs.
 */
#include "app/instrument_temp_measurement.h"

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "core/store/param_store.h"
#include "framework/menu/sys_tools.h"

namespace {

constexpr int kMeasureTimebaseIndex = 20;
constexpr int kQuietScaleIndex = 3;
constexpr int kReferenceScaleIndex = 16;
constexpr int kDcCoupling = 1;
constexpr int32_t kSettleMicroseconds = 500000;

}  // namespace

InstrumentTempMeasurement::InstrumentTempMeasurement(Ysystem& vertical, Xsystem& horizontal, DsoCore& core, FpgaBus& bus,
                                                     SysRunState& state, SysTools& tools, ParamStore& params)
    : vertical_(vertical), horizontal_(horizontal), core_(core), bus_(bus), state_(state), tools_(tools), params_(params)
{
}

void InstrumentTempMeasurement::SaveSettings()
{
    onMask_ = state_.GetSourceOnMask();
    trigPos_ = horizontal_.GetTrigPos(kRecord0);
    timebaseIndex_ = horizontal_.GetTimebaseIndex(kRecord0);
    for (int ch = 0; ch < 2; ++ch)
        channels_[static_cast<size_t>(ch)] = {vertical_.GetChScaleIndex(ch), vertical_.GetChPos(ch), vertical_.GetChCoupling(ch)};
    state_.SetRunStatus(0, run_status::kArmed);
    // The measurement's own settings stay out of the store until the user's are back.
    params_.HoldWrites(true);
}

void InstrumentTempMeasurement::SetBothChannels(int scaleIndex)
{
    for (int ch = 0; ch < 2; ++ch) {
        vertical_.SetChOnOff(ch, 1);
        vertical_.SetChPos(ch, kCentrePosition);
        vertical_.SetChScaleIndex(ch, scaleIndex);
    }
    horizontal_.SetTimebaseIndex(kRecord0, kMeasureTimebaseIndex);
    // A second loop, so that both channels and the timebase hold their new values before either
    // channel is reapplied.
    for (int ch = 0; ch < 2; ++ch)
        ReapplyChannel(ch);
}

void InstrumentTempMeasurement::ReapplyChannel(int ch)
{
    // Steps of 0 leave the chosen values alone; the calls are made to put the values just set into
    // effect.
    vertical_.AdjustChPos(ch, 0);
    vertical_.StepChScale(ch, 0);
}

// 500,000 microseconds, half a second.
void InstrumentTempMeasurement::SettleWait() { tools_.BusyWait(0, kSettleMicroseconds); }

void InstrumentTempMeasurement::ApplyQuietSetting()
{
    for (int ch = 0; ch < 2; ++ch)
        vertical_.SetChCoupling(ch, kDcCoupling);
    SetBothChannels(kQuietScaleIndex);
    horizontal_.StepTimebase(kRecord0, 0);
    bus_.ResetAcquire();
    SettleWait();
}

void InstrumentTempMeasurement::ApplyReferenceSetting()
{
    // Coupling is not set here, so DC coupling carries over from a quiet setting applied earlier.
    SetBothChannels(kReferenceScaleIndex);
    bus_.ResetAcquire();
    horizontal_.StepTimebase(kRecord0, 0);
    bus_.ResetAcquire();
    SettleWait();
}

bool InstrumentTempMeasurement::AcquireMinMax(ChannelCodes& min, ChannelCodes& max)
{
    // A negative result from the core becomes false, and the caller must check it before using
    // `min` and `max`.
    return core_.AcquireMinMax(min, max) >= 0;
}

void InstrumentTempMeasurement::AcquireMeans(ChannelCodes& means) { core_.AcquireChMeans(means); }

void InstrumentTempMeasurement::RestoreSettings()
{
    params_.HoldWrites(false);
    horizontal_.SetTrigPos(kRecord0, trigPos_);
    horizontal_.SetTimebaseIndex(kRecord0, timebaseIndex_);
    for (int ch = 0; ch < 2; ++ch) {
        const ChannelSettings& saved = channels_[static_cast<size_t>(ch)];
        // The measurement forced both channels on, so just those that were off need switching: a
        // mask of 0b01 keeps channel 0 on and turns channel 1 off.
        if ((onMask_ & (1u << ch)) == 0)
            vertical_.SetChOnOff(ch, 0);
        vertical_.SetChCoupling(ch, saved.coupling);
        vertical_.SetChPos(ch, saved.position);
        vertical_.SetChScaleIndex(ch, saved.scaleIndex);
        ReapplyChannel(ch);
    }
    // Comes after the saved trigger position and timebase are back, so the zero steps work on the
    // user's values.
    horizontal_.ApplyTrigDelay(kRecord0, 0);
    horizontal_.StepTimebase(kRecord0, 0);
}
