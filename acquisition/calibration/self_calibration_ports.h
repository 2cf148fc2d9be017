#pragma once
// What the offset search and the trigger comparator search need of the instrument, so the
// searches can be driven by a model of the front end as well as by the board.

#include <array>
#include <cstdint>

// The offset DAC side: frames, their mid levels and the calibration rows' DAC base.
class CaliFrontEnd {
public:
    // Reads one key frame of the panel: true when it was F2.
    virtual bool F2Pressed() = 0;
    // Restarts acquisition and forgets the settled frame.
    virtual void RestartAcquire() = 0;
    virtual bool FrameDone() = 0;
    virtual void Sleep(int64_t ms) = 0;
    // The mid level of CH1 and CH2 in the frame just taken.
    virtual std::array<int32_t, 2> MeasureMidLevels() = 0;
    // `Ysystem::StepCaliDacBase`: the new code, -2 beyond the DAC's range.
    virtual int StepDacBase(int ch, int scaleIndex, int step) = 0;

protected:
    ~CaliFrontEnd() = default;
};

// The trigger DAC and the comparator latch behind it.
class TriggerComparatorPort {
public:
    // Pulses the latch register so the next change of the comparator output is kept.
    virtual void ReArm() = 0;
    virtual bool Latched() = 0;
    // `TriggerCtrl::StepCaliDac`: the code now on the trigger DAC.
    virtual int StepDac(int source, int scaleIndex, int coupling, int field, int delta) = 0;
    // The code the last step left on the DAC.
    virtual int LastDacCode() const = 0;
    virtual void Sleep(int64_t ms) = 0;

protected:
    ~TriggerComparatorPort() = default;
};
