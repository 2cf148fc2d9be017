// The FFT pass of the Math page: the page's side of the hand-over with the worker, then the
// spectrum into detector columns, the real-time, averaged and hold traces, the peaks and the
// intensity raster.

#include <algorithm>
#include <optional>

#include "acquisition/capture/dso_core.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "math/fft/fft_request.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

// Turns the worker's spectra into the traces and rasters of the FFT display. FftPass is the entry:
// a running page exchanges a job with the worker through TakeFftResult, a stopped one reads a
// stored slot again, and both hand the bins to ProcessSpectrum. The steps there run in a fixed
// order, because the averaged and hold traces need the detector columns and the peak search needs
// those traces. MathFftState carries everything between passes, including the count and slot of
// the posted job.
constexpr uint16_t kNewFrameBits = 3;
constexpr int kFrameConsumed = 4;
constexpr int32_t kMaxFramesCounted = 8192;
constexpr int32_t kSmallRasterPoints = 16384;
constexpr int32_t kSmallIncrement = 100;
constexpr int32_t kLargeIncrement = 180;
constexpr int kMaxHoldBit = 4;
constexpr int kMinHoldBit = 5;

// The detector of an averaged or hold trace's item: 0 off, then 1 + the detector.
int HoldDetector(int32_t value) { return value >= 1 && value <= 4 ? value - 1 : fft_detector::kPositivePeak; }

}  // namespace

// A stopped page has work only while the UI is busy, a running one when either new-frame bit is
// set.
bool TaskForMath::FftPassDue()
{
    if (IsStopped()) {
        if (services_.state.IsUiBusy() == 0)
            return false;
    } else if ((services_.core.GetConsumerBits() & kNewFrameBits) == 0) {
        return false;
    }
    // Set only once the pass is accepted, even if FftPass then stops early on a hidden source.
    services_.core.SetConsumerBits(kFrameConsumed);
    return true;
}

// Makes one exchange with the worker and returns true only if a result is ready to read. Input
// asked for at the end of one pass is fetched at the start of a later one.
bool TaskForMath::TakeFftResult(const FftLevelScale& scale)
{
    MathFftState& fft = *fft_;
    const int source = ItemValue(item::kFftSource);
    if (fft.fetchInput)
        services_.core.GetFftInput(fft.input, fft.points, &fft.inputRate);
    const auto count = static_cast<size_t>(fft.points);
    FftPost post;
    post.points = fft.points;
    post.slot = MagnitudeSlotFor(fft.points, fft.waterfall.index);
    post.position = fft.position;
    post.gain = scale.decibels ? services_.vertical.GetProbeRatio(source) : 1.0F;
    // The spans view the page's own buffers, cut to the current point count; they hold no copy.
    post.window = std::span<const float>(fft.window).first(count);
    post.samples = std::span<const uint8_t>(fft.input).first(count);
    // Only a post from an idle or invalidated record carries a new job; its result is read
    // back with the count and slot it was posted with.
    const uint32_t flags = fft.request->Flags();
    // Otherwise the old pair stays: if 65536 points were posted and 16384 are set now, the pending
    // result is still read as 65536.
    if (flags == 0 || (flags & fft_flag::kDiscard) != 0) {
        fft.postedPoints = post.points;
        fft.postedSlot = post.slot;
    }
    const FftPassOutcome outcome = fft.request->ExchangeOnPass(post);
    // While a job is awaited no new input is fetched, so the input buffer keeps its samples.
    fft.fetchInput = outcome != FftPassOutcome::kAwaiting;
    if (fft.fetchInput)
        services_.state.RequestFftInput();
    return outcome == FftPassOutcome::kReady;
}

void TaskForMath::FftPass()
{
    MathFftState& fft = *fft_;
    // FftPassDue must come last, as it marks the frame consumed; without a request or ring nothing
    // may be consumed.
    if (fft.request == nullptr || fft.ring == nullptr || !FftPassDue())
        return;
    const int source = ItemValue(item::kFftSource);
    if ((services_.state.GetSourceOnMask() & (1u << source)) == 0) {
        // hiddenReset limits the reset to the first pass with the source off, until the source is
        // shown again.
        if (!fft.hiddenReset)
            ResetFftTraces();
        fft.hiddenReset = true;
        return;
    }
    fft.hiddenReset = false;
    fft.position = static_cast<int16_t>(services_.vertical.GetChPos(source));
    const FftLevelScale scale = FftScale();
    if (IsStopped()) {
        // The worker may still write the ring for a job posted before the stop.
        if ((fft.request->Flags() & fft_flag::kPending) != 0)
            return;
    } else if (!TakeFftResult(scale)) {
        return;
    }
    const std::optional<int32_t> slot = FftReadSlot();
    // A zero count means nothing has been posted; an empty slot means a stopped waterfall without
    // rows.
    if (fft.postedPoints == 0 || !slot)
        return;
    // A spectrum has half as many bins as samples: 16384 points give 8192.
    const std::span<const float> bins = fft.ring->Values(*slot, static_cast<size_t>(fft.postedPoints / 2));
    if (!bins.empty())
        ProcessSpectrum(bins, scale);
}

void TaskForMath::ProcessSpectrum(std::span<const float> bins, const FftLevelScale& scale)
{
    MathFftState& fft = *fft_;
    const int32_t realTimeDetector = std::clamp(ItemValue(item::kRealTime), 0, 3);
    // One bit per detector, so that the columns needed are requested together. Real-time option 0
    // with Max Hold at 2 gives bits 0 and 1, a mask of 3.
    uint16_t mask = static_cast<uint16_t>(1u << realTimeDetector);
    for (const int32_t itemId : {item::kAverageDetector, item::kMaxHold, item::kMinHold})
        if (ItemValue(itemId) != 0)
            mask = static_cast<uint16_t>(mask | 1u << HoldDetector(ItemValue(itemId)));
    const int32_t start = ItemValue(item::kStartFreq);
    const int32_t end = ItemValue(item::kEndFreq);
    BuildFftColumns({bins, start, end, fft.width}, mask, scale, fft.detectors);
    fft.realTime = fft.detectors.Of(realTimeDetector);
    // Column 0 repeats column 1, so its own value does not reach the trace.
    fft.realTime[0] = fft.realTime[1];
    AverageAndHold();
    SearchPeaks();
    // A stopped page may show another slice on each pass, so it starts from an empty raster; a
    // running page paints over the earlier passes.
    if (IsStopped())
        fft.raster.fill(0);
    FftRasterLook look;
    look.position = scale.position;
    look.width = fft.width;
    look.increment = fft.postedPoints <= kSmallRasterPoints ? kSmallIncrement : kLargeIncrement;
    look.zoom = services_.state.GetZoomMode() == 1;
    PaintFftRaster(fft.realTime, look, fft.raster);
    PaintFftModeRasters(bins, scale, look);
    fft.record.updated = true;
    if (fft.labelRebuild || fft.inputRate != fft.spanRate) {
        // Cleared before the call, so that a rebuild requested during ApplyFftSpan would not be
        // lost.
        fft.labelRebuild = false;
        ApplyFftSpan(KeyArg{menu_key::kApply, 1, 0}, 0);
    }
}

// Each enabled trace folds in its own detector's columns and is then published under its own
// source; a disabled one is not updated.
void TaskForMath::AverageAndHold()
{
    MathFftState& fft = *fft_;
    const int32_t width = fft.width;
    if (ItemValue(item::kAverageDetector) != 0 || ItemValue(item::kSpectrumAverage) != 0) {
        const FftTrace& in = fft.detectors.Of(HoldDetector(ItemValue(item::kAverageDetector)));
        // The count saturates at 8192, so a long run cannot overflow it or return to the seeding
        // frame.
        fft.framesSoFar = std::min(fft.framesSoFar + 1, kMaxFramesCounted);
        services_.core.ResampleFloat(in, fft.averaged, fft.framesSoFar, ItemValue(item::kAverageCount));
        // The first frame only seeds the running average.
        if (fft.framesSoFar == 1)
            fft.averaged = in;
        services_.core.PutTraceFloat(source_id::kMath, fft.averaged);
    }
    const bool maxHold = ItemValue(item::kMaxHold) != 0;
    const bool minHold = ItemValue(item::kMinHold) != 0;
    if (maxHold || minHold) {
        const auto w = static_cast<size_t>(width);
        // The loop below ends at width - 1, so the slot after it is filled here: at width 500,
        // slot 500 copies column 0.
        fft.maxHold[w] = fft.maxHold[0];
        // These slots restart from the current trace on each pass and keep no earlier low.
        fft.minHold[0] = fft.minHold[1] = fft.minHold[w] = fft.realTime[w];
    }
    if (maxHold) {
        const FftTrace& in = fft.detectors.Of(HoldDetector(ItemValue(item::kMaxHold)));
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            if (in[x] > fft.maxHold[x])
                fft.maxHold[x] = fft.maxHold[kFftColumns + x] = in[x];
        }
        fft.maxHold[0] = fft.maxHold[kFftColumns] = fft.maxHold[1];
        services_.core.PutTraceFloat(source_id::kFftMaxHold, fft.maxHold);
        services_.state.ShowHoldTrace(kMaxHoldBit);
    }
    if (minHold) {
        const FftTrace& in = fft.detectors.Of(HoldDetector(ItemValue(item::kMinHold)));
        for (size_t i = 0; i < kFftTraceValues; ++i)
            fft.minHold[i] = std::min(fft.minHold[i], in[i]);
        // Overwrites the second set with the first, as the two must match.
        std::copy_n(fft.minHold.begin(), kFftColumns, fft.minHold.begin() + kFftColumns);
        services_.core.PutTraceFloat(source_id::kFftMinHold, fft.minHold);
        services_.state.ShowHoldTrace(kMinHoldBit);
    }
}

void TaskForMath::SearchPeaks()
{
    MathFftState& fft = *fft_;
    // Type 0, markers off, borrows the auto source, so the type can index the table without a
    // check.
    constexpr std::array<int32_t, 4> kSourceItems{item::kAutoMarkSource, item::kAutoMarkSource,
                                                  item::kThresholdMarkSource, item::kManualMarkSource};
    const int32_t type = std::clamp(ItemValue(item::kMarkType), 0, 3);
    // The order follows the Mark Src options: real-time, averaged, max hold, min hold.
    const FftTrace* traces[] = {&fft.realTime, &fft.averaged, &fft.maxHold, &fft.minHold};
    const int32_t markSource = std::clamp(ItemValue(kSourceItems[static_cast<size_t>(type)]), 0, 3);
    const FftReadoutScale readout = FftReadout(false);
    FftPeakSearch search;
    search.type = type;
    search.points = ItemValue(item::kMarkPoints);
    // Converts the level to trace codes: position 100, level 10 and 0.5 units per code give 120.
    search.threshold = readout.position + static_cast<float>(fft.thresholdLevel / readout.unitsPerCode);
    search.width = fft.width;
    search.spanBins = ItemValue(item::kEndFreq) - ItemValue(item::kStartFreq);
    FindFftPeaks(*traces[markSource], search, fft.peaks);
}
