#pragma once
// When frames are taken: arming, the pre-trigger fill, the trigger or the automatic time-out,
// completion, re-arming, holding, single frames, and which completed frame is in memory.
//
// Register 0's rising edge restarts; 128 holds (nothing is armed or completes meanwhile); 72
// bit 0 waits for a trigger, bit 1 stops after one frame until a restart, a falling edge of
// 170 or a hold release; 222's rising edge triggers at once. The memory frame is replaced by
// a completed frame at once when it is the first since the restart, else at 170's falling
// edge, never while held.
//
// Everything is worked out lazily: Advance(now) plays the machine forward to now with the
// registers as they stood since the last call, which is why the engine advances before every
// register access.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/sim/fpga/captured_frame.h"
#include "platform/sim/fpga/fpga_acquisition_config.h"
#include "platform/sim/fpga/trigger_engine.h"

// The newest frames of a stretch, oldest first; older ones fall out.
class RecentFrames {
public:
    static constexpr size_t kCapacity = 4;

    void Add(const CapturedFrame& frame);
    void Clear() { count_ = 0; }
    size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    const CapturedFrame& operator[](size_t index) const { return frames_[(first_ + index) % kCapacity]; }
    const CapturedFrame& Newest() const { return (*this)[count_ - 1]; }

private:
    std::array<CapturedFrame, kCapacity> frames_{};
    size_t first_ = 0;
    size_t count_ = 0;
};

// The run-status field of 0x302.
enum class RunField : uint16_t { None = 0, Auto = 1, Triggered = 2, Armed = 3, Ready = 4 };

class FrameStateMachine {
public:
    FrameStateMachine(const AnalogFrontEnd& frontEnd, const SimSignals& signals, const SimAcquisitionConfig& config)
        : frontEnd_(frontEnd), signals_(signals), config_(config)
    {
    }

    void Advance(const FpgaRegisterFile& registers, int64_t nowNs);
    // After the register file took the write; nowNs is the instant it happened.
    // True when it was a restart.
    bool OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous, int64_t nowNs);

    // The frame every read-out reads; nothing before the first frame of the process.
    const std::optional<CapturedFrame>& Memory() const { return memory_; }
    // Frames handed over since the display last took them, and taking them.
    const RecentFrames& ToShow() const { return toShow_; }
    void Shown() { toShow_.Clear(); }

    RunField Field(const FpgaRegisterFile& registers, int64_t nowNs) const;
    bool FrameSinceRestart() const { return framesSinceRestart_ > 0; }
    bool Held() const { return held_; }
    uint64_t FramesSinceRestart() const { return framesSinceRestart_; }
    uint64_t Seed() const { return seed_; }
    // The smallest and largest code of each channel since the restart; nothing before a frame.
    const std::array<std::optional<CodeSpan>, 2>& Extremes() const { return extremes_; }
    // Frames completed since the last call.
    uint32_t TakeCompleted();
    // When the next frame completes unless a register write changes it; nothing while none
    // is due.
    std::optional<int64_t> NextCompletionNs(const FpgaRegisterFile& registers);
    // What the trigger watches as the registers set it now, and why the programmed type fell
    // back to an edge (empty when it did not).
    std::pair<std::string, std::string> DescribeTrigger(const FpgaRegisterFile& registers) const;

private:
    enum class Phase { Idle, Armed, Capturing };

    void Restart();
    void Arm(const FpgaRegisterFile& registers, int64_t armNs);
    void StartCapture(const FpgaRegisterFile& registers, int64_t triggerNs, bool triggered);
    int64_t CompletionNs(const TimeBase& timeBase, int64_t triggerNs) const;
    void Complete(const FpgaRegisterFile& registers);
    void HandOver();
    // Forgets what was worked out about the next trigger; it is looked for from fromNs on.
    void SearchAgainFrom(int64_t fromNs);
    const TriggerSetup& Setup(const FpgaRegisterFile& registers);
    // The armed inputs with the transfers the registers give now.
    void TakeTransfers(const FpgaRegisterFile& registers, TriggerInputs& inputs) const;
    // The trigger the machine will take next: the first of the comparator and, in auto sweep,
    // the time-out; triggered is false for the time-out.
    std::optional<int64_t> NextTrigger(const FpgaRegisterFile& registers, bool& triggered);
    int64_t AutoTimeoutNs(const FpgaRegisterFile& registers) const;
    bool Running() const { return everRestarted_ && !held_ && !rollMode_; }

    const AnalogFrontEnd& frontEnd_;
    const SimSignals& signals_;
    const SimAcquisitionConfig& config_;

    // Under the virtual FPGA's mutex, like every decoder's state.
    Phase phase_ = Phase::Idle;
    bool everRestarted_ = false;
    bool held_ = false;
    bool rollMode_ = false;
    uint64_t restarts_ = 0;
    uint64_t seed_ = 0;
    uint64_t framesTaken_ = 0;  // of the process: numbers the frames
    uint64_t framesSinceRestart_ = 0;
    uint32_t completed_ = 0;    // not yet taken
    int64_t armNs_ = 0;
    int64_t windowOpenNs_ = 0;
    int64_t searchFromNs_ = 0;  // the trigger is looked for from here
    std::optional<int64_t> lastTriggerNs_;
    std::optional<RunField> lastOutcome_;
    TriggerInputs armedInputs_;          // the signals as the capture armed saw them
    std::array<SimSignal, 2> armedSignals_{};
    std::optional<TriggerSetup> setup_;  // rebuilt after a trigger register changed
    std::optional<std::optional<int64_t>> comparatorTrigger_;  // FindTrigger's answer, kept
    std::optional<uint16_t> loggedFallback_;  // the type last logged as falling back
    CapturedFrame capturing_;
    int64_t doneNs_ = 0;
    std::optional<CapturedFrame> memory_;
    RecentFrames sinceHandOver_;
    RecentFrames toShow_;
    std::array<std::optional<CodeSpan>, 2> extremes_{};
};
