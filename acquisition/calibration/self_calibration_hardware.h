#pragma once
// The searches' ports on the instrument: the panel for F2, the FPGA bus for frames and the
// comparator latch, the acquisition core for mid levels, and the calibration rows through the
// vertical system and the trigger control.

#include "acquisition/calibration/self_calibration_ports.h"
#include "acquisition/services/acquisition_services.h"

class SelfCaliHardware final : public CaliFrontEnd, public TriggerComparatorPort {
public:
    explicit SelfCaliHardware(const AcquisitionServices& services) : services_(services) {}

    bool F2Pressed() override;
    void RestartAcquire() override;
    bool FrameDone() override;
    void Sleep(int64_t ms) override;
    std::array<int32_t, 2> MeasureMidLevels() override;
    int StepDacBase(int ch, int scaleIndex, int step) override;

    void ReArm() override;
    bool Latched() override;
    int StepDac(int source, int scaleIndex, int coupling, int field, int delta) override;
    int LastDacCode() const override { return lastTriggerCode_; }

private:
    const AcquisitionServices& services_;
    int lastTriggerCode_ = 0;
};
