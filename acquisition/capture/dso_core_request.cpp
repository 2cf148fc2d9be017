// Sample requests of the other parts of the instrument, and the channel statistics that
// self-calibration and auto set-up take.

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/persistence_codes.h"
#include "platform/fpga_registers.h"

namespace {

// Serves a request in one of two ways: a posted one only merges its mask into the pending bits,
// any other is answered on the spot. On a running instrument that means forcing one frame with
// WaitForFrame, reading what the flags ask for and putting the registers back with
// RestartAfterRequest; a halted one is read as it stands. The statistics methods read both
// channels into the sample slots and reduce them to extremes, means or midpoints. ClipCode works
// on whatever those slots hold, so it has to come after the reads.
constexpr int64_t kAverageSettleMs = 50;
constexpr int kFrameWaitPolls = 5000;
constexpr int kIdleWaitPolls = 5001;
constexpr uint16_t kSingleFrameBit = 2;
constexpr uint16_t kAverageOn = 4;
constexpr uint16_t kSingleSweepValue = 3;

constexpr int kMinMaxWaitPolls = 2000;
constexpr int64_t kMinMaxPollMs = 10;
constexpr size_t kStatsFirst = 100;
constexpr size_t kStatsEnd = 6000;  // samples 100..5999
constexpr size_t kMidScanEnd = 6900;
constexpr size_t kMeansFirst = 10;
// Must stay equal to kStatsEnd - kMeansFirst (6000 - 10), because AcquireChMeans divides the sum
// of exactly that range by it.
constexpr int32_t kMeansCount = 5990;
// Codes outside this range mean the input clips.
constexpr int kClipLow = 10;
constexpr int kClipHigh = 250;

// Register 72 as the trigger control writes it for the stored sweep.
uint16_t SweepRegisterValue(int16_t sweep, int16_t persistenceSetting)
{
    if (sweep == kSweepSingle)
        return kSingleSweepValue;
    return static_cast<uint16_t>((sweep & 1) | persistence::SweepBits(persistenceSetting));
}

// Both limits still count as good codes: 10 and 250 pass, 9 and 251 clip.
bool Clips(int code) { return code < kClipLow || code > kClipHigh; }

}  // namespace

int DsoCore::Request(SampleRequest* req)
{
    if (req == nullptr || !Bound())
        return -1;
    requestFlags_ = req->Flags;
    // A posted request touches no hardware: its mask bits join those already pending, so 1
    // followed by 2 leaves 3, and the caller gets 0 without any data.
    if ((req->Flags & (request_flag::kPostMask | request_flag::kPostMaskAlt)) != 0) {
        pendingMask_ = static_cast<uint16_t>(pendingMask_ | req->Mask);
        return 0;
    }
    const DsoSettings settings = Settings();
    // Read once and used for both the wait and the restart, so that the registers are put back
    // only after a forced frame.
    const bool halted = settings.Halted();
    const bool average = settings.State(state_field::kAcqMode) == acq_mode::kAverage;
    if (!halted && !WaitForFrame(*req, average))
        return -1;

    // The first matching flag wins: a request that sets several gets extreme codes before
    // midpoints, and midpoints before waves.
    if ((req->Flags & request_flag::kExtremeCodes) != 0) {
        ReadExtremeCodes(*req);
    } else if ((req->Flags & request_flag::kMidLevels) != 0) {
        MeasureChMidpoints(req->MidLevel);
    } else if ((req->Flags & request_flag::kReadWaves) != 0) {
        CopyRequestedWaves(*req, halted, average);
    }

    if (!halted)
        RestartAfterRequest(average);
    return 0;
}

bool DsoCore::WaitForFrame(SampleRequest& req, bool average)
{
    Clock& clock = bus_->BusClock();
    DsoSettings settings = Settings();
    // Averaging is switched off first, with 50 ms on either side of the reset, so that the forced
    // frame is not taken in average mode.
    if (average) {
        bus_->WriteReg(fpga_reg::kAcquisitionMode, 0);
        clock.SleepFor(kAverageSettleMs);
        bus_->ResetAcquire();
        clock.SleepFor(kAverageSettleMs);
    }
    bus_->WriteReg(fpga_reg::kSweep,
                   static_cast<uint16_t>(settings.State(state_field::kTrigSweep) | kSingleFrameBit));
    bus_->ResetAcquire();
    SettledFlagWord(*runInfo_).store(0);
    // With a millisecond between polls the wait gives up after about 5 seconds; Status is filled
    // in only then.
    for (int polls = 0; polls < kFrameWaitPolls; ++polls) {
        if ((bus_->ReadReg(fpga_reg::kFrameDone) & 1) != 0)
            return true;
        clock.SleepFor(1);
    }
    req.Status = static_cast<uint16_t>(bus_->ReadRunStatus());
    return false;
}

void DsoCore::RestartAfterRequest(bool average)
{
    DsoSettings settings = Settings();
    bus_->StartAcquire();
    if (average)
        bus_->WriteReg(fpga_reg::kAcquisitionMode, kAverageOn);
    // Replaces the value with the single-frame bit that WaitForFrame left in the register.
    bus_->WriteReg(fpga_reg::kSweep, SweepRegisterValue(settings.State(state_field::kTrigSweep),
                                                       settings.State(state_field::kDisplayItem5)));
    bus_->StopAcquire();
    SettledFlagWord(*runInfo_).store(0);
    bus_->ResetAcquire();
}

void DsoCore::ReadExtremeCodes(SampleRequest& req)
{
    // Each register packs both channels, CH1 in the low byte and CH2 in the high one: 0xC832 gives
    // 50 for CH1 and 200 for CH2.
    const auto largest = static_cast<uint16_t>(bus_->ReadReg(fpga_reg::kLargestCodes));
    const auto smallest = static_cast<uint16_t>(bus_->ReadReg(fpga_reg::kSmallestCodes));
    if ((req.Mask & 1) != 0) {
        req.PeakA[0] = largest & 0xFF;
        req.PeakB[0] = smallest & 0xFF;
    } else if ((req.Mask & 2) != 0) {
        req.PeakA[1] = largest >> 8;
        req.PeakB[1] = smallest >> 8;
    }
}

void DsoCore::CopyRequestedWaves(SampleRequest& req, bool halted, bool average)
{
    const DsoSettings settings = Settings();
    if (halted) {
        if (settings.RunStatus() == run_status::kReady)
            bus_->WriteReg(fpga_reg::kHold, 1);
        bus_->WriteReg(fpga_reg::kReadLatch, 1);
        bus_->WriteReg(fpga_reg::kReadLatch, 0);
        for (int polls = 0; polls < kIdleWaitPolls && bus_->IsStateIdle() == 0; ++polls)
            bus_->BusClock().SleepFor(1);
    }
    const bool trace = (req.Flags & request_flag::kProcessedTrace) != 0;
    struct Wanted {
        uint8_t* buffer;
        uint32_t length;
    };
    const Wanted wanted[] = {{req.Buf1, req.Len1}, {req.Buf2, req.Len2}};
    for (int ch = 0; ch < static_cast<int>(kDsoChannelCount); ++ch) {
        const Wanted& want = wanted[ch];
        if ((req.Mask & (1u << ch)) == 0 || want.buffer == nullptr)
            continue;
        if (trace) {
            ReadDisplayFrame(ch, static_cast<int>(kRecordSamples));
            BuildTraces();
            std::copy_n(TraceSlot(ch).begin(), std::min<size_t>(want.length, kTraceBytes), want.buffer);
            continue;
        }
        ReadChFrame(ch);
        if (settings.Stopped() && average)
            ReadChFrame(ch);
        const size_t count = std::min<size_t>(want.length, kRecordSamples);
        // The copy slot gets the same samples because traces and measurements are made from it.
        // NoteFrameHeld then clears the filtered mark, so the next build can low-pass them once,
        // while the caller's buffer is filled from the sample slot and stays unfiltered.
        std::copy_n(SampleSlot(ch).begin(), count, CopySlot(ch).begin());
        NoteFrameHeld(ch, true);
        std::copy_n(SampleSlot(ch).begin(), count, want.buffer);
    }
}

void DsoCore::RequestAll()
{
    requestFlags_ = request_flag::kPostMaskAlt;
    pendingMask_ = static_cast<uint16_t>(pendingMask_ | 15);
}

// Gives 0 when nothing clips, 1 for CH1 and 2 for CH2; end is exclusive. CH2 clipping at index 200
// and CH1 at 300 gives 1.
int DsoCore::ClipCode(size_t first, size_t end) const
{
    // The last pair that clips decides, CH2 before CH1.
    int code = 0;
    for (size_t i = first; i < end; ++i) {
        if (Clips(SampleSlot(1)[i]))
            code = 2;
        else if (Clips(SampleSlot(0)[i]))
            code = 1;
    }
    return code;
}

int DsoCore::AcquireMinMax(ChannelPair min, ChannelPair max)
{
    if (!Bound())
        return -1;
    bus_->ResetAcquire();
    // Checked once before the first sleep, so a frame that is already there costs no delay. On a
    // timeout min and max stay untouched.
    bool framed = bus_->ReadReg(fpga_reg::kFrameDone) != 0;
    for (int polls = 0; polls < kMinMaxWaitPolls && !framed; ++polls) {
        bus_->BusClock().SleepFor(kMinMaxPollMs);
        framed = bus_->ReadReg(fpga_reg::kFrameDone) != 0;
    }
    if (!framed) {
        std::fputs("Cnt >2000 ", stdout);
        return -1;
    }
    for (int ch = 0; ch < static_cast<int>(kDsoChannelCount); ++ch) {
        ReadChFrame(ch);
        const auto samples = SampleSlot(ch).subspan(kStatsFirst, kStatsEnd - kStatsFirst);
        const auto [low, high] = std::ranges::minmax_element(samples);
        min[static_cast<size_t>(ch)] = *low;
        max[static_cast<size_t>(ch)] = *high;
    }
    return 0;
}

int DsoCore::AcquireChMeans(ChannelPair out)
{
    if (!Bound())
        return 0;
    for (int ch = 0; ch < static_cast<int>(kDsoChannelCount); ++ch) {
        ReadChFrame(ch);
        const auto samples = SampleSlot(ch).subspan(kMeansFirst, kStatsEnd - kMeansFirst);
        const int32_t sum = std::accumulate(samples.begin(), samples.end(), int32_t{0});
        // A sum of zero leaves the caller's entry as it was. Otherwise the mean is cut to a whole
        // code: 600000 / 5990 gives 100.
        if (sum != 0)
            out[static_cast<size_t>(ch)] = sum / kMeansCount;
    }
    return ClipCode(kMeansFirst, kStatsEnd);
}

int DsoCore::MeasureChMidpoints(ChannelPair out)
{
    if (!Bound())
        return 0;
    for (int ch = 0; ch < static_cast<int>(kDsoChannelCount); ++ch) {
        ReadChFrame(ch);
        const std::span<uint8_t> frame = SampleSlot(ch).first(kRecordSamples);
        const auto [low, high] = std::ranges::minmax_element(frame.subspan(kStatsFirst, kMidScanEnd - kStatsFirst));
        // Halfway between the extremes of samples 100 to 6899, rounded down: 40 and 201 give 120.
        // The sum is formed as int, so it cannot wrap at 255.
        const auto mid = static_cast<uint8_t>((*low + *high) / 2);
        // The samples in the slot are lost here; code that needs them afterwards has to read the
        // channel again.
        std::ranges::fill(frame, mid);
        // The most frequent code of a flat frame is the midpoint itself.
        out[static_cast<size_t>(ch)] = mid;
    }
    return ClipCode(kStatsFirst, kStatsEnd);
}
