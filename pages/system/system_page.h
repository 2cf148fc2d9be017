#pragma once
// The SYSTEM page (id 0, "SYSTEM"): never shown, no menu. It owns the global keys and knobs,
// the ring of knob changes deferred to a safe point of the main-loop pass, the "TASK-SYSTEM"
// settings block, the channel defaults and the SYSTEM SCPI commands. Every operation runs
// holding _SysMutex: on the main loop, on the SCPI job worker, or (code 177 only) on the
// temperature thread.

#include <array>
#include <cstdint>
#include <memory>

#include "acquisition/auto_setup/auto_setup_context.h"
#include "acquisition/services/acquisition_control.h"
#include "acquisition/services/acquisition_services.h"
#include "framework/tasks/no_op_page.h"
#include "framework/tasks/task_message.h"
#include "pages/system/system_scpi_binding.h"

class FactoryInfo;
struct ScpiCommandRow;

// One deferred key or knob change (memory only).
struct SystemKeyEvent {
    int16_t code = 255;  // front-panel key code; 255 a free slot; 177 re-applies an offset DAC
    int16_t source = -1;  // channel, source or horizontal record (0xFFFF cleared)
    int16_t step = 0;     // signed knob steps; for 177 the offset-DAC value
    int16_t status = 0;   // run status to set when applied
    uint32_t seconds = 0;       // posting time for status 9, else 0
    uint32_t microseconds = 0;
};

inline constexpr int kSystemRingSlots = 20;

class TaskForSystem final : public NoOpPage, public AcquisitionControl {
public:
    TaskForSystem(const AcquisitionServices& services, FactoryInfo& factory);
    ~TaskForSystem() override;

    // The SYSTEM SCPI command table (131 rows and the end row).
    static const ScpiCommandRow* ScpiTable();

    // --- task slots ---
    void SetDefault() override;
    void Init() override;
    void SaveLoadSetup(TaskMessage* msg) override;
    int32_t OnMessage(TaskMessage* msg) override;
    void HandleEvent(TaskEvent* ev, uint32_t arg) override;

    // --- the event ring ---
    void InitSystemKeyEvents();
    // Queues an event; merges the steps of the position knobs (70, 71, 73, 74) into a queued
    // event of the same code and drops any other duplicate; 177 never matches; a full ring
    // drops the event.
    void PostSystemKeyEvent(int16_t code, int16_t source, int16_t step, int16_t status);
    // Applies the queued events: -1 when none ran (or the pass ended on 177), else the number
    // queued minus one.
    int32_t RunSystemKeyEvents();
    // Nothing adds timed events: always -1.
    int32_t RunSystemTimedEvents();
    int32_t GetNavLedStates() const;
    int32_t IsRunStopped() const;

    // --- global keys and knobs ---
    void RunStop(int32_t code, int32_t value) override;
    void VerticalKnob(int32_t code, int32_t count);
    void TriggerKnob(int32_t code, int32_t count);
    void TriggerLevelAutoSet() override;
    int16_t AdcCaptureTest() override;
    void HorizontalKnob(int32_t code, int32_t count, uint32_t keyFlags) override;
    float MeasureAmplitude(int32_t ch) override;
    // Channel pages 6 and 7 refresh their offset text; other sources nothing.
    void NotifyChannelPage(int32_t source);
    void ReapplyAfterSetupLoad();

    const AcquisitionServices& Services() const { return services_; }
    FactoryInfo& Factory() { return factory_; }
    AutoSetupContext* AutoSetup() { return autoSetup_.get(); }
    // The ring as it stands, for inspection.
    const std::array<SystemKeyEvent, kSystemRingSlots>& Ring() const { return ring_; }
    int32_t QueuedEvents() const { return ringLast_ + 1; }

private:
    int32_t ProcessSystemKeyEvents();
    // The AUTO key: auto set-up with this page's context, then the channels given back.
    void RunAutoSetKey();
    // Slot 7 code 166: the 50 mV gain calibration of the event's channel.
    void RunGainCalibrationEvent(const TaskEvent& ev);
    // Slot 7 code 167: ADC clock-phase matching; fills the reply when given.
    void RunPhaseMatchEvent(TaskEvent* reply);

    const AcquisitionServices& services_;
    FactoryInfo& factory_;

    // Guarded by _SysMutex, like every member below.
    int64_t initTimeMs_ = 0;
    int64_t lastPostTimeMs_ = 0;
    int32_t ringWrite_ = 0;
    int32_t ringRead_ = 0;
    int32_t ringLast_ = -1;
    int32_t timedLast_ = -1;
    std::array<SystemKeyEvent, kSystemRingSlots> ring_{};
    std::array<SystemKeyEvent, kSystemRingSlots> timed_{};
    std::unique_ptr<AutoSetupContext> autoSetup_;
    TaskEvent eventScratch_{};
    // Last, so the commands lose the page before any other member goes.
    SystemScpiBinding scpiBinding_{*this};
};
