// The ADC gain and 50 mV offset calibration of one channel: a 300 mV square wave at 50 mV/div
// sets the chip's gain codes, then the offset base of the 50 mV row puts its top level in the
// window.

#include <array>
#include <cstdio>

#include "acquisition/calibration/adc_calibration.h"
#include "acquisition/calibration/adc_calibration_setup.h"
#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "acquisition/services/acquisition_control.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_table.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

using namespace adc_cali;

constexpr int kScaleIndex50mV = 8;
constexpr int kTimebaseIndex = 20;  // 0.5 ms/div
constexpr int kCalibrationPosition = 52;
constexpr int kDepthCode = 1;
constexpr uint16_t kSweepOneFrame = 2;
constexpr uint16_t kAcquirePassItem = 0;
constexpr uint64_t kAcquirePassValue = 2;
constexpr int16_t kBadInputPrompt = 52;
// Must be at least kRecordSamples, because MeasureLevels takes that many codes from the front of
// the buffer.
constexpr size_t kRequestBytes = 8192;

constexpr int kScanMode = 2;
// A finished scan also returns a negative number, so callers must tell -2 from the -1 of a refused
// call rather than test for below zero.
constexpr int kScanDone = -2;
constexpr int kStartCoarse = 7;
constexpr int kStartFine = 6;
constexpr int kMeasurementsPerCode = 8;

constexpr int64_t kPassSettleMs = 1000;
constexpr int64_t kGainSettleMs = 1000;
constexpr int64_t kCodeSettleMs = 20;
constexpr int64_t kOffsetStepSettleMs = 50;

// Step 2: the channel alone at 50 mV/div and 0.5 ms/div, triggering on itself.
void SetUpForGain(const AcquisitionServices& s, int ch)
{
    // The measured channel gets the full set-up with DC coupling, the other one only the same
    // scale and centre position.
    SetUpChannel(s, ch, kDcCoupling, kScaleIndex50mV, kCentrePosition);
    SetChannelScale(s, 1 - ch, kScaleIndex50mV, kCentrePosition);
    SetUpTimebase(s, kTimebaseIndex);
    SetAcquisition(s, acq_mode::kNormal, kDepthCode);
    s.sequences.LoadFrontEndWord(&s.runInfo);
    SetEdgeTrigger(s, ch);
    s.state.SetActiveCh(static_cast<int16_t>(ch));
    s.bus.WriteReg(fpga_reg::kSweep, kSweepOneFrame);
}

// Step 3: both channels at position 52, so a 300 mV square spans 52..202.
void PrepareCalibrationPass(const AcquisitionServices& s, int ch)
{
    // Both channels go off before either is switched on again with the calibration scale and
    // position.
    for (int one = 0; one < 2; ++one)
        s.vertical.SetChOnOff(one, 0);
    for (int one = 0; one < 2; ++one) {
        s.vertical.SetChOnOff(one, 1);
        s.vertical.SetChScaleIndex(one, kScaleIndex50mV);
        s.vertical.SetChPos(one, kCalibrationPosition);
    }
    s.state.SetActiveCh(static_cast<int16_t>(ch));
    HwCommand apply{};
    apply.id = hw_cmd::kTriggerApply;
    s.hwCmds.Execute(apply);
    SetPageItem(s, task_id::kAcquire, kAcquirePassItem, kAcquirePassValue);
    // The steps of 0 here and on the timebase below change no setting; they apply the values just
    // set.
    for (int one = 0; one < 2; ++one) {
        s.vertical.AdjustChPos(one, 0);
        s.vertical.StepChScale(one, 0);
    }
    s.horizontal.SetTrigPos(kRecord0, horizontal_field::kCentreSample);
    s.horizontal.SetCenterRefPos(kRecord0, horizontal_field::kCentreSample);
    s.horizontal.ApplyTrigDelay(kRecord0, 0);
    s.horizontal.StepTimebase(kRecord0, 0);
    s.trigger.SetLevel(ch, 0, 0);
    // The settings get a second to settle before the acquisition starts, so the first frame judged
    // is not taken during the change.
    s.clock.SleepFor(kPassSettleMs);
    s.bus.StartAcquire();
}

// One fresh frame of the channel; nothing when none came.
std::optional<FrameLevels> MeasureLevels(const AcquisitionServices& s, int ch)
{
    // The request only points at this local buffer, so it must be finished with it when Request
    // returns.
    std::array<uint8_t, kRequestBytes> frame{};
    SampleRequest request{};
    request.Flags = request_flag::kReadWaves;
    // The mask bit, buffer and length must all name the same channel; the other channel's fields
    // stay zero from the initialisation.
    request.Mask = static_cast<uint16_t>(1u << ch);
    (ch == 0 ? request.Buf1 : request.Buf2) = frame.data();
    (ch == 0 ? request.Len1 : request.Len2) = static_cast<uint32_t>(frame.size());
    if (s.core.Request(&request) < 0)
        return std::nullopt;
    // Only the record's own samples are counted. The rest of the 8192 bytes starts as zeros, which
    // would otherwise pull the smallest code, and with it the middle, down.
    return LevelsOfFrame(std::span<const uint8_t>(frame).first(kRecordSamples));
}

// The mean amplitude of eight fresh frames.
float MeanAmplitude(const AcquisitionServices& s, AcquisitionControl& control, int ch)
{
    float sum = 0.0f;
    for (int measurement = 0; measurement < kMeasurementsPerCode; ++measurement) {
        // Called for the fresh frame it requests; its levels are not used, since the amplitude
        // comes from the control.
        MeasureLevels(s, ch);
        sum += control.MeasureAmplitude(ch);
    }
    return sum / kMeasurementsPerCode;
}

}  // namespace

// Supplies ScanGainCodes with the hardware side of the search, then writes and stores the pair it
// returns. With 16 coarse codes and one to three rounds of 8 fine codes it measures 24 to 40
// pairs, which at eight frames each makes 192 to 320 frames.
int ScanAdcGain(const AcquisitionServices& s, AcquisitionControl& control, int ch, int mode, GainCodePair* out)
{
    if (mode != kScanMode || (ch != 0 && ch != 1))
        return -1;
    s.sequences.SetAdcGainCodes(ch, kStartCoarse, kStartFine);
    s.clock.SleepFor(kGainSettleMs);
    std::printf("Adj Coarse ch%d Start \n", ch);

    // The order matters: codes first, then a new acquisition, then the wait, so that the frames
    // averaged belong to the pair under test.
    const auto measure = [&](int coarse, int fine) {
        s.sequences.SetAdcGainCodes(ch, static_cast<uint16_t>(coarse), static_cast<uint16_t>(fine));
        s.bus.StartAcquire();
        s.clock.SleepFor(kCodeSettleMs);
        return MeanAmplitude(s, control, ch);
    };
    // Stops the acquisition and returns the chip to the starting codes 7 and 6, with a second of
    // settling on each side, before the fine scan begins.
    const auto betweenScans = [&] {
        s.bus.ResetAcquire();
        s.clock.SleepFor(kGainSettleMs);
        s.sequences.SetAdcGainCodes(ch, kStartCoarse, kStartFine);
        s.clock.SleepFor(kGainSettleMs);
    };
    const GainCodePair codes = ScanGainCodes(ch, measure, betweenScans);

    // The chip still holds the last pair measured, whose fine code is 7, so the chosen pair has to
    // be written again.
    s.sequences.SetAdcGainCodes(ch, static_cast<uint16_t>(codes.coarse), static_cast<uint16_t>(codes.fine));
    // Coarse comes first and fine second, the order in which the codes are handed on for storing.
    const std::array<uint16_t, 2> pair{static_cast<uint16_t>(codes.coarse), static_cast<uint16_t>(codes.fine)};
    s.vertical.SetChCoarseFineAll(ch, kScaleIndex50mV, pair.data());
    std::printf("\n\n @@@@@ Channel = %d CurrSample = %d\tCoarse = %d Fine = %d @@@@@@@ \n\n", ch, kScaleIndex50mV,
                codes.coarse, codes.fine);
    if (out)
        *out = codes;
    return kScanDone;
}

// Gain comes before offset because a change of gain also moves the top level that the offset loop
// puts in its window. The input is judged before either is changed, so a refused signal leaves the
// gain codes and offset base as they were.
int CaliGain50mV(const AcquisitionServices& s, AcquisitionControl& control, int ch)
{
    if (ch != 0 && ch != 1)
        return -1;
    SetUpForGain(s, ch);
    PrepareCalibrationPass(s, ch);

    const std::optional<FrameLevels> levels = MeasureLevels(s, ch);
    if (levels)
        std::printf(" Top = %d Low = %d \n", levels->top, levels->low);
    if (!levels || !InputAccepted(*levels)) {
        std::printf("Input Wave Error Or Channel Error ! ");
        s.prompts.Show(kBadInputPrompt);
        return -1;
    }

    // The result needs no check: the channel was validated above and the mode is the scanning one,
    // so the refusal cannot occur.
    ScanAdcGain(s, control, ch, kScanMode, nullptr);

    // A new acquisition is started for each measurement, so that the frame shows the base after
    // the latest step.
    const auto measure = [&] {
        s.bus.StartAcquire();
        return MeasureLevels(s, ch);
    };
    // The base is the code of position 127; re-applying the position puts the DAC back on
    // the code of position 52 that the window was measured at.
    const auto step = [&](int delta) {
        // A Top of 180 gives a delta of -1; the lower DAC code raises the trace towards the
        // window.
        s.vertical.StepCaliDacBase(ch, kScaleIndex50mV, delta);
        s.vertical.MoveChPos(ch, 0);
        s.clock.SleepFor(kOffsetStepSettleMs);
    };
    // When the loop gives up, the base keeps the steps made so far; they are not taken back here.
    return RunOffsetLoop(measure, step);
}
