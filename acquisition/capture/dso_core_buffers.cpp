// The acquisition core's buffers and traces, its one-line flags and counters, the knob-busy
// rule of pass/fail and the per-pass frame processing.

#include <algorithm>
#include <cmath>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/traces/trace_transform.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/fpga/fpga_bus.h"

namespace {

constexpr uint16_t kConsumerChannels = 1;
constexpr uint16_t kConsumerRaster = 2;
constexpr int kConsumerClear = 4;
// Volts, offset, pre-trigger and time-base knob codes hold off the pass/fail judgement.
constexpr int kJudgementKnobs[] = {67, 68, 70, 71, 73, 74, 76, 77};
constexpr int64_t kKnobQuietMs = 100;
// Bits of shown reference sources in the source on-mask, and their sources.
constexpr size_t kReferenceSources[] = {6, 7};
// Computed sources that take stored traces.
constexpr int kFirstComputedSource = 3;
constexpr int kLastComputedSource = 5;

bool InRange(int source, int first, int last) { return source >= first && source <= last; }

}  // namespace

// Dereferences runInfo_ unchecked, so a caller first tests Bound() or the pointer itself.
DsoSettings DsoCore::Settings() const { return DsoSettings(*runInfo_); }

// The modulo keeps the index inside the array but does not reject a bad source: 11 would land on
// slot 0. Public methods therefore check the range first. The span is writable although the method
// is const, because it points into the separately allocated buffers.
std::span<uint8_t, kSampleBufBytes> DsoCore::SampleSlot(int source) const
{
    return buffers_->sampleBuf[static_cast<size_t>(source) % kDsoSourceCount];
}

std::span<uint8_t, kSampleBufBytes> DsoCore::CopySlot(int source) const
{
    return buffers_->copyBuf[static_cast<size_t>(source) % kDsoSourceCount];
}

std::span<uint8_t, kTraceBytes> DsoCore::TraceSlot(int source) const
{
    return buffers_->traceBuf[static_cast<size_t>(source) % kDsoSourceCount];
}

int DsoCore::Init(FpgaBus* bus, _SysRunInfo* runInfo)
{
    buffers_->extraTraces.fill(0);
    for (SampleBlock& copy : buffers_->copyBuf)
        copy.fill(0);
    for (TraceBlock& trace : buffers_->traceBuf)
        trace.fill(0);
    frameCount_ = 0;
    // With either pointer null an earlier binding stays in force, though the buffers and the frame
    // count above are already cleared.
    if (bus != nullptr && runInfo != nullptr) {
        bus_ = bus;
        runInfo_ = runInfo;
    }
    return -1;
}

const uint8_t* DsoCore::GetTraceBuffer(int source) const
{
    if (!InRange(source, 0, static_cast<int>(kDsoSourceCount) - 1))
        return nullptr;
    // This is the live trace, not a copy, so its content changes when the slot is next written or
    // cleared.
    return TraceSlot(source).data();
}

int DsoCore::CopyTrace(int ch, std::span<uint8_t> dst)
{
    // A destination shorter than a whole trace is refused rather than partly filled.
    if (!InRange(ch, 0, 1) || dst.size() < kTraceBytes)
        return -1;
    std::ranges::copy(TraceSlot(ch), dst.begin());
    return static_cast<int>(kTraceBytes);
}

int DsoCore::PutTrace(int src, std::span<const uint8_t> data)
{
    // Only math and FFT slots 3..5 can be stored from outside. Data beyond the first 1400 bytes is
    // ignored.
    if (!InRange(src, kFirstComputedSource, kLastComputedSource) || data.size() < kTraceBytes)
        return -1;
    std::copy_n(data.begin(), kTraceBytes, TraceSlot(src).begin());
    return 0;
}

int DsoCore::PutTraceFloat(int src, std::span<const float> values)
{
    if (!InRange(src, kFirstComputedSource, kLastComputedSource) || values.size() < kTraceBytes)
        return -1;
    std::ranges::transform(values.first(kTraceBytes), TraceSlot(src).begin(), [](float value) {
        // NaN is replaced first, because clamp would let it through and converting it to an
        // integer is undefined. The clamp does the same service for large values: 300.7 becomes
        // 255, -3.2 becomes 0 and 99.9 becomes 99.
        return static_cast<uint8_t>(std::isnan(value) ? 0.0f : std::clamp(std::trunc(value), 0.0f, 255.0f));
    });
    return 0;
}

int DsoCore::CopyTraceWords(int src, std::span<uint16_t> dst)
{
    if (!InRange(src, 0, static_cast<int>(kDsoSourceCount) - 1) || dst.size() < kTraceBytes)
        return -1;
    // Each trace byte is widened to one 16-bit word, so both the size check and the returned 1400
    // count words, not bytes.
    std::ranges::copy(TraceSlot(src), dst.begin());
    return static_cast<int>(kTraceBytes);
}

int DsoCore::ClearTrace(int src)
{
    if (!InRange(src, 0, static_cast<int>(kDsoSourceCount) - 1))
        return -1;
    std::ranges::fill(TraceSlot(src), 0);
    return 0;
}

int DsoCore::ClearChCopy(int src)
{
    if (!InRange(src, 0, static_cast<int>(kDsoSourceCount) - 1))
        return -1;
    std::ranges::fill(CopySlot(src), 0);
    // Without this the zeros would still count as a held frame of the channel.
    NoteFrameHeld(src, false);
    return 0;
}

int DsoCore::ClearChSamples(int src)
{
    if (!InRange(src, 0, static_cast<int>(kDsoSourceCount) - 1))
        return -1;
    std::ranges::fill(SampleSlot(src), 0);
    return 0;
}

// Covers CH1 and CH2 only; math, FFT, reference and mask slots and the deep memory keep their
// content.
int DsoCore::ClearAllBuffers()
{
    for (int ch = 0; ch < static_cast<int>(kDsoChannelCount); ++ch) {
        ClearChSamples(ch);
        ClearChCopy(ch);
        ClearTrace(ch);
    }
    return 0;
}

int DsoCore::CopyChCopy(int ch, std::span<uint8_t> dst, int len)
{
    if (!InRange(ch, 0, 1) || dst.empty() || len < 0)
        return -1;
    // The smallest limit wins: len 10000 into a 9000-byte destination copies 8192. Negative
    // lengths are refused above, since the cast would turn them into huge counts.
    const size_t count = std::min({static_cast<size_t>(len), dst.size(), kSampleBufBytes});
    std::copy_n(CopySlot(ch).begin(), count, dst.begin());
    return static_cast<int>(count);
}

// Fills the sample buffer, not the trace; ProcessFrame turns its first 1400 bytes into the visible
// trace while the reference is shown.
int DsoCore::LoadRefSamples(int src, std::span<const uint8_t> data, int len)
{
    if (!InRange(src, 6, 7) || data.empty() || len <= 0)
        return -1;
    const size_t count = std::min({static_cast<size_t>(len), data.size(), kSampleBufBytes});
    std::copy_n(data.begin(), count, SampleSlot(src).begin());
    return static_cast<int>(count);
}

int DsoCore::GetFftInput(std::span<uint8_t> dst, int len, double* rate)
{
    if (dst.empty() || len < 0)
        return -1;
    // A len of 0 with a non-empty destination copies nothing but still delivers the rate below.
    const size_t count = std::min({static_cast<size_t>(len), dst.size(), kFftInputBytes});
    std::copy_n(buffers_->fftInput.begin(), count, dst.begin());
    if (rate != nullptr)
        *rate = fftSampleRate_;
    return static_cast<int>(count);
}

// A running guide asks for both channels whatever is pending. Otherwise pass/fail adds its own
// source: pending 1 with source 1 gives 1 | 2 = 3. The null test lets this be called before Init
// has bound anything.
uint16_t DsoCore::GetPendingMask() const
{
    if (runInfo_ != nullptr && Settings().State(state_field::kGuideRunning) != 0)
        return 3;
    if (passFailEnable_ == 1)
        return static_cast<uint16_t>(pendingMask_ | 1u << (passFailSource_ & 1));
    return pendingMask_;
}

void DsoCore::ClearDoneMask() { doneMask_ = 0; }
void DsoCore::ResetDoneMask() { doneMask_ = 0; }
void DsoCore::SetReqFlags(uint16_t flags) { requestFlags_ = flags; }
void DsoCore::ClearNewFrame() { newFrame_ = 0; }
void DsoCore::SetQueryFetchMask(uint32_t mask) { queryFetchMask_ = mask; }
uint32_t DsoCore::GetQueryFetchMask() const { return queryFetchMask_; }

int DsoCore::SetConsumerBits(int value)
{
    // Values are compared whole, so 3 is ignored and setting both bits takes two calls.
    if (value == kConsumerChannels || value == kConsumerRaster) {
        consumerBits_ = static_cast<uint16_t>(consumerBits_ | value);
    } else if (value == kConsumerClear) {
        consumerBits_ = 0;
        doneMask_ = 0;
    }
    return -1;
}

uint16_t DsoCore::GetConsumerBits() const { return consumerBits_; }
void DsoCore::ClearFrameCount() { frameCount_ = 0; }
void DsoCore::SetMathSyncFlag(uint8_t value) { mathSyncFlag_ = value; }
uint8_t DsoCore::GetMathSyncFlag() const { return mathSyncFlag_; }
void DsoCore::SetMathRedrawFlag(uint8_t value) { mathRedrawFlag_ = value; }
uint8_t DsoCore::GetMathRedrawFlag() const { return mathRedrawFlag_; }
void DsoCore::SetRecordActive(uint8_t value) { recordActive_ = value; }
uint8_t DsoCore::GetRecordActive() const { return recordActive_; }

uint8_t* DsoCore::SetPassFailHold(uint8_t value)
{
    passFailHold_ = value;
    // The caller gets the member's own address, so a write through it changes the hold without
    // another call here.
    return &passFailHold_;
}

void DsoCore::TrackKnobTurn(int keyCode)
{
    if (!Bound())
        return;
    const int64_t now = bus_->BusClock().NowMs();
    // While pass/fail is inactive the time is kept current and the flag down, so an earlier knob
    // turn cannot hold off the judgement once it is switched on.
    if ((Settings().State(state_field::kFuncActive) & kPassFailActiveBits) == 0) {
        lastKnobTurnMs_ = now;
        knobBusy_ = 0;
        return;
    }
    if (std::ranges::find(kJudgementKnobs, keyCode) != std::end(kJudgementKnobs)) {
        lastKnobTurnMs_ = now;
        // Each further turn restarts the quiet time. After a turn at 1000 ms the flag still stands
        // at 1100 ms and drops on the first call from 1101 ms on, so other key codes must keep
        // arriving here for it to clear.
        knobBusy_ = 1;
    } else if (now - lastKnobTurnMs_ > kKnobQuietMs) {
        knobBusy_ = 0;
        lastKnobTurnMs_ = now;
    }
}

// Redraws references from their stored samples on each call, so a changed position, scale or
// inversion shows without loading them again.
void DsoCore::ProcessFrame()
{
    if (!Bound())
        return;
    DsoSettings settings = Settings();
    const uint16_t shown = settings.State(state_field::kSourceOnMask);
    for (const size_t source : kReferenceSources) {
        if (((shown >> source) & 1) == 0)
            continue;
        const VerticalSourceRecord vertical = settings.Vertical(static_cast<int>(source));
        const int acqPosition = vertical.Get(vertical_record::kAcqPosition);
        const int position = vertical.Get(vertical_record::kPosition);
        // The step at capture over the step of now: a reference taken at 200 mV/div and shown at
        // 100 mV/div is stretched by 2. The cast prevents an integer division.
        const double ratio = static_cast<double>(VoltsPerDivAt(vertical.Get(vertical_record::kAcqIndex))) /
                             VoltsPerDivAt(vertical.Get(vertical_record::kIndex));
        const InvertMapping invert = InvertMappingOf(vertical.Get(vertical_record::kInvertWord), acqPosition);
        const std::span<const uint8_t> samples = SampleSlot(static_cast<int>(source)).first(kTraceBytes);
        std::ranges::transform(samples, TraceSlot(static_cast<int>(source)).begin(), [&](uint8_t code) {
            // Code 0 stays 0 instead of being scaled, so cleared samples do not turn into a line
            // somewhere on the screen.
            if (code == 0)
                return uint8_t{0};
            // The distance from the captured position is scaled and then laid at the present one.
            // With base 0, sign 1, captured position 128, position 100 and ratio 2, code 150 gives
            // 100 + 2 * 22 = 144.
            const double value = position + ratio * (invert.base + invert.sign * code - acqPosition);
            return static_cast<uint8_t>(std::clamp(std::trunc(value), 0.0, 255.0));
        });
    }
    // While halted the channel traces are rebuilt on each call, so setting changes reach the frame
    // in memory; otherwise a rebuild waits for SetNewFrame or another setter of the flag.
    if (settings.Halted() || newFrame_ != 0)
        BuildTraces();
}
