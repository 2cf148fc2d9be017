/*
 * Plays the capture cycle forward in simulated time. Arm fixes the input signals and the instant
 * the trigger window opens, NextTrigger picks the comparator's or the time-out's instant,
 * StartCapture fills capturing_ and sets doneNs_, and Complete files the frame and usually arms
 * again. Register writes cut into the cycle through OnWrite. Completed frames gather in
 * sinceHandOver_ until HandOver copies the newest into memory_ and passes them on to toShow_. The
 * trigger search is cached between calls, so whatever changes its inputs has to go through
 * SearchAgainFrom.
 */
#include "platform/sim/fpga/frame_state_machine.h"

#include <algorithm>
#include <cstdio>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/frame_noise.h"

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kShortestAutoTimeoutNs = 40 * kNsPerMs;
constexpr int64_t kReadyAfterNs = 100 * kNsPerMs;
constexpr uint16_t kWaitForTrigger = 0x1;
constexpr uint16_t kSingleFrame = 0x2;

bool IsRollMode(const FpgaRegisterFile& registers)
{
    const uint16_t word = registers[fpga_reg::kRollWord];
    return word == 1 || word == 2;
}

}  // namespace

void RecentFrames::Add(const CapturedFrame& frame)
{
    // When full, the oldest slot is overwritten and first_ moves on: with first_ at 0 the new
    // frame lands in slot 0, first_ becomes 1, and index 3 reads slot 0 as the newest.
    if (count_ == kCapacity) {
        frames_[first_] = frame;
        first_ = (first_ + 1) % kCapacity;
        return;
    }
    frames_[(first_ + count_) % kCapacity] = frame;
    ++count_;
}

bool FrameStateMachine::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous, int64_t nowNs)
{
    using namespace fpga_reg;
    const uint16_t value = registers[reg];
    // Only changes between zero and nonzero are edges; a write that turns 1 into 2 is neither.
    const bool rose = previous == 0 && value != 0;
    const bool fell = previous != 0 && value == 0;
    // A changed trigger setting must not match a crossing before the write, yet the search may not
    // start before the window opens, so the later instant counts.
    if (IsTriggerRegister(reg))
        SearchAgainFrom(std::max(windowOpenNs_, nowNs));
    switch (reg) {
    case kRestart:
        if (!rose)
            return false;
        // The restart takes effect even while held or in roll mode; only the arming then waits,
        // for instance for the hold release.
        Restart();
        if (Running())
            Arm(registers, nowNs);
        return true;
    case kHold:
        if (rose) {
            held_ = true;
            phase_ = Phase::Idle;  // whatever was under way is dropped
        } else if (fell) {
            held_ = false;
            if (Running())
                Arm(registers, nowNs);
        }
        break;
    case kFrameDump:
        if (fell && !held_) {
            HandOver();
            // Only an idle machine, such as one stopped after a single frame, is armed here; a
            // capture under way goes on undisturbed.
            if (phase_ == Phase::Idle && Running())
                Arm(registers, nowNs);
        }
        break;
    case kForceTrigger:
        // Forcing skips the rest of the pre-trigger fill and the holdoff, but does nothing in the
        // dead time, when armNs_ is still ahead.
        if (rose && phase_ == Phase::Armed && armNs_ <= nowNs)
            StartCapture(registers, nowNs, true);
        break;
    case kRollWord:
        rollMode_ = IsRollMode(registers);
        // Leaving roll mode arms nothing by itself; the phase stays Idle until a restart, a hold
        // release or a falling edge of kFrameDump.
        if (rollMode_)
            phase_ = Phase::Idle;
        break;
    default:
        break;
    }
    return false;
}

void FrameStateMachine::Restart()
{
    everRestarted_ = true;
    ++restarts_;
    // Mixing in the restart count gives a sequence of seeds that repeats for the same configured
    // seed.
    seed_ = SplitMix64(config_.seed ^ SplitMix64(restarts_));
    phase_ = Phase::Idle;
    framesSinceRestart_ = 0;
    // Without this the holdoff would reach across the restart. memory_, completed_ and
    // framesTaken_ are deliberately not reset here, so the last frame stays readable and numbering
    // goes on.
    lastTriggerNs_.reset();
    lastOutcome_.reset();
    sinceHandOver_.Clear();
    toShow_.Clear();
    extremes_ = {};
}

void FrameStateMachine::Arm(const FpgaRegisterFile& registers, int64_t armNs)
{
    // The signals are copied once per arming, so trigger search and recorded frame see the same
    // input even if signals_ changes meanwhile.
    const SimSignalSet signals = signals_.All();
    armedSignals_ = {signals[static_cast<size_t>(SimInput::Ch1)], signals[static_cast<size_t>(SimInput::Ch2)]};
    for (size_t channel = 0; channel < armedSignals_.size(); ++channel)
        armedInputs_.channels[channel] = Waveform(armedSignals_[channel]);
    armedInputs_.ext = Waveform(signals[static_cast<size_t>(SimInput::Ext)]);
    armedInputs_.line = Waveform(signals[static_cast<size_t>(SimInput::Line)]);

    const TimeBase timeBase = DecodeTimeBase(registers);
    phase_ = Phase::Armed;
    armNs_ = armNs;
    // The samples before the trigger have to be filled first, and the holdoff runs from the last
    // trigger. Armed at 10000 ns with a fill of 2000 ns, after a trigger at 5000 ns with a holdoff
    // of 9000 ns, the window opens at max(12000, 14000) = 14000 ns.
    windowOpenNs_ = armNs + timeBase.pre * timeBase.tsNs;
    if (lastTriggerNs_)
        windowOpenNs_ = std::max(windowOpenNs_, *lastTriggerNs_ + timeBase.holdoffNs);
    SearchAgainFrom(windowOpenNs_);
}

void FrameStateMachine::SearchAgainFrom(int64_t fromNs)
{
    setup_.reset();
    comparatorTrigger_.reset();
    searchFromNs_ = fromNs;
}

void FrameStateMachine::TakeTransfers(const FpgaRegisterFile& registers, TriggerInputs& inputs) const
{
    for (size_t channel = 0; channel < armedSignals_.size(); ++channel)
        inputs.transfers[channel] =
            frontEnd_.Transfer(registers, static_cast<int>(channel), armedSignals_[channel], config_.noiseCodes);
}

const TriggerSetup& FrameStateMachine::Setup(const FpgaRegisterFile& registers)
{
    if (!setup_) {
        TakeTransfers(registers, armedInputs_);
        setup_ = MakeTriggerSetup(registers, frontEnd_, armedInputs_);
        const std::optional<uint16_t> fallback = setup_->FellBack() ? std::optional(setup_->type) : std::nullopt;
        // Setup is rebuilt often, so a fallback is logged only when its type differs from the last
        // one; a setup without fallback clears the memory and lets the same type be logged again.
        if (fallback && fallback != loggedFallback_)
            std::fprintf(stderr, "virtual FPGA: trigger %s\n", TriggerFallback(*setup_).c_str());
        loggedFallback_ = fallback;
    }
    return *setup_;
}

int64_t FrameStateMachine::AutoTimeoutNs(const FpgaRegisterFile& registers) const
{
    const TimeBase timeBase = DecodeTimeBase(registers);
    // A depth of 10000 at 1000 ns gives 20 ms, which is raised to 40 ms; at 10000 ns it gives 200
    // ms, which stands.
    return std::max(kShortestAutoTimeoutNs, 2 * timeBase.depth * timeBase.tsNs);
}

std::optional<int64_t> FrameStateMachine::NextTrigger(const FpgaRegisterFile& registers, bool& triggered)
{
    // An empty outer optional means not searched yet, while an empty inner one means searched
    // without a find, which also saves a second search.
    if (!comparatorTrigger_)
        comparatorTrigger_ = FindTrigger(Setup(registers), searchFromNs_);
    std::optional<int64_t> trigger = *comparatorTrigger_;
    triggered = true;
    if ((registers[fpga_reg::kSweep] & kWaitForTrigger) == 0) {
        const int64_t timeout = windowOpenNs_ + AutoTimeoutNs(registers);
        // A comparator trigger exactly at the time-out still counts as a trigger.
        if (!trigger || *trigger > timeout) {
            trigger = timeout;
            triggered = false;
        }
    }
    return trigger;
}

void FrameStateMachine::Advance(const FpgaRegisterFile& registers, int64_t nowNs)
{
    // One call may pass through several frames; it ends when the next event lies after nowNs or
    // the machine goes idle.
    while (Running()) {
        if (phase_ == Phase::Armed) {
            bool triggered = true;
            const std::optional<int64_t> trigger = armNs_ <= nowNs ? NextTrigger(registers, triggered) : std::nullopt;
            if (!trigger || *trigger > nowNs)
                return;
            StartCapture(registers, *trigger, triggered);
        }
        if (phase_ != Phase::Capturing || doneNs_ > nowNs)
            return;
        Complete(registers);
    }
}

void FrameStateMachine::StartCapture(const FpgaRegisterFile& registers, int64_t triggerNs, bool triggered)
{
    CapturedFrame& frame = capturing_;
    frame.number = ++framesTaken_;
    frame.triggered = triggered;
    frame.timeBase = DecodeTimeBase(registers);
    frame.referenceNs = triggerNs + frame.timeBase.delayNs;
    for (size_t channel = 0; channel < frame.channels.size(); ++channel) {
        frame.channels[channel] =
            frontEnd_.Transfer(registers, static_cast<int>(channel), armedSignals_[channel], config_.noiseCodes);
        frame.inputs[channel] = armedInputs_.channels[channel];
        frame.noise[channel] = NoiseSource(seed_, frame.number, channel);
    }
    frame.ext = armedInputs_.ext;
    doneNs_ = CompletionNs(frame.timeBase, triggerNs);
    lastTriggerNs_ = triggerNs;
    phase_ = Phase::Capturing;
}

int64_t FrameStateMachine::CompletionNs(const TimeBase& timeBase, int64_t triggerNs) const
{
    const int64_t recordEndNs = triggerNs + timeBase.delayNs + timeBase.EndAddress() * timeBase.tsNs;
    // The latest of three instants: the trigger, since a negative delay can end the record before
    // it, the record's end, and the minimum frame time after arming. Armed at 0 with a record end
    // at 4 ms and a minimum of 10 ms, the frame completes at 10 ms.
    return std::max({triggerNs, recordEndNs, armNs_ + config_.minFrameMs * kNsPerMs});
}

void FrameStateMachine::Complete(const FpgaRegisterFile& registers)
{
    const CapturedFrame& frame = capturing_;
    ++framesSinceRestart_;
    ++completed_;
    lastOutcome_ = frame.triggered ? RunField::Triggered : RunField::Auto;
    for (size_t channel = 0; channel < extremes_.size(); ++channel) {
        const CodeSpan span = frame.RecordExtremes(static_cast<int>(channel));
        std::optional<CodeSpan>& kept = extremes_[channel];
        kept = kept ? CodeSpan{std::min(kept->low, span.low), std::max(kept->high, span.high)} : span;
    }
    sinceHandOver_.Add(frame);
    if (framesSinceRestart_ == 1)
        HandOver();
    if (registers[fpga_reg::kSweep] & kSingleFrame)
        phase_ = Phase::Idle;
    else
        Arm(registers, doneNs_ + config_.deadTimeMs * kNsPerMs);
}

void FrameStateMachine::HandOver()
{
    // With nothing new, memory_ keeps the frame it has.
    if (sinceHandOver_.Empty())
        return;
    memory_ = sinceHandOver_.Newest();
    for (size_t index = 0; index < sinceHandOver_.Size(); ++index)
        toShow_.Add(sinceHandOver_[index]);
    sinceHandOver_.Clear();
}

uint32_t FrameStateMachine::TakeCompleted() { return std::exchange(completed_, 0); }

std::optional<int64_t> FrameStateMachine::NextCompletionNs(const FpgaRegisterFile& registers)
{
    if (!Running())
        return std::nullopt;
    if (phase_ == Phase::Capturing)
        return doneNs_;
    if (phase_ != Phase::Armed)
        return std::nullopt;
    bool triggered = true;
    const std::optional<int64_t> trigger = NextTrigger(registers, triggered);
    if (!trigger)
        return std::nullopt;
    // This also looks ahead during the dead time, when armNs_ is in the future.
    return CompletionNs(DecodeTimeBase(registers), std::max(*trigger, armNs_));
}

RunField FrameStateMachine::Field(const FpgaRegisterFile& registers, int64_t nowNs) const
{
    if (!everRestarted_)
        return RunField::None;
    const bool waitsForTrigger = (registers[fpga_reg::kSweep] & kWaitForTrigger) != 0;
    const bool armed = phase_ == Phase::Armed && armNs_ <= nowNs;
    if (armed && nowNs < windowOpenNs_)
        return RunField::Armed;
    if (!waitsForTrigger && framesSinceRestart_ == 0)
        return RunField::Armed;
    // While waiting for a trigger, the last outcome shows until 100 ms after that trigger: with
    // one at 50 ms, an armed machine past its fill reports Ready from 150 ms on.
    if (waitsForTrigger && phase_ != Phase::Capturing &&
        (framesSinceRestart_ == 0 || (armed && nowNs - lastTriggerNs_.value_or(armNs_) >= kReadyAfterNs)))
        return RunField::Ready;
    return lastOutcome_.value_or(RunField::Armed);
}

std::pair<std::string, std::string> FrameStateMachine::DescribeTrigger(const FpgaRegisterFile& registers) const
{
    // Working on a copy leaves the cached setup and the armed inputs untouched.
    TriggerInputs inputs = armedInputs_;
    TakeTransfers(registers, inputs);
    const TriggerSetup setup = MakeTriggerSetup(registers, frontEnd_, inputs);
    return {TriggerDescription(setup), TriggerFallback(setup)};
}
