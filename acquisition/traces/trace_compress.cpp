// One or more samples per screen column.

#include <algorithm>
#include <cmath>

#include "acquisition/traces/trace_builder.h"
#include "acquisition/traces/trace_columns.h"

namespace {

constexpr size_t kFrameModulus = kRecordSamples;
constexpr size_t kScanModulus = 3500;
// From 50 ms/div (index 26) on, the independent time base sweeps a scan display.
constexpr int kLastSweptTimebase = 25;
// A non-whole R is read with a margin of ten columns beyond the screen.
constexpr double kInterpolatedColumns = 710.0;
constexpr size_t kInterpolation = 10;
// Codes near the ADC's ends are clipping, not signal: the sample after a run only joins
// the column when it lies between them.
constexpr uint8_t kValidLow = 11;
constexpr uint8_t kValidHigh = 250;
constexpr size_t kScanPointsPerColumn = 5;
constexpr size_t kScanGapColumns = 10;
constexpr size_t kRollGapColumns = 4;
constexpr int64_t kRollPointsPerColumn = 10;

// index + step (index below the modulus, step at most it), wrapped without a division.
size_t Wrapped(size_t index, size_t step, size_t modulus)
{
    const size_t next = index + step;
    return next >= modulus ? next - modulus : next;
}

// The extremes of `count` samples from `index`, wrapping at `modulus`.
Extremes RunExtremes(std::span<const uint8_t> source, size_t index, size_t count, size_t modulus)
{
    Extremes e;
    const size_t head = std::min(count, modulus - index);
    e.JoinRun(source.data() + index, head);
    e.JoinRun(source.data(), count - head);
    return e;
}

void BlankSweepGaps(const SweepView& sweep, TraceSpan trace)
{
    if (sweep.runStatus == run_status::kScan && !sweep.rollWrapped) {
        const int64_t behind = (static_cast<int64_t>(kFrameModulus) - sweep.rollIndex) / kRollPointsPerColumn - 2;
        const auto first = static_cast<size_t>(std::max<int64_t>(behind, 0));
        ClearColumns(trace, first, first + kRollGapColumns);
    }
    if (sweep.ScanSweep()) {
        const size_t at = sweep.scanCount / kScanPointsPerColumn;
        if (at + kScanGapColumns < kTraceColumns)
            ClearColumns(trace, at, at + kScanGapColumns);
        else if (sweep.scanCount < kScanModulus)
            ClearColumns(trace, 2 * kTraceColumns - (at + kScanGapColumns), kTraceColumns);
    }
}

}  // namespace

int CompressTrace(const CompressBuffers& buffers, const CompressView& view, const SweepView& sweep,
                  const VerticalTransform& y, TraceSpan trace)
{
    const double r = view.pointsPerColumn;
    if (!(r > 0.0) || view.columns.first < 0 || view.columns.last < 0 || view.columns.first > view.columns.last)
        return -1;
    if (!sweep.KeepsTrace())
        std::fill(trace.begin(), trace.end(), 0);

    int64_t p = TruncatedCount(r);
    size_t index = 0;
    size_t modulus = kFrameModulus;
    int64_t last = std::min<int64_t>(view.columns.last, kTraceColumns - 1);
    if (sweep.RollDisplay()) {
        index = sweep.rollIndex;
    } else if (view.acqTimebaseIndex > kLastSweptTimebase && sweep.ScanSweep()) {
        modulus = kScanModulus;
        last = std::min<int64_t>(sweep.scanCount / kScanPointsPerColumn, kTraceColumns - 1);
    }

    std::span<const uint8_t> source = buffers.frame;
    if (r != std::trunc(r)) {
        const size_t room = std::min(buffers.frame.empty() ? 0 : buffers.frame.size() - 1,
                                     buffers.scratch.size() / kInterpolation);
        const auto steps = std::min(static_cast<size_t>(TruncatedCount(kInterpolatedColumns * r)), room);
        UpsampleLinear(buffers.scratch, buffers.frame, steps, kInterpolation);
        source = buffers.scratch;
        p = TruncatedCount(kInterpolation * r);
        modulus = kInterpolation * steps;
    }
    if (view.readyFixedDepth)
        p = TruncatedCount(static_cast<double>(p) * view.timebaseRatio);
    if (sweep.ScanSweep())
        p /= 2;
    if (modulus == 0 || modulus > source.size())
        return -1;

    const ScreenCodes codes = MakeScreenCodes(y, 1, 254, 255);
    index %= modulus;
    const size_t stride = static_cast<size_t>(p) % modulus;
    for (int64_t c = view.columns.first; c <= last; ++c) {
        // The last two columns stop short so the screen's last sample is not read past.
        const int64_t wanted = c >= last - 1 ? p : p + 1;
        const auto count = static_cast<size_t>(std::clamp<int64_t>(wanted, 1, static_cast<int64_t>(modulus)));
        Extremes e = RunExtremes(source, index, count, modulus);
        if (c != last) {
            const uint8_t after = source[Wrapped(index, count, modulus)];
            if (after >= kValidLow && after <= kValidHigh)
                e.Join(after);
        }
        StoreColumn(trace, static_cast<size_t>(c), codes, e);
        index = Wrapped(index, stride, modulus);
    }
    BlankSweepGaps(sweep, trace);
    return 0;
}
