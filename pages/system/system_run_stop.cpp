// The RUN/STOP key: a stopped acquisition starts with every setting re-applied; a running one
// stops on its last frame.

#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/page_event.h"
#include "pages/system/system_codes.h"
#include "pages/system/system_page.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

namespace key = system_key;

constexpr const char* kRoutineName = "RunStop";
constexpr int16_t kPatternTrigType = 11;
constexpr int16_t kWaveTypeNormal = 1;
constexpr int16_t kWaveTypeSlow = 3;
constexpr uint64_t kRecordReplayBits = 0x700;
constexpr int kDeepestDepthCode = 5;
constexpr int kStateReadyAttempts = 3;
// The deepest memory may still be writing when the state polls give up.
constexpr int64_t kDeepMemorySettleMs = 500;
constexpr uint32_t kAllLeds = 0xFF;
constexpr int16_t kSingleStopPrompt = 61;

// Trigger page: its single-sweep item back to 0. Utility page: beeper off, pass/fail run cleared.
constexpr uint16_t kTriggerSingleItemEvent = 2;
constexpr uint16_t kUtilityStopEvent = 6;

// Cuts the register to 16 bits, so that two of them can be joined into one 32-bit value without
// stray high bits.
uint16_t RegisterWord(FpgaBus& bus, uint16_t reg) { return static_cast<uint16_t>(bus.ReadReg(reg)); }

void SetBothRunStatuses(SysRunState& state, int16_t status)
{
    state.SetRunStatus(0, status);
    state.SetRunStatus(1, status);
}

// Channels, time bases and trigger as the user left them, then a fresh acquisition.
void StartAcquisition(const AcquisitionServices& s, TaskEvent& scratch, int32_t code, bool single)
{
    // A passing state while the settings are applied. The loop below moves record 0 on to kAuto,
    // and record 1 as well in multi-scope mode; otherwise record 1 stays armed.
    SetBothRunStatuses(s.state, run_status::kArmed);
    std::printf("RunStop = %d\n", run_status::kArmed);

    const bool multiScope = s.state.IsMultiScope() != 0;
    // Source and selection are read now because the steps below change them and they have to be
    // put back.
    const int trigSource = s.trigger.GetSource();
    const int16_t trigType = s.state.GetTrigType();
    const int16_t selected = s.state.GetActiveCh();
    const uint16_t onMask = s.state.GetSourceOnMask();

    for (int ch = 0; ch < 2; ++ch)
        s.vertical.SetChOnOff(ch, (onMask >> ch) & 1);
    // Switching a channel on also selects it.
    if (selected == 0 || selected == 1)
        s.vertical.SetChOnOff(selected, 1);
    // Needed when the selection was neither channel: the loop above would leave the last channel
    // it switched on selected.
    s.state.SetActiveCh(selected);
    s.vertical.StepChScaleRestart();

    for (int acq = 0; acq < (multiScope ? 2 : 1); ++acq) {
        s.state.SetRunStatus(acq, run_status::kAuto);
        s.horizontal.StepTimebase(acq, 0);
        if (multiScope) {
            // StepLevel takes no source of its own, so the source must be chosen first. This
            // leaves the trigger on source 1 after a multi-scope pass.
            s.trigger.SetSource(acq);
            s.trigger.StepLevel(0);
        }
    }
    if (s.state.GetZoomMode() != 0)
        s.horizontal.ApplyWindowTimebase(0, 0);
    if (trigType != kPatternTrigType) {
        // Brings back the source the loop may have moved, before Apply uses it.
        s.trigger.SetSource(trigSource);
        s.trigger.Apply();
    }
    // Comes after the settings above, so the new acquisition begins with them in place.
    s.bus.ResetAcquire();

    if (single) {
        s.drawer.ClearWaveBuffer();
        // The single-sweep item is reset for the RUN/STOP key alone; a start under another code
        // clears the wave buffer and leaves item and prompts as they are.
        if (code == key::kRunStop) {
            SendPageEvent(s.tasks, scratch, task_id::kTrigger, system_event::kRequest, kTriggerSingleItemEvent, 0);
            s.prompts.Clear();
            s.bus.ResetAcquire();
        }
    }
    // Both channels are emptied, switched on or not, so no frame from before the stop remains.
    for (int ch = 0; ch < 2; ++ch) {
        s.core.ClearChSamples(ch);
        s.core.ClearTrace(ch);
    }
    std::printf("%s, %d, ClearRealRunWaveCnt called\n", kRoutineName, __LINE__);
    if (s.state.GetTrigSweep() != kSweepNormal)
        s.core.ClearFrameCount();
    s.state.ClearSettledFlag();
}

// A slow sweep stops where the FPGA's roll write index stands.
void KeepRollPosition(const AcquisitionServices& s)
{
    const int16_t waveType = s.state.GetWaveType();
    std::printf("%s, %d,  WaveType = %d\n", kRoutineName, __LINE__, waveType);
    const bool roll = s.state.GetRollMode() != 0;
    if (!roll && waveType == kWaveTypeSlow) {
        // The CH1 register holds the low half and the CH2 register the high half: 0x0002 and
        // 0x0001 give 0x00010002, or 65538. The cast before the shift keeps the arithmetic
        // unsigned.
        const uint32_t rollIndex = RegisterWord(s.bus, fpga_reg::kRollHandedCh1) |
                                   static_cast<uint32_t>(RegisterWord(s.bus, fpga_reg::kRollHandedCh2)) << 16;
        s.core.LatchRollIndex();
        s.core.SetRollIndex(rollIndex);
        s.drawer.ResetWaveBuffer();
    } else if (roll && s.state.GetIndependentMode() != 0) {
        s.drawer.ClearWaveBuffer();
    }
    // Must follow the slow-sweep test, which depends on the old wave type.
    s.state.SetWaveType(kWaveTypeNormal);
    s.horizontal.StepTimebase(0, 0);
}

// Holds the last frame on screen; `status` is the run status found on entry.
void StopAcquisition(const AcquisitionServices& s, TaskEvent& scratch, int16_t status, bool single)
{
    // A scan is held at once. Other states are held further down, after the wait for the FPGA.
    if (status == run_status::kScan)
        s.bus.WriteReg(fpga_reg::kHold, 1);
    // One set bit of the mask is enough, and either half of the frame count may be non-zero. The
    // registers are not read when no bit is set.
    if ((s.state.GetFuncActive() & kRecordReplayBits) != 0 &&
        (RegisterWord(s.bus, fpga_reg::kRecordFramesLow) != 0 || RegisterWord(s.bus, fpga_reg::kRecordFramesHigh) != 0))
        s.core.IncFrameCount();

    SetBothRunStatuses(s.state, run_status::kStop);
    std::printf("RunStop = %d\n", run_status::kStop);
    SendPageEvent(s.tasks, scratch, task_id::kUtility, system_event::kRequest, kUtilityStopEvent, 0);
    SampleRequest bothChannels{};
    bothChannels.Flags = request_flag::kPostMask;
    bothChannels.Mask = 3;
    s.core.Request(&bothChannels);
    // Repeated after the request, so record 0 is stopped whatever the request did to it.
    s.state.SetRunStatus(0, run_status::kStop);

    if (status != run_status::kScan) {
        bool ready = false;
        // Stops at the first 0, which means ready, and gives up after three tries. The extra 500
        // ms then applies to depth codes of 6 and above.
        for (int attempt = 0; attempt < kStateReadyAttempts && !ready; ++attempt)
            ready = s.bus.WaitStateReady() == 0;
        if (!ready && s.state.GetMemDepth() > kDeepestDepthCode)
            s.clock.SleepFor(kDeepMemorySettleMs);
    }
    s.bus.WriteReg(fpga_reg::kHold, 1);
    s.horizontal.ApplyScreenWindow(0, 0);
    s.bus.BeeperOff();
    if (single)
        s.prompts.Show(kSingleStopPrompt);
    KeepRollPosition(s);
}

}  // namespace

void TaskForSystem::RunStop(int32_t code, int32_t)
{
    // Both values are read before either path runs. StopAcquisition overwrites the run status
    // early but still needs the one found on entry to tell a scan from the rest.
    const int16_t status = services_.state.GetRunStatus(0);
    const bool single = services_.state.GetTrigSweep() == kSweepSingle;
    // The key toggles: every status other than kStop counts as running and leads to a stop.
    if (status == run_status::kStop) {
        StartAcquisition(services_, eventScratch_, code, single);
    } else {
        StopAcquisition(services_, eventScratch_, status, single);
        // No queued knob change may reach a stopped instrument.
        InitSystemKeyEvents();
    }
    // Comes last, so the LEDs show the state the chosen path left.
    services_.panel.UpdateLeds(kAllLeds);
}

