// The trigger DAC calibration: the comparator is searched up and down from below its centre,
// and the middle of the two flips is stored as the level of 0 V.

#include <array>
#include <cstdio>

#include "acquisition/calibration/self_calibration.h"
#include "acquisition/calibration/self_calibration_constants.h"
#include "acquisition/calibration/self_calibration_hardware.h"
#include "acquisition/calibration/self_calibration_search.h"
#include "acquisition/calibration/self_calibration_steps.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/source_ids.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace {

using namespace self_cali;

constexpr int kLastCoupledIndex = 16;
constexpr int64_t kCouplingSettleMs = 1;

// {centre, 0, -, 75, -, -75}: the level record the trigger control keeps per coupling.
using LevelRecord = std::array<uint16_t, 6>;

LevelRecord StartRecord()
{
    return {kTriggerStartCode, 0, 0, static_cast<uint16_t>(kTriggerUpWord), 0,
            static_cast<uint16_t>(kTriggerDownWord)};
}

// The centre of one coupling; -1 when three searches failed.
int CalibrateCoupling(const AcquisitionServices& services, SelfCaliHardware& hardware, int src, int scaleIndex,
                      int coupling, int field)
{
    TriggerCtrl& trigger = services.trigger;
    StoreTriggerCoupling(services, static_cast<int16_t>(coupling));
    services.sequences.LoadFrontEndWord(&services.runInfo);
    services.clock.SleepFor(kCouplingSettleMs);
    LevelRecord record = StartRecord();
    hardware.StepDac(src, scaleIndex, coupling, field, 0);
    std::array<int, 2> flips{};
    int failedTries = 0;
    for (;; ++failedTries) {
        if (failedTries == kTriggerTries) {
            std::puts("TrigCali Error!");
            return kFailed;
        }
        trigger.SetCaliLevels(src, scaleIndex, coupling, field, record.data());
        hardware.StepDac(src, scaleIndex, coupling, field, 0);
        if (StartOnceTriggerCali(hardware, src, scaleIndex, coupling, field, flips) == 0)
            break;
    }
    const int centre = (flips[0] + flips[1]) / 2;
    std::printf("TrigCali Succes, TrigDac = %d\n", centre);
    record[0] = static_cast<uint16_t>(centre);
    trigger.SetCaliLevels(src, scaleIndex, coupling, field, record.data());
    hardware.StepDac(src, scaleIndex, coupling, field, 0);
    std::printf("Cupling = %d  ErrNum = %d \n\n", coupling, failedTries);
    return centre;
}

}  // namespace

int TrigCali(const AcquisitionServices& services, int src, int scaleIndex, int field)
{
    const bool ext = src == kExtTriggerCaliIndex;
    if (ext) {
        services.trigger.SetSource(trigger_source::kExt);
        services.bus.WriteReg(fpga_reg::kTriggerSource, trigger_source::kExt);
    } else {
        services.trigger.SetSource(src);
    }
    SelfCaliHardware hardware(services);
    const int couplings = scaleIndex == kLastCoupledIndex ? 2 : 1;
    int result = 0;
    for (int coupling = 0; coupling < couplings && result == 0; ++coupling)
        if (CalibrateCoupling(services, hardware, src, scaleIndex, coupling, field) < 0)
            result = kFailed;
    // The comparator goes back to the channels even after a failed search.
    if (ext)
        services.bus.WriteReg(fpga_reg::kTriggerSource, 0);
    return result;
}
