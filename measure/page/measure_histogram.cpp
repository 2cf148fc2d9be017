/*
 * Builds two fading histograms from a raster of hit counts: one sums each row of the window, the
 * other each column. Each pass adds the new hits to a running count, sets how much that count
 * loses per pass, and hands the range to Fade, which subtracts the loss and scales the bars to the
 * largest count. Rows or columns outside the window keep what they held.
 */
#include "measure/page/measure_histogram.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kFadeDivisor = 200;
constexpr int32_t kTimeLimitDecay = kTimeHistogramLimit / kFadeDivisor;
constexpr int32_t kTimeFadeFloor = 1001;

struct Range {
    int first;
    int end;
};

Range Clamped(int first, int count, int size)
{
    // Crops a window that hangs over the edge instead of shifting it: first -5 with count 20 gives
    // 0 to 15. A negative count or a start beyond the size gives an empty range.
    const int from = std::clamp(first, 0, size);
    return {from, std::clamp(first + std::max(count, 0), from, size)};
}

// Steps 2 and 3 of both kinds: fade, extremes of the positive counts, bar fractions.
void Fade(HistogramState& state, Range range)
{
    state.maximum = 0;
    state.minimum = std::numeric_limits<int32_t>::max();
    for (int i = range.first; i < range.end; ++i) {
        int32_t& count = state.running[static_cast<size_t>(i)];
        count -= state.decay[static_cast<size_t>(i)];
        if (count > 0) {
            state.maximum = std::max(state.maximum, count);
            state.minimum = std::min(state.minimum, count);
        }
    }
    // Needs a second loop because the maximum is known only after the whole range has faded. With
    // a maximum of 200, a count of 50 gives 0.25.
    for (int i = range.first; i < range.end; ++i) {
        const int32_t count = state.running[static_cast<size_t>(i)];
        state.fractions[static_cast<size_t>(i)] =
            count > 0 && state.maximum > 0 ? static_cast<float>(count) / static_cast<float>(state.maximum) : 0.0f;
    }
}

int32_t Saturated(int64_t value, int32_t limit) { return static_cast<int32_t>(std::min<int64_t>(value, limit)); }

}  // namespace

void HistogramState::ClearCounts()
{
    running.fill(0);
    lastHit.fill(0);
    decay.fill(0);
}

void AccumulateAmplitudeHistogram(HistogramState& state, HitRaster raster)
{
    const HistogramWindow& w = state.window;
    const Range rows = Clamped(w.top, w.height, kRasterRows);
    const Range columns = Clamped(w.left, w.width, kRasterColumns);
    for (int t = rows.first; t < rows.end; ++t) {
        const auto at = static_cast<size_t>(t);
        int64_t sum = 0;
        for (int l = columns.first; l < columns.end; ++l)
            sum += raster[static_cast<size_t>(t * kRasterColumns + l)];
        state.running[at] = Saturated(state.running[at] + sum, std::numeric_limits<int32_t>::max());
        if (sum != 0) {
            state.lastHit[at] = state.running[at];
            // The loss is fixed by the count at the last hit, so fading is linear: a count of 1000
            // loses 5 per pass.
            state.decay[at] = state.running[at] / kFadeDivisor;
        } else if (state.running[at] > 0 && state.lastHit[at] > 0) {
            state.decay[at] = state.lastHit[at] / kFadeDivisor;
        }
    }
    Fade(state, rows);
}

void AccumulateTimeHistogram(HistogramState& state, HitRaster raster)
{
    const HistogramWindow& w = state.window;
    const Range rows = Clamped(w.top, w.height, kRasterRows);
    const Range columns = Clamped(w.left, w.width, kRasterColumns);
    for (int l = columns.first; l < columns.end; ++l) {
        const auto at = static_cast<size_t>(l);
        int64_t sum = 0;
        for (int t = rows.first; t < rows.end; ++t)
            sum += raster[static_cast<size_t>(t * kRasterColumns + l)];
        const int64_t total = state.running[at] + sum;
        state.running[at] = Saturated(total, kTimeHistogramLimit);
        if (sum != 0 && total >= kTimeHistogramLimit) {
            state.lastHit[at] = kTimeHistogramLimit;
            state.decay[at] = kTimeLimitDecay;
        } else if (sum != 0) {
            state.lastHit[at] = state.running[at];
            // Counts up to 1000 do not fade while hits keep coming; on the first pass without hits
            // the branch below sets their loss, 5 for a count of 1000.
            state.decay[at] = state.running[at] >= kTimeFadeFloor ? state.running[at] / kFadeDivisor : 0;
        } else if (state.lastHit[at] >= 1 && state.running[at] >= 1) {
            state.decay[at] = state.lastHit[at] / kFadeDivisor;
        }
    }
    Fade(state, columns);
}
