/*
 * Turns a channel's stored bytes into 16-bit screen codes through one lookup table per call, built
 * from the vertical transform passed in. Control takes one of two paths: an interpolated view
 * thins the upsampled points by a whole step, while the others copy the frame with the roll or
 * scan position applied. Neither path keeps state. The averaging routine stands apart from them
 * and works on a history that its caller owns and passes back for each frame.
 */
#include "acquisition/capture/measure_samples.h"

#include <algorithm>
#include <cstdio>

#include "acquisition/traces/trace_columns.h"

namespace {

// Every k-th upsampled point, k chosen so that the count fits the caller's room and k divides
// the points per column.
int FromUpsampled(const MeasureBuffers& buffers, const MeasureView& view, const ScreenCodes& codes,
                  std::span<uint16_t> out)
{
    const int64_t g = UpsampledPointsPerColumn(view.zoom, view.windowWord, view.insertFactor);
    const int64_t points = static_cast<int64_t>(kTraceColumns) * g;
    // True only for g below 1. Stopping here also keeps a zero point count from reaching the
    // division by `taken`.
    if (points < static_cast<int64_t>(kTraceColumns)) {
        std::printf("Error : SoftGap = %d\n", static_cast<int>(g));
        return -1;
    }
    int64_t taken = points;
    const auto len = static_cast<int64_t>(out.size());
    if (points > len) {
        taken = 1;
        for (int64_t t = len; t > 1; --t) {
            // The largest count that fits wins. With g = 4 and room for two codes per column, t =
            // 2 * kTraceColumns gives step 2, which divides 4. Room for less than one code per
            // column always fails, as the step then exceeds g.
            if (points % t == 0 && g % (points / t) == 0) {
                taken = t;
                break;
            }
        }
        if (taken == 1) {
            std::printf("Error : templen = %d\n", 1);
            return -1;
        }
    }
    const int64_t step = points / taken;
    // The smaller of count and span bounds the reads, so fewer than `taken` codes may be
    // delivered.
    const int64_t valid = std::min<int64_t>(buffers.upsampleCount, static_cast<int64_t>(buffers.upsample.size()));
    int delivered = 0;
    for (int64_t i = 0; i < taken && i * step < valid; ++i)
        out[static_cast<size_t>(delivered++)] = codes[buffers.upsample[static_cast<size_t>(i * step)]];
    return delivered;
}

int FromFrame(const MeasureBuffers& buffers, const MeasureView& view, const ScreenCodes& codes,
              std::span<uint16_t> out)
{
    // The frame is 7000 samples; a longer request gets the frame, not what lies behind it.
    const size_t frame = std::min(buffers.frame.size(), kRecordSamples);
    size_t count = std::min(out.size(), frame);
    size_t first = 0;
    if (view.sweep.RollDisplay()) {
        // The copy starts at the roll index and wraps: with count 7000 and index 6999 it reads
        // 6999, 0, 1 and so on. The zero test avoids a modulo by zero.
        first = count == 0 ? 0 : view.sweep.rollIndex % count;
    } else if (view.sweep.ScanSweep()) {
        count = std::min<size_t>(count, view.sweep.scanCount);
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = codes[buffers.frame[(first + i) % count]];
    return static_cast<int>(count);
}

}  // namespace

int MeasureSamples(const MeasureBuffers& buffers, const MeasureView& view, const VerticalTransform& y,
                   std::span<uint16_t> out)
{
    if (!view.holdsFrame)
        return 0;
    const ScreenCodes codes = MakeScreenCodes(y, 0, 255, 255);
    return view.interpolated ? FromUpsampled(buffers, view, codes, out) : FromFrame(buffers, view, codes, out);
}

void RunningAverage(std::span<float, kAverageValues> history, std::span<const float, kAverageValues> in,
                    std::span<float, kAverageValues> out, int frames, int limit)
{
    // Seeds both halves of the history and leaves `out` as it was passed.
    if (frames == 1) {
        std::copy(in.begin(), in.end(), history.begin());
        return;
    }
    // No frame count below one makes sense; one weighs the new frame alone.
    const float m = static_cast<float>(std::max(std::min(limit, frames), 1));
    for (size_t c = 0; c < kTraceColumns; ++c) {
        // With m = 4, history 10 and a new value of 18, the result is (18 + 30) / 4 = 12. While
        // frames stay within the limit this is the plain mean; beyond it, older frames fade.
        const float value = (in[c] + (m - 1.0f) * history[c]) / m;
        history[c] = value;
        out[c] = value;
        out[kTraceColumns + c] = value;
    }
}
