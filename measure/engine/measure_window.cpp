/*
 * Chooses which part of a channel's record is measured and counts how often each sample code
 * occurs there. The builders clear the old window, pick a span from the roll counters or from
 * screen columns, then store it and fill the histogram. The window is kept per channel but the
 * histogram is shared by the whole engine, so its counts must be used before the next build.
 */
#include "measure/engine/measure_window.h"

#include <algorithm>

#include "core/state/run_codes.h"

namespace {

constexpr int kLastRecordIndex = static_cast<int>(kRecordSampleCount) - 1;
constexpr int kScreenColumns = static_cast<int>(kScreenPixels);

struct WindowSpan {
    int first = 0;
    int last = 0;
    int firstDataPixel = 0;
};

// Until the roll buffer has wrapped, only the samples up to the roll index are taken. The first
// data column moves left as they arrive: 3000 samples short of a full record gives column 300.
WindowSpan ScanSpan(const MeasureAcquisition& acq)
{
    if (acq.GetRollWrapped() != 0)
        return {0, kLastRecordIndex, 0};
    const auto r = static_cast<int>(std::min<uint32_t>(acq.GetRollIndex(), kRecordSampleCount));
    return {0, std::min(r, kLastRecordIndex), (static_cast<int>(kRecordSampleCount) - r) / 10};
}

// Pixel columns from the first data pixel on, turned into sample indexes.
WindowSpan PixelSpan(const MeasureEngine& engine, ChannelIndex ch, bool windowOn)
{
    const MeasureAcquisition& acq = *engine.inputs.acquisition;
    const int p0 = acq.GetStartPx(0);
    const int p1 = acq.GetEndPx(0);
    int start = 0;
    int end = p1 + 1 - p0;
    if (windowOn) {
        // The two window columns may be in either order. With a trace from 100 to 500 and columns
        // 450 and 200, start is 100 and end 350, both counted from the trace's start.
        const int lo = std::min(engine.windowColumns[0], engine.windowColumns[1]);
        const int hi = std::max(engine.windowColumns[0], engine.windowColumns[1]);
        start = lo > p0 ? lo - p0 : 0;
        end = hi < p1 ? hi - p0 : p1 + 1 - p0;
    } else if (ch == ChannelIndex::kMath) {
        start = p0 + 1;
        end = p1 - 1;
    }
    const auto n = static_cast<int64_t>(engine.sampleCount);
    const auto toSample = [n](int pixel) {
        // The 64-bit n keeps the product from overflowing. Column kScreenColumns maps to n itself,
        // one past the last sample, which InclusiveLast trims.
        return static_cast<int>(n * std::clamp(pixel, 0, kScreenColumns) / kScreenColumns);
    };
    return {toSample(start), toSample(end), p0};
}

void StoreAndCount(MeasureEngine& engine, ChannelIndex ch, const WindowSpan& span, bool codesInside)
{
    MeasureChannelState& state = engine.Of(ch);
    state.window.samples = state.samples.data();
    state.window.first = static_cast<uint16_t>(span.first);
    state.window.last = static_cast<uint16_t>(span.last);
    state.window.firstDataPixel = static_cast<uint16_t>(span.firstDataPixel);
    const int last = InclusiveLast(engine, ch);
    for (int i = span.first; i <= last; ++i) {
        const uint16_t code = state.samples[static_cast<size_t>(i)];
        if (code < engine.histogram.size() && (!codesInside || IsCounted(code)))
            ++engine.histogram[code];
    }
}

void ClearWindow(MeasureEngine& engine, ChannelIndex ch)
{
    engine.histogram.fill(0);
    MeasureWindow& window = engine.Of(ch).window;
    // pixelsPerSample is not part of the span and must survive the reset; the two-source items
    // multiply by it to find columns.
    const float pixelsPerSample = window.pixelsPerSample;
    window = MeasureWindow{};
    window.pixelsPerSample = pixelsPerSample;
}

bool ScanDisplay(const MeasureAcquisition& acq, ChannelIndex ch)
{
    return acq.GetWaveType() == wave_type::kSlow && acq.GetRunStatus(AcquisitionOf(ch)) != run_status::kStop;
}

}  // namespace

int InclusiveLast(const MeasureEngine& engine, ChannelIndex ch)
{
    return std::min(static_cast<int>(engine.Of(ch).window.last), static_cast<int>(engine.sampleCount) - 1);
}

void BuildHistogram(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return;
    ClearWindow(engine, ch);
    if (!engine.inputs.Complete())
        return;
    const MeasureAcquisition& acq = *engine.inputs.acquisition;
    // This looks at the wave type alone, so a stopped slow record still drops codes 0 and 255 even
    // when it takes the pixel span.
    const bool scanCodes = acq.GetWaveType() == wave_type::kSlow;
    WindowSpan span;
    if (ScanDisplay(acq, ch) && acq.GetRollMode() == 0)
        span = ScanSpan(acq);
    else if (acq.GetRollMode() == 1 && acq.GetIndependentMode())
        span = {0, static_cast<int>(std::min<uint32_t>(acq.GetScanCount(), kLastRecordIndex)), 0};
    else
        span = PixelSpan(engine, ch, engine.inputs.settings->GetWindowOn());
    StoreAndCount(engine, ch, span, scanCodes);
}

void BuildCalHistogram(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsInputChannel(ch))
        return;
    ClearWindow(engine, ch);
    if (!engine.inputs.Complete())
        return;
    const MeasureAcquisition& acq = *engine.inputs.acquisition;
    const WindowSpan span = ScanDisplay(acq, ch) ? ScanSpan(acq) : PixelSpan(engine, ch, engine.inputs.settings->GetWindowOn());
    StoreAndCount(engine, ch, span, acq.GetWaveType() == wave_type::kSlow);
}
