#pragma once
// The vertical system: one record per source in the run-information record (on/off, coupling,
// scale, probe, position, label and the settings the frame in memory was taken with), and
// what of it reaches the hardware: the offset DAC, the position and fine-gain registers and
// the three ways a change ends (re-display, resume, restart).
//
// Locks: the callers hold _SysMutex. The shared SemLock (the FPGA bus's own semaphore, not
// recursive) is taken only around record writes, never across a bus, parameter-store or
// prompt call.

#include <array>
#include <cstdint>
#include <span>

#include "acquisition/services/acquisition_resources.h"
#include "acquisition/vertical/cali_rows.h"
#include "acquisition/vertical/vertical_record.h"
#include "acquisition/vertical/vertical_refresh.h"
#include "acquisition/vertical/vertical_scale_readout.h"
#include "core/fpga/sem_lock.h"
#include "core/state/source_ids.h"
#include "core/text/unit_scaling.h"

class Ysystem final : public VerticalRefresh, public VerticalScaleReadout {
public:
    explicit Ysystem(int semKey = SharedLockKey());
    Ysystem(const Ysystem&) = delete;
    Ysystem& operator=(const Ysystem&) = delete;

    // Binds the calibration block, the other objects and the record, and loads both channels
    // from the parameter store, programming each through StepChScale(ch, 0).
    void LoadYsystem(std::span<uint8_t> cali, const AcquisitionResources* resources, _SysRunInfo* runInfo);

    // Record accessors. Channels are sources 0 and 1; a refused source gives -1 (-1.0 for
    // floats, 0 for the positions) and changes nothing.
    int GetChCoupling(int source) const override;
    int SetChCoupling(int source, int value);
    int GetChBwLimit(int source) const override;
    int SetChBwLimit(int source, int value);
    int GetChUnit(int source) const override;
    int SetChUnit(int source, int value);
    int GetChInvert(int source) const override;
    int SetChInvert(int source, int value);
    int GetChScaleIndex(int source) const override;
    int SetChScaleIndex(int source, int index);
    int GetChAcqScaleIndex(int source) const;
    int SetChAcqScaleIndex(int source, int index);
    int GetChPos(int source) const override;
    int SetChPos(int source, int position);
    int GetChAcqPos(int source) const override;
    int SetChAcqPos(int source, int position);
    float GetChRealScale(int source) const override;
    float GetChAcqRealScale(int source) const;
    int SetChRealScale(int source, float volts);
    int GetChScaleValue(int source, ScaledValue* out) const override;
    int SetChScaleByValue(int source, double volts);
    int GetChProbe(int source) const override;
    int SetChProbe(int source, int code);
    int GetChPrevProbe(int source) const;
    int SetChPrevProbe(int source, int code);
    float GetChProbeValue(int source) const;
    int SetChProbeValue(int source, float ratio);
    float GetChCustomProbe(int source) const override;
    int SetChCustomProbe(int source, float ratio);
    float GetProbeRatio(int source) const override;
    int GetChVernier(int source) const override;
    int SetChVernier(int source, int value);
    float GetChFineScale(int source) const override;
    int SetChFineScale(int source, float volts);
    // 1 when the caller is to step the index, 0 when the vernier absorbed the steps.
    int StepChFineScale(int source, int steps);
    int GetChOffset(int source, float* volts, ScaledValue* scaled) const override;
    float GetMaxOffset(int source, int index) const;
    int SetChOnOff(int source, int on);
    int SetChLabel(int source, const char* text);
    const char* GetChLabel(int source) const override;
    bool HasChLabel(int source) const override;
    void LatchAcqSettings();
    void LatchChAcqSettings(int source);
    int SetChSpareValue(int source, int value);
    // Monotonic milliseconds of the last position change.
    int64_t GetPosChangeTime() const override;
    // Sources whose on-mask bit was set while acquisition ran.
    uint16_t GetDisplayedMask() const { return displayedMask_; }

    // What reaches the hardware.
    int ApplyOffsetDac(int ch);
    int WritePositionRegisters() override;
    int ApplyFineGainBoth() override;
    // 0, or -1 when the acquisition had to be reset.
    int ApplyPositionAndGain();
    int MoveChPos(int source, int step);
    int AdjustChPos(int source, int step);
    int StepChScale(int source, int steps);
    int StepChScaleRestart();
    // 1 when the value was limited, else 0.
    int SetChOffsetVolts(int source, double volts);

    // Calibration rows and temperature offsets; -1 for a channel above 1, an index outside
    // 2..16 or a null pointer.
    int GetChCoarseFine(int ch, int index, uint16_t* pair) const;
    int SetChCoarseFineAll(int ch, int index, const uint16_t* pair);
    // The new base; -2 when it would pass 4089.
    int StepCaliDacBase(int ch, int index, int delta);
    int SetCaliOffsetWords(int ch, int index, const uint16_t* words);
    int SetChTempAdj(int slot, int32_t value);
    int GetChTempAdj(int slot) const;

private:
    static constexpr int kTempSlots = 4;

    bool Bound() const { return info_ != nullptr; }
    bool IsSource(int source) const { return Bound() && source >= 0 && source < static_cast<int>(kSourceCount); }
    bool IsChannel(int source) const { return Bound() && ::IsChannel(source); }
    VerticalSourceRecord Record(int source) const;
    int16_t RunStatus(int acq) const;
    bool Stopped(int acq) const;
    bool TempCompensationOn() const;
    int16_t TempAdjOf(int ch) const { return static_cast<int16_t>(tempAdj_[static_cast<size_t>(ch)]); }
    int TriggerSourceCode() const;

    // Under the lock: position, offset volts with its scaled value, and the stamp.
    void StorePosition(int source, int32_t position);
    void RefreshRealScaled(int source);
    void ShowPrompt(int id);

    int OffsetDacCode(int ch, int p) const;
    void WriteOffsetDac(int ch, int p);
    uint16_t FineGainWord(int ch) const;
    void WriteFineGain(int ch);
    void ApplyTriggerAfterMove(int ch, int step, int clampedStep);
    int StepScaleFrom(int source, int steps, float ratio);
    int MaxScaleIndex(int source) const;
    void KeepTriggerLevels(int ch, float real, int16_t coupling, int32_t position);
    void LoadChannel(int ch);

    // Resources are bound once by LoadYsystem; the record is guarded by _SysMutex and, for
    // the writes the hardware sequences depend on, by lock_.
    AcquisitionResources res_;
    _SysRunInfo* info_ = nullptr;
    mutable SemLock lock_;
    std::array<int32_t, kTempSlots> tempAdj_{};
    uint16_t displayedMask_ = 0;
    CaliRows cali_;
    int64_t posChangeMs_ = 0;
};
