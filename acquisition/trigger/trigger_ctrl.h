#pragma once
// The trigger control: turns the trigger settings of the system state into FPGA registers
// (type, source, sweep, coupling, the level comparators and the EXT trigger DAC) and keeps
// the two levels of each source as codes, screen codes and volts.
//
// Locks: the callers hold _SysMutex. The shared SemLock is taken only around the storing of
// level records, never across a bus or parameter-store call.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "acquisition/services/acquisition_resources.h"
#include "acquisition/trigger/bus_trigger_settings.h"
#include "acquisition/trigger/bus_trigger_timing.h"
#include "acquisition/trigger/trigger_level_keeper.h"
#include "acquisition/trigger/trigger_level_record.h"
#include "acquisition/vertical/cali_rows.h"
#include "core/fpga/sem_lock.h"

class TriggerCtrl final : public TriggerLevelKeeper, public BusTriggerTiming {
public:
    explicit TriggerCtrl(int semKey = SharedLockKey());
    TriggerCtrl(const TriggerCtrl&) = delete;
    TriggerCtrl& operator=(const TriggerCtrl&) = delete;

    // Binds the objects; with a record, loads both levels of every source from the store.
    void Load(std::span<uint8_t> cali, const AcquisitionResources* resources, _SysRunInfo* runInfo);
    void ClearLevelExcess();
    // The serial-bus settings the bus programmers read; the trigger page binds them.
    void BindBusSettings(const BusTriggerSettingsSource* settings) { busSettings_ = settings; }

    // Getters; 0 for an unknown source or level.
    int GetLevelCode(int source, int level) const;
    int16_t GetLevelDrawCode(int source, int level) const override;
    float GetLevelVolts(int source, int level) const override;
    int GetEffectiveLevelCode(int source);
    int GetActiveLevelIndex() const override;
    int GetSource() const override;
    int GetSubSource(int index) const override;
    int GetSweep() const;
    int GetCoupling() const;
    int GetAcqSelect() const override;
    int GetAcqPulseOn(int acq) const;
    int GetAcqSlope(int acq) const;
    int GetAcqPolarity(int acq) const;
    int GetAcqCondition(int acq) const;
    uint32_t GetAcqTimeA(int acq) const;
    uint32_t GetAcqTimeB(int acq) const;
    int GetAcqCoupling(int acq) const;
    // Monotonic milliseconds of the last level change on a DC-type coupling; 0 after one on
    // an AC-type coupling.
    int64_t GetLevelChangeTime() const { return levelChangeMs_; }
    // The DAC value SetLevel worked out for a source 0..5.
    uint16_t GetCachedDac(int source) const;

    // Setters.
    float SetLevelVolts(int source, int level, float volts) override;
    int SetSource(int source) override;
    int SetType(int type);
    int SetSweep(int sweep);
    void SetAcqEdge(int acq, int slope);
    void SetAcqPulse(int acq, int polarity, int condition, uint32_t timeA, uint32_t timeB);
    void SetAcqPulseOn(int acq, int on);
    void SetAcqSelect(int acq);
    void SetAcqCoupling(int acq, int code);
    int PulseReg222();
    void ApplyEdge();
    void ApplyAcqCoupling();
    void NoOp() {}

    // Programming.
    int Apply();
    int ApplyCoupling();
    void ApplyLevels();
    void ApplyLevelsMulti();
    int SetLevel(int source, int level, int code) override;
    int StepLevel(int step) override;
    int ClampLevels();
    int SetLevelFromVolts();
    int StepCaliDac(int source, int scaleIndex, int couplingClass, int field, int delta);
    int SetCaliLevels(int source, int scaleIndex, int couplingClass, int field, const uint16_t* values);
    int ScaleLevelForVernier(int source, int coupling, int code) const;
    void LevelVoltsFromPosition(int source, float probeRatio) override;
    void UpdateLevelVolts(int source) override;

    // The serial-bus programmers, one batch each.
    void ProgramRs232();
    void ProgramI2c();
    void ProgramSpi();
    void ProgramCan();
    void ProgramLin();
    // The bus settings that follow the sample rate, for the horizontal system.
    uint32_t BusRate(int trigType) const override;
    uint32_t TimeoutCount() const override;
    // The register image each programmer sent last.
    const BusRegisterShadow& GetBusShadow(int bus) const;

private:
    static constexpr int kSources = 6;

    bool Bound() const { return info_ != nullptr; }
    TriggerLevelRecord Level(int source) const;
    int16_t Type() const;
    int Slope() const;
    bool Stopped() const;
    bool MultiScope() const;
    void Write(uint16_t reg, uint16_t value);
    void QueueWrite(uint16_t reg, uint16_t value);
    void QueueWrite32(uint16_t low, uint32_t value);
    void FlushQueue();
    void ClearQueue();

    // Apply's per-type batches.
    void ApplyType(int type);
    void ApplyPulseFamily(int type);
    void ApplyDelay();
    void ApplySetupHold();
    void ApplyPattern();
    void ApplyMultiScope();
    void RunBusProgrammer(int bus);
    void ApplyLevelsWrapped(uint16_t levelRegister, uint16_t levelValue, uint16_t sensitivity, bool wrap);
    uint16_t LevelByte(int ch, int level, bool acType) const;
    uint16_t Sensitivity() const;
    bool FrameRuleHolds() const;

    // SetLevel's parts.
    bool LevelUnusedByType(int level) const;
    void WorkOutDacValue(int source, int workingCode, int givenCode);
    int StepOneLevel(TriggerLevelRecord& record, int level, int step, int limit, bool& hitLimit);
    void KeepLevelsApart(int source, bool level0Moved, bool level1Moved, bool& hitLimit);
    void UpdateSlopeRates(int source);
    void StampLevelChange();
    void ShowTriggerPrompt();

    // Bus programmers' common tail: the batch and its shadow.
    void SendBusBatch(int bus, std::span<const RegisterWrite> writes);

    // Bound once by Load; the records are guarded by _SysMutex and lock_.
    AcquisitionResources res_;
    _SysRunInfo* info_ = nullptr;
    mutable SemLock lock_;
    CaliRows cali_;
    std::array<uint16_t, kSources> cachedDac_{};
    // EXT's level volts, which no channel slot of the state holds.
    std::array<float, 2> extLevelVolts_{};
    int64_t levelChangeMs_ = 0;
    const BusTriggerSettingsSource* busSettings_ = nullptr;
    std::array<BusRegisterShadow, kBusKinds> busShadows_{};
};
