#include "acquisition/capture/dso_settings.h"
#include "app/acquisition_step.h"
#include "core/state/source_ids.h"
#include "platform/fpga_registers.h"

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "app/main_loop_pass.h"
#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/system/system_page.h"

namespace {

constexpr int kFramePoints = 7000;
constexpr uint64_t kFuncBitA = 0x10;
constexpr uint64_t kFuncBitB = 0x400;
constexpr uint16_t kChannelBits = 0xF;
constexpr uint16_t kBothChannels = 0x3;
constexpr int16_t kLastFixedTriggerType = 11;
constexpr uint16_t kRunStopKey = 91;
constexpr int32_t kKeyEventKind = 1;
constexpr uint16_t kFirstLevelKnobCode = 67;  // volts and offset knobs: 67..72
constexpr uint16_t kLastLevelKnobCode = 72;
constexpr int kDeepSource = 5;

uint16_t ChannelBit(int ch) { return static_cast<uint16_t>(1u << ch); }

void SendSingleSweepEnded(TaskManager& tasks)
{
    TaskEvent ended{};
    ended.kind = kKeyEventKind;
    ended.eventCode = kRunStopKey;
    ended.eventValue = 1;
    tasks.SendEvent(task_id::kSystem, &ended, 0);
}

void ReadDeep(DsoCore& core)
{
    core.SeekDeepMemory(kDeepSource);
    core.ReadDeepMemory();
}

// Sub-steps 4 to 6; false when nothing is pending and no deep memory is shown.
bool ReadPendingFrames(const Instrument& parts, int16_t status, uint16_t onMask, uint16_t pending)
{
    DsoCore& core = parts.core;
    const bool navigating = parts.state.GetNaviOn() == 1;
    const bool busShown = parts.state.GetBusDisplay() == 1;
    if (pending == 0 && !navigating && !busShown)
        return false;

    const bool recording = core.GetRecordActive() != 0;
    const bool busTrigger = parts.state.GetTrigType() > kLastFixedTriggerType;
    const bool recordingDeep = recording && (navigating || busTrigger);
    if (((navigating || busShown) && status != run_status::kStop) || recordingDeep) {
        core.SetDeepReadPass(0);
        ReadDeep(core);
    }
    if ((busShown && status == run_status::kStop) || recordingDeep) {
        if (core.GetDeepReadPass() == 0) {
            core.SetDeepReadPass(1);
            ReadDeep(core);
        }
        ReadDeep(core);
    }

    for (int ch = 0; ch < kInputChannels; ++ch)
        if ((onMask & pending & ChannelBit(ch)) != 0)
            core.ReadDisplayFrame(ch, kFramePoints);
    core.ClearDoneMask();
    core.SetMathSyncFlag(0);
    core.SetMathRedrawFlag(1);
    core.ReadFftInput();
    return true;
}

void ReadDisplayRaster(const Instrument& parts)
{
    parts.bus.WriteReg(fpga_reg::kFrameDump, 1);
    parts.bus.ReadFrame(DisplayRaster);
    parts.core.SetConsumerBits(2);
    parts.bus.WriteReg(fpga_reg::kFrameDump, 0);
}

}  // namespace

int16_t RunAcquisitionStep(const Instrument& parts, const MainLoopServices& services, uint16_t pendingMask)
{
    SysRunState& state = parts.state;
    DsoCore& core = parts.core;
    const int16_t status = services.pollTriggerStatus ? services.pollTriggerStatus() : state.GetRunStatus(0);
    const int16_t waveType = state.GetWaveType();
    const uint64_t functions = state.GetFuncActive();
    const uint16_t onMask = state.GetSourceOnMask();
    state.ClearSettledFlag();
    core.IncFrameCount();
    uint16_t pending = pendingMask;
    if ((functions & kFuncBitA) != 0 && (functions & kFuncBitB) != 0)
        pending = onMask & kChannelBits;

    if (state.GetTrigSweep() == kSweepSingle && status == run_status::kTriged) {
        SendSingleSweepEnded(parts.tasks);
        parts.system.InitSystemKeyEvents();
        pending |= kBothChannels;
    } else if (pending == 0 && status == run_status::kStop) {
        const uint16_t lastCode = parts.panel.GetLastCode();
        const bool levelKnob = lastCode >= kFirstLevelKnobCode && lastCode <= kLastLevelKnobCode;
        pending = levelKnob ? 0 : state.GetAcqOnMask();
    }

    bool readChannels = true;
    if (waveType == wave_type::kDirect) {
        for (int ch = 0; ch < kInputChannels; ++ch) {
            if ((onMask & ChannelBit(ch)) == 0)
                continue;
            if ((pending & ChannelBit(ch)) != 0)
                core.ReadChFrame(ch);
            core.ReadDisplayFrame(ch, kFramePoints);
        }
    } else {
        readChannels = ReadPendingFrames(parts, status, onMask, pending);
    }
    if (readChannels) {
        core.SetConsumerBits(1);
        core.SetReqFlags(0);
    }

    ReadDisplayRaster(parts);
    const int32_t queued = parts.system.RunSystemKeyEvents();
    parts.system.RunSystemTimedEvents();
    if (state.IsReg122PulseRequested()) {
        parts.bus.WriteReg(fpga_reg::kReadLatch, 1);
        parts.bus.WriteReg(fpga_reg::kReadLatch, 0);
        state.ClearReg122Pulse();
    }
    if (queued == -1 &&
        (status == run_status::kAuto || status == run_status::kTriged || status == run_status::kScan)) {
        parts.vertical.LatchAcqSettings();
        parts.horizontal.LatchAcqSettings(kRecord0);
    }
    parts.drawer.SetWaveDirty();
    core.SetNewFrame();
    return status;
}
