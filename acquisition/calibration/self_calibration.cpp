// The self-calibration sequence: set up, then from the largest volts/div step down, an input
// check and the three offset searches per step, then the save or the way back.

#include "acquisition/calibration/self_calibration.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>

#include "acquisition/calibration/self_calibration_constants.h"
#include "acquisition/calibration/self_calibration_hardware.h"
#include "acquisition/calibration/self_calibration_search.h"
#include "acquisition/calibration/self_calibration_steps.h"
#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/panel/front_panel.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/cali_data.h"
#include "framework/draw/keo_draw.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "platform/cali_data_layout.h"
#include "platform/clock.h"

namespace {

using namespace self_cali;

// Either of these two bits in the active functions makes the run deactivate the math task first.
constexpr uint64_t kMathFunctions = 0x30;
constexpr int32_t kMathDeactivateReason = 0;
constexpr int64_t kRangeSettleMs = 50;
constexpr int kProgressPerStep = 3;
// The success path applies this index (50mV in the log's names) before the save; the restore at
// the end of the run then moves both channels on to index 12.
constexpr int kSuccessIndex = 8;
constexpr size_t kKeyFrameBytes = 50;

enum class Outcome { kSuccess, kCancelled, kFailed };

// A step's result travels up unchanged to Finish. The prompt number is read only for kFailed, so
// the other outcomes leave it 0.
struct StepResult {
    Outcome outcome = Outcome::kSuccess;
    int32_t failurePrompt = 0;
};

StepResult Failed(int32_t prompt) { return {Outcome::kFailed, prompt}; }
StepResult Cancelled() { return {Outcome::kCancelled, 0}; }

// Both channels' calibration rows of one step as they were before its searches.
class RowSnapshot {
public:
    // Copies the rows at construction, so it has to be built before the first search steps a DAC
    // base. It keeps a reference to the calibration data, which must outlive it.
    RowSnapshot(CaliData& cali, int index) : cali_(cali), index_(index)
    {
        for (size_t ch = 0; ch < kCaliChannels; ++ch)
            std::ranges::copy(Row(ch), rows_[ch].begin());
    }
    void Restore()
    {
        for (size_t ch = 0; ch < kCaliChannels; ++ch)
            std::ranges::copy(rows_[ch], Row(ch).begin());
    }

private:
    std::span<uint8_t> Row(size_t ch)
    {
        return cali_.Bytes().subspan(CaliRowOffset(ch, static_cast<size_t>(index_)), kCaliRowBytes);
    }

    CaliData& cali_;
    int index_;
    std::array<std::array<uint8_t, kCaliRowBytes>, kCaliChannels> rows_{};
};

// Signals on the inputs at step k: bit 0 CH1, bit 1 CH2. Cancelled on F2.
StepResult CheckInputs(const AcquisitionServices& services, SelfCaliHardware& hardware, int index,
                       uint32_t& signalMask)
{
    const int64_t start = services.clock.NowMs();
    for (;;) {
        if (hardware.F2Pressed())
            return Cancelled();
        std::array<int32_t, 2> low{};
        std::array<int32_t, 2> high{};
        services.core.AcquireMinMax(low, high);
        // Taken after the acquisition, so the time spent waiting for the frame counts towards the
        // limit.
        const int64_t elapsed = services.clock.NowMs() - start;
        signalMask = 0;
        for (int ch = 0; ch < 2; ++ch) {
            const int32_t delta = high[static_cast<size_t>(ch)] - low[static_cast<size_t>(ch)];
            std::printf("Ch%d\tMax = %d  Min = %d\tDelta = %d   Sec = %d \n", ch + 1, high[static_cast<size_t>(ch)],
                        low[static_cast<size_t>(ch)], delta, static_cast<int>(elapsed / 1000));
            // Below index 8 the mask stays 0 and the check passes after one measurement. From
            // index 8 up a swing of 50 codes counts: low 90 and high 145 give 55 and set the
            // channel's bit, while 90 and 130 give 40 and do not.
            if (index >= kFirstCheckedIndex && delta >= kSignalSwing)
                signalMask |= 1u << ch;
        }
        // Clear inputs pass at once. A signal fails the check only if it is still there after 11
        // s, so there is time to pull the probes; the mask is rebuilt on each pass and reflects
        // the last frame alone.
        if (signalMask == 0 || elapsed >= kInputCheckMs)
            return {};
    }
}

StepResult CheckInputsAtCheckTimebase(const AcquisitionServices& services, SelfCaliHardware& hardware, int index)
{
    Xsystem& horizontal = services.horizontal;
    const int savedTimebase = horizontal.GetTimebaseIndex(0);
    horizontal.SetTimebaseIndex(0, kCheckTimebaseIndex);
    horizontal.StepTimebase(0, 0);
    uint32_t signalMask = 0;
    const StepResult checked = CheckInputs(services, hardware, index, signalMask);
    // The saved time base goes back before the outcome is looked at, so a cancelled check leaves
    // it restored too. The acquisition reset then starts the offset searches on frames of the
    // restored time base.
    horizontal.SetTimebaseIndex(0, savedTimebase);
    horizontal.StepTimebase(0, 0);
    services.bus.ResetAcquire();
    if (checked.outcome != Outcome::kSuccess)
        return checked;
    std::printf("InputSignalStatus = 0x%x\n", signalMask);
    return signalMask == 0 ? StepResult{} : Failed(kPromptSignalPresent);
}

// Searches both channels (mask 3) for one level and stores a pair of words per channel: the DAC
// code found at word, the target at word + 1. Calls with word 0, 2 and 4 fill the six words as
// mid, up and down pairs; nothing is stored when the search is cancelled or fails.
StepResult SearchLevel(SelfCaliHardware& hardware, int index, int target, std::array<uint16_t, 6>& ch1,
                       std::array<uint16_t, 6>& ch2, size_t word)
{
    std::array<int, 2> codes{};
    const int searched = DacAdjustLoop(hardware, 3, index, target, codes);
    // This is the search's integer result -2 from self_cali, not Outcome::kCancelled; any other
    // nonzero result becomes the general failure prompt.
    if (searched == kCancelled)
        return Cancelled();
    if (searched != 0)
        return Failed(kPromptFailed);
    ch1[word] = static_cast<uint16_t>(codes[0]);
    ch2[word] = static_cast<uint16_t>(codes[1]);
    ch1[word + 1] = ch2[word + 1] = static_cast<uint16_t>(target);
    return {};
}

// The three levels of step k into both channels' rows; the rows as they were on F2.
StepResult CalibrateOffsets(const AcquisitionServices& services, SelfCaliHardware& hardware, int index)
{
    // The searches step the DAC base in the calibration rows themselves, so the old bytes must be
    // held before the first one.
    RowSnapshot before(services.caliData, index);
    std::array<uint16_t, 6> ch1{};
    std::array<uint16_t, 6> ch2{};
    StepResult result = SearchLevel(hardware, index, CaliMidTarget, ch1, ch2, 0);
    if (result.outcome == Outcome::kSuccess)
        result = SearchLevel(hardware, index, kUpTarget, ch1, ch2, 2);
    if (result.outcome == Outcome::kSuccess) {
        // Index 16 comes up once per run, so the EXT trigger is calibrated once, after the up
        // level has been found and before the down search moves the channels.
        if (index == kFirstIndex)
            TrigCali(services, kExtTriggerCaliIndex, kFirstIndex, 0);
        result = SearchLevel(hardware, index, kDownTarget, ch1, ch2, 4);
    }
    if (result.outcome == Outcome::kCancelled) {
        // The rows go back before the zero moves, so each channel's position is handled with the
        // restored values. A failed step is not undone here, because Finish reloads the whole
        // calibration data.
        before.Restore();
        for (int ch = 0; ch < 2; ++ch)
            services.vertical.MoveChPos(ch, 0);
    }
    if (result.outcome != Outcome::kSuccess)
        return result;
    // The words are handed over only when all three levels were found, so a row never gets a mix
    // of new and missing levels from this call.
    services.vertical.SetCaliOffsetWords(0, index, ch1.data());
    services.vertical.SetCaliOffsetWords(1, index, ch2.data());
    return {};
}

StepResult CalibrateStep(const AcquisitionServices& services, const SelfCaliUtility& utility,
                         SelfCaliHardware& hardware, int index)
{
    std::printf("YSensitivity : %s \n", kVoltsDivNames[static_cast<size_t>(index)]);
    if (hardware.F2Pressed())
        return Cancelled();
    ApplyBothChannelsIndex(services, index);
    // The front-end word is loaded after the index is applied, then the range gets 50 ms to
    // settle. Only then is acquisition reset, so the input check does not measure a frame begun on
    // the previous range.
    services.sequences.LoadFrontEndWord(&services.runInfo);
    services.clock.SleepFor(kRangeSettleMs);
    services.bus.ResetAcquire();
    if (const StepResult checked = CheckInputsAtCheckTimebase(services, hardware, index);
        checked.outcome != Outcome::kSuccess)
        return checked;
    if (const StepResult calibrated = CalibrateOffsets(services, hardware, index);
        calibrated.outcome != Outcome::kSuccess)
        return calibrated;
    services.state.RequestRedraw();
    // Redrawing the screen comes before the pop-up, which would otherwise be covered, and the
    // progress bar is drawn last because it lies inside the pop-up.
    services.drawer.DrawScreen();
    DrawSelfCaliPopup(services, utility);
    AdvanceSelfCaliProgress(services, kProgressPerStep);
    return {};
}

// Any panel frame or any event in the key ring (taken out of it).
bool KeyArrived(FrontPanel& panel)
{
    std::array<uint8_t, kKeyFrameBytes> frame{};
    uint16_t step = 0;
    // A panel frame ends the look at once; a ring event is popped so the key that dismisses the
    // failure is not handled again as a normal key press.
    if (panel.ReadKeyFrame(frame, step) > 0)
        return true;
    if (!panel.HasKeyEvent())
        return false;
    panel.PopKeyEvent();
    return true;
}

// The failure stays on screen until a key comes from anywhere, or 10 s passed: a run started
// remotely may have nobody at the panel.
void ShowFailureUntilKey(const AcquisitionServices& services, int32_t prompt)
{
    // The time is counted in 50 ms sleeps, so the limit is 200 polls plus whatever the calls take.
    // The prompt is shown at 0, 1000 and so on up to 9000, ten times if no key comes.
    for (int64_t waited = 0; waited < kFailureWaitMs; waited += kFailureKeyPollMs) {
        if (waited % kFailurePromptMs == 0)
            services.prompts.Show(prompt);
        if (KeyArrived(services.panel))
            return;
        services.clock.SleepFor(kFailureKeyPollMs);
    }
}

void Finish(const AcquisitionServices& services, const StepResult& result)
{
    switch (result.outcome) {
    case Outcome::kSuccess:
        // Factory mode runs 11 steps of 3, which is 33 of the bar's 40, so success fills the bar
        // outright instead of adding to it.
        FillSelfCaliProgress(services);
        ApplyBothChannelsIndex(services, kSuccessIndex);
        services.state.SaveCaliData(true);
        services.prompts.Clear();
        services.prompts.Show(kPromptSuccess);
        break;
    case Outcome::kCancelled:
        // Cancelling neither saves nor reloads; a step cancelled during its searches has already
        // put its own rows back.
        services.prompts.Show(kPromptCancelled);
        break;
    case Outcome::kFailed:
        ShowFailureUntilKey(services, result.failurePrompt);
        // The data is reloaded after the wait, which drops the DAC bases that the failed search
        // stepped.
        services.state.ReloadCaliData();
        break;
    }
}

}  // namespace

void SelfCali_Sure(const AcquisitionServices& services, const SelfCaliUtility& utility, int32_t, int32_t)
{
    if ((services.state.GetFuncActive() & kMathFunctions) != 0)
        services.tasks.DeactivateTask(task_id::kMath, kMathDeactivateReason);
    std::puts("SelfCali_Sure ..........");
    services.state.SetFuncActive(kSelfCaliRunning);

    // Both channels must be on before any scale is applied, and the memory depth returned by
    // SetUpSelfCali must be kept until the restore at the end.
    SwitchOnBothChannels(services);
    DrawSelfCaliPopup(services, utility);
    ResetSelfCaliProgress(services);
    const int lowest = services.state.GetFactoryMode() == 1 ? kLowestIndexFactory : kLowestIndex;
    const int16_t memDepth = SetUpSelfCali(services);

    SelfCaliHardware hardware(services);
    StepResult result;
    // Runs from index 16 (20V) down to 3 (1mV), or to 6 (10mV) in factory mode. The first result
    // other than success stops the loop.
    for (int index = kFirstIndex; index >= lowest && result.outcome == Outcome::kSuccess; --index)
        result = CalibrateStep(services, utility, hardware, index);
    Finish(services, result);
    // Reached after every outcome, since this is where the running flag set above is cleared.
    RestoreAfterSelfCali(services, utility, memDepth);
}
