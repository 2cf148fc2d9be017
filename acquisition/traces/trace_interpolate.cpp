// Fewer samples than screen columns: the frame is upsampled 100 times and the trigger
// crossing places it between two samples.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/traces/trace_builder.h"
#include "acquisition/traces/trace_columns.h"

namespace {

constexpr int64_t kUpsampling = 100;
// From 50 ms/div on, an AUTO sweep is upsampled by straight lines.
constexpr int kFirstLinearTimebase = 26;
constexpr int16_t kAutoSweep = 0;
// Points of a trigger snippet that are upsampled, and how far the crossing is looked for.
constexpr size_t kSnippetSamples = 50;
constexpr int kCrossingLimit = 5000;
// Steps before the first one the table can compute.
constexpr int64_t kSincLeadIn = 10;
// A crossing beyond the span leaves a negative count: a screen's worth is taken instead.
constexpr int32_t kFallbackCount = 7000;
// Offset word of a channel before its trigger placement: the frame starts ten samples early.
constexpr int32_t kFrameLeadOffset = 10;
// Spans and window words of a loaded record are kept where the arithmetic cannot overflow.
constexpr int64_t kCountLimit = 1'000'000'000'000;
// Interpolated codes keep 0 and 255 free.
constexpr uint8_t kValidLow = 1;
constexpr uint8_t kValidHigh = 254;

// The trigger channel's snippet, upsampled, gives the crossing and the channel's offset word.
void PlaceTrigger(const InterpolateBuffers& buffers, const CrossingSearch& search, int64_t g, int channel,
                  InterpolationPlacement& placement)
{
    const size_t made = UpsampleSinc(buffers.upsample, buffers.snippet, kSnippetSamples);
    std::fill(buffers.upsample.begin() + static_cast<ptrdiff_t>(made), buffers.upsample.end(), 0);
    int crossing = kDefaultCrossing;
    const bool found = FindCrossing(search, buffers.upsample, 0, kCrossingLimit, 1.0, crossing) == 0;
    placement.crossing = crossing;
    placement.offsetWord[static_cast<size_t>(channel)] =
        found ? static_cast<int32_t>(crossing / g) : kNoCrossingOffset;
}

// The frame through the table into the scratch area, then the part behind the screen into
// UpsampleBuf, shifted by the crossing's phase and the display read's remainder.
int32_t UpsampleThroughTable(const InterpolateBuffers& buffers, const InterpolateView& view, int64_t g,
                             int32_t crossing, int64_t span)
{
    if (span > kSincLeadIn)
        UpsampleSinc(buffers.scratch, buffers.frame, static_cast<size_t>(span));
    int64_t lead = crossing - view.interpPhase;
    if (lead < 0)
        lead = kDefaultCrossing;
    int64_t count = span * kUpsampling - lead;
    if (count < 0)
        count = kFallbackCount;
    int64_t from = lead + int64_t{view.interpRemainder} * g;
    if (from < 1)
        from = 0;
    // A span or remainder from a loaded record may reach past either buffer.
    const auto scratchSize = static_cast<int64_t>(buffers.scratch.size());
    count = std::min({count, static_cast<int64_t>(buffers.upsample.size()), std::max<int64_t>(scratchSize - from, 0)});
    if (count > 0)
        std::memmove(buffers.upsample.data(), buffers.scratch.data() + from, static_cast<size_t>(count));
    return static_cast<int32_t>(count);
}

void FillColumns(std::span<const uint8_t> points, const InterpolateView& view, int64_t g, const ScreenCodes& codes,
                 TraceSpan trace)
{
    const int64_t last = std::min<int64_t>(view.columns.last, kTraceColumns - 1);
    const auto size = static_cast<int64_t>(points.size());
    int64_t at = 0;
    for (int64_t c = view.columns.first; c <= last && at + g < size; ++c, at += g) {
        Extremes e;
        e.JoinRun(points.data() + at, static_cast<size_t>(g));
        const uint8_t after = points[static_cast<size_t>(at + g)];
        if (after >= kValidLow && after <= kValidHigh)
            e.Join(after);
        StoreColumn(trace, static_cast<size_t>(c), codes, e);
    }
}

}  // namespace

int FindCrossing(const CrossingSearch& search, std::span<const uint8_t> buf, int start, int limit, double scale,
                 int& out)
{
    if (search.skip) {
        out = kDefaultCrossing;
        return -1;
    }
    const double from = std::clamp(std::trunc(start * scale), 0.0, static_cast<double>(buf.size()));
    return ScanForCrossing(buf, static_cast<int>(from), limit, search.level, search.rising, out);
}

int32_t InterpolationPlacement::TriggerOffsetWord(int triggerChannel) const
{
    if (triggerChannel < 0 || static_cast<size_t>(triggerChannel) >= kDsoChannelCount)
        return kNoCrossingOffset;
    return offsetWord[static_cast<size_t>(triggerChannel)];
}

int64_t UpsampledPointsPerColumn(bool zoom, int64_t windowWord, double insertFactor)
{
    if (zoom)
        return std::clamp<int64_t>(windowWord, 0, kCountLimit);
    if (!(insertFactor > 0.0))
        return 0;
    return TruncatedCount(static_cast<double>(kUpsampling) / insertFactor);
}

int InterpolateTrace(const InterpolateBuffers& buffers, const InterpolateView& view, const CrossingSearch& search,
                     const VerticalTransform& y, InterpolationPlacement& placement, UpsampleExtent extent,
                     TraceSpan trace)
{
    if (view.triggerBeforeRecord || view.channel < 0 || static_cast<size_t>(view.channel) >= kDsoChannelCount)
        return -1;
    if (!view.keepTrace)
        std::fill(trace.begin(), trace.end(), 0);
    const int64_t g = UpsampledPointsPerColumn(view.zoom, view.windowWord, view.insertFactor);
    if (g < 1 || view.columns.first < 0 || view.columns.last < 0 || view.columns.first > view.columns.last)
        return -1;
    const int64_t span = std::clamp(view.zoom ? view.windowLast - view.windowFirst : view.spanUpper - view.spanLower,
                                    -kCountLimit, kCountLimit);
    const int64_t half = span / 2;
    const auto ch = static_cast<size_t>(view.channel);
    placement.offsetWord[ch] = view.zoom ? 0 : kFrameLeadOffset;

    if (view.acqTimebaseIndex >= kFirstLinearTimebase && view.trigSweep == kAutoSweep) {
        extent.span = 2 * half;
        const auto steps = static_cast<size_t>(std::max<int64_t>(2 * half, 0));
        extent.count = static_cast<int32_t>(UpsampleLinear(buffers.upsample, buffers.frame, steps, kUpsampling));
    } else {
        if (view.channel == view.triggerChannel)
            PlaceTrigger(buffers, search, g, view.channel, placement);
        extent.span = 2 * half + placement.TriggerOffsetWord(view.triggerChannel) + kSincLeadIn;
        extent.count = UpsampleThroughTable(buffers, view, g, placement.crossing, extent.span);
    }
    FillColumns(buffers.upsample, view, g, MakeScreenCodes(y, 1, 254, 254), trace);
    return 0;
}
