/*
 * Finds the peaks of a trace in two independent ways. A search first copies the drawn columns
 * twice: one copy is rearranged in place into the peak list, by level or by threshold, while the
 * other stays in column order. Local peaks need true neighbours, so they are taken from the
 * ordered copy, then sorted by level and, for a threshold search, filtered by it.
 */
#include "math/fft/fft_peaks.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kExclusion = 3;

bool Near(const FftPeak& a, int16_t column) { return std::abs(a.column - column) <= kExclusion; }

// A selection sort of the front `count` slots only. Candidates within 3 columns of a slot already
// filled are passed over: after a pick at column 100, columns 97 to 103 cannot be swapped in,
// while 104 can.
void TopPeaks(std::span<FftPeak> list, int32_t count)
{
    const auto width = static_cast<int32_t>(list.size());
    for (int32_t i = 0; i < std::min(count, width); ++i) {
        for (int32_t j = i + 1; j < width; ++j) {
            const auto chosen = list.first(static_cast<size_t>(i));
            const int16_t column = list[static_cast<size_t>(j)].column;
            if (std::any_of(chosen.begin(), chosen.end(), [&](const FftPeak& p) { return Near(p, column); }))
                continue;
            if (list[static_cast<size_t>(j)].level > list[static_cast<size_t>(i)].level)
                std::swap(list[static_cast<size_t>(j)], list[static_cast<size_t>(i)]);
        }
    }
}

int32_t PeaksAbove(std::span<const FftPeak> columns, float threshold, std::span<FftPeak> list)
{
    int32_t count = 0;
    for (const FftPeak& entry : columns) {
        // Written as a negation so that a NaN level is skipped as well.
        if (!(entry.level > threshold))
            continue;
        const auto listed = list.first(static_cast<size_t>(count));
        const auto near = std::find_if(listed.begin(), listed.end(), [&](const FftPeak& p) { return Near(p, entry.column); });
        // A merged entry takes the higher one's column, so its reach moves along: rising levels at
        // columns 10, 13 and 16 end as one entry at 16.
        if (near == listed.end())
            list[static_cast<size_t>(count++)] = entry;
        else if (entry.level > near->level)
            *near = entry;
    }
    return count;
}

// The highest entry of every window of `step` entries from entry `step` on, when it stands
// strictly above both neighbours; the last entry has no right neighbour and is never one.
std::vector<FftPeak> LocalPeaks(std::span<const FftPeak> work, int32_t step)
{
    std::vector<FftPeak> peaks;
    const auto size = static_cast<int32_t>(work.size());
    // Starting at `step`, not 0, gives every candidate a left neighbour to compare with.
    for (int32_t start = step; start < size; start += step) {
        int32_t best = start;
        for (int32_t i = start + 1; i < std::min(start + step, size); ++i)
            if (work[static_cast<size_t>(i)].level > work[static_cast<size_t>(best)].level)
                best = i;
        if (best + 1 >= size)
            continue;
        const float level = work[static_cast<size_t>(best)].level;
        if (level > work[static_cast<size_t>(best - 1)].level && level > work[static_cast<size_t>(best + 1)].level)
            peaks.push_back(work[static_cast<size_t>(best)]);
    }
    return peaks;
}

}  // namespace

void FindFftPeaks(const FftTrace& trace, const FftPeakSearch& search, FftPeaks& out)
{
    const int32_t width = std::clamp(search.width, 1, kFftColumns);
    const auto columns = std::span(out.list).first(static_cast<size_t>(width));
    std::vector<FftPeak> work(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        work[static_cast<size_t>(x)] = columns[static_cast<size_t>(x)] = {trace[static_cast<size_t>(x)], static_cast<int16_t>(x)};
    if (search.type == fft_marker::kThreshold) {
        out.count = PeaksAbove(work, search.threshold, columns);
    } else {
        out.count = search.type == fft_marker::kManual ? fft_marker::kMaxPoints
                                                        : std::clamp(search.points, 1, fft_marker::kMaxPoints);
        out.count = std::min(out.count, width);
        TopPeaks(columns, out.count);
    }
    int32_t step = 3;
    if (search.spanBins > 0 && search.spanBins < width) {
        // A span of 100 bins over 700 columns gives 700 / 100 + 1 = 8. The remainder can be 0, as
        // for 2 bins over 510 columns, and a zero step would never advance the loop in LocalPeaks.
        step = (width / search.spanBins + 1) % 256;
        if (step == 0)
            step = 3;
    }
    out.markers = LocalPeaks(work, step);
    // Stable, so equal levels stay in column order.
    std::stable_sort(out.markers.begin(), out.markers.end(),
                     [](const FftPeak& a, const FftPeak& b) { return a.level > b.level; });
    if (search.type == fft_marker::kThreshold)
        std::erase_if(out.markers, [&](const FftPeak& p) { return !(p.level > search.threshold); });
}
