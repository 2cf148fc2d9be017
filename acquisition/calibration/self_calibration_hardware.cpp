/*
 * Turns the searches' small port calls into panel reads, bus register accesses and calls on the
 * acquisition, vertical and trigger services. Its one piece of own state is the last trigger DAC
 * code, which StepDac stores and LastDacCode gives back once Latched reports a flip. The single
 * Sleep serves both port interfaces.
 */
#include "acquisition/calibration/self_calibration_hardware.h"

#include <array>

#include "acquisition/calibration/self_calibration_constants.h"
#include "acquisition/capture/dso_core.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

constexpr size_t kKeyFrameBytes = 50;
// The latch re-arms on the rising edge of the pulse.
constexpr std::array<uint16_t, 3> kReArmPulse = {0, 1, 0};

}  // namespace

bool SelfCaliHardware::F2Pressed()
{
    std::array<uint8_t, kKeyFrameBytes> frame{};
    uint16_t step = 0;
    // The frame is taken from the panel whatever key it holds, so other keys pressed during a
    // search are dropped.
    return services_.panel.ReadKeyFrame(frame, step) > 0 && frame[0] == self_cali::kF2Key;
}

void SelfCaliHardware::RestartAcquire()
{
    services_.bus.ResetAcquire();
    services_.state.ClearSettledFlag();
}

bool SelfCaliHardware::FrameDone()
{
    const int done = services_.bus.ReadReg(fpga_reg::kFrameDone);
    return done > 0;
}

void SelfCaliHardware::Sleep(int64_t ms) { services_.clock.SleepFor(ms); }

std::array<int32_t, 2> SelfCaliHardware::MeasureMidLevels()
{
    std::array<int32_t, 2> mid{};
    services_.core.MeasureChMidpoints(mid);
    return mid;
}

int SelfCaliHardware::StepDacBase(int ch, int scaleIndex, int step)
{
    return services_.vertical.StepCaliDacBase(ch, scaleIndex, step);
}

void SelfCaliHardware::ReArm()
{
    for (const uint16_t value : kReArmPulse)
        services_.bus.WriteReg(fpga_reg::kLatch, value);
}

bool SelfCaliHardware::Latched()
{
    const int value = services_.bus.ReadReg(fpga_reg::kComparatorLatch);
    // The sign is tested first because a negative read such as -1 also has bit 0 set and would
    // pass for a latched flip.
    return value > 0 && (value & 1) != 0;
}

int SelfCaliHardware::StepDac(int source, int scaleIndex, int coupling, int field, int delta)
{
    lastTriggerCode_ = services_.trigger.StepCaliDac(source, scaleIndex, coupling, field, delta);
    return lastTriggerCode_;
}
