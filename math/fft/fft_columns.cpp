/*
 * Reduces spectrum magnitudes to one value per screen column. BuildFftColumns first interpolates
 * if the span has fewer bins than columns, then lets each requested detector read a short run of
 * points per column and converts the result to a clamped screen level. BuildFftOverview instead
 * splits all bins into 350 runs that do not overlap. Both call ShiftFftNeighbours last, because it
 * copies finished columns into the upper half of the trace.
 */
#include "math/fft/fft_columns.h"

#include <algorithm>
#include <cstddef>

namespace {

// Start value of the maximum searches. It is also what an overview column without bins passes to
// the scale, as happens with fewer than 350 bins.
constexpr float kNoPeak = -32760.0F;
constexpr float kNoDip = 32760.0F;
constexpr int32_t kOverviewColumns = 350;

// Up to 2 x 700 points: fewer bins than columns up-sample to fewer than twice the columns.
using UpSampled = std::array<float, kFftTraceValues>;

}  // namespace

FftTrace& FftDetectorTraces::Of(int detector)
{
    // A detector number out of range is moved to the nearest valid trace, 0 or 3.
    return byDetector[static_cast<size_t>(std::clamp(detector, 0, static_cast<int>(byDetector.size()) - 1))];
}

void ShiftFftNeighbours(FftTrace& trace)
{
    for (size_t x = 0; x < kFftColumns; ++x)
        trace[kFftColumns + x] = trace[x + 1];
}

void BuildFftColumns(const FftSpan& span, uint16_t mask, const FftLevelScale& scale, FftDetectorTraces& out)
{
    // On a bad span the output keeps its earlier contents.
    if (span.bins.empty() || span.width < 1 || span.width > kFftColumns)
        return;
    const auto last = static_cast<int32_t>(span.bins.size()) - 1;
    const auto bin = [last](int32_t i) { return std::clamp(i, 0, last); };
    std::span<const float> bins = span.bins;
    // The span may end at N/2 itself; only the reads stop at the last bin.
    int32_t b0 = bin(span.start);
    // The end is exclusive and n is at least 1, which keeps the divisions below valid. With 1024
    // bins, a span of 1000 to 2000 gives n = 24.
    int32_t n = std::max(std::clamp(span.end, b0, last + 1) - b0, 1);
    UpSampled upSampled{};
    if (n < span.width) {
        // Rounding down and adding 1 makes n * p exceed the width yet stay below twice the width,
        // so the buffer suffices. For 300 bins on 700 columns, p is 3 and gives 900 points.
        const int32_t p = span.width / n + 1;
        for (int32_t i = 0; i < n; ++i) {
            const float a = bins[static_cast<size_t>(bin(b0 + i))];
            const float b = bins[static_cast<size_t>(bin(b0 + i + 1))];
            for (int32_t j = 0; j < p; ++j)
                upSampled[static_cast<size_t>(i * p + j)] = a + static_cast<float>(j) * (b - a) / static_cast<float>(p);
        }
        n *= p;
        b0 = 0;
        bins = std::span<const float>(upSampled).first(static_cast<size_t>(n));
    }
    const auto top = static_cast<int32_t>(bins.size()) - 1;
    const auto at = [&](int32_t i) { return bins[static_cast<size_t>(std::clamp(i, 0, top))]; };
    const float c = static_cast<float>(n) / static_cast<float>(span.width);
    // There are at least as many points as columns here, so c and k are at least 1. With 2048
    // points on 700 columns from bin 0, c is about 2.93 and k is 3: column 1 starts at 2, its peak
    // reads 2 to 4, and dip and average read one point more, 2 to 5.
    const auto k = static_cast<int32_t>(c + 0.5F);
    const auto level = [&](float magnitude) { return ClampFftLevel(scale.ToScreen(magnitude)); };
    for (int32_t x = 0; x < span.width; ++x) {
        const int32_t s = b0 + static_cast<int32_t>(static_cast<float>(x) * c);
        const auto column = static_cast<size_t>(x);
        float peak = kNoPeak;
        for (int32_t i = 0; i < k; ++i)
            peak = std::max(peak, at(s + i));
        out.Of(fft_detector::kPositivePeak)[column] = level(peak);
        if ((mask & (1u << fft_detector::kNegativePeak)) != 0) {
            float dip = kNoDip;
            for (int32_t i = 0; i <= k; ++i)
                dip = std::min(dip, at(s + i));
            out.Of(fft_detector::kNegativePeak)[column] = level(dip);
        }
        if ((mask & (1u << fft_detector::kAverage)) != 0) {
            float sum = 0.0F;
            for (int32_t i = 0; i <= k; ++i)
                sum += at(s + i);
            out.Of(fft_detector::kAverage)[column] = level(sum / static_cast<float>(k + 1));
        }
        if ((mask & (1u << fft_detector::kSample)) != 0)
            out.Of(fft_detector::kSample)[column] = level(at(s));
    }
    // Only traces written in this call are shifted; the others stay untouched.
    for (int detector = 0; detector < 4; ++detector)
        if (detector == fft_detector::kPositivePeak || (mask & (1u << detector)) != 0)
            ShiftFftNeighbours(out.Of(detector));
}

void BuildFftOverview(std::span<const float> bins, const FftLevelScale& scale, FftTrace& out)
{
    const auto count = static_cast<int32_t>(bins.size());
    // The first r columns take one bin more, so no bin is left over. For 1024 bins, q is 2 and r
    // is 324: 324 columns of 3 and 26 of 2.
    const int32_t q = count / kOverviewColumns;
    const int32_t r = count - kOverviewColumns * q;
    size_t next = 0;
    for (int32_t x = 0; x < kOverviewColumns; ++x) {
        const auto take = static_cast<size_t>(x < r ? q + 1 : q);
        float peak = kNoPeak;
        for (size_t i = 0; i < take && next < bins.size(); ++i, ++next)
            peak = std::max(peak, bins[next]);
        out[static_cast<size_t>(x)] = scale.ToScreen(peak);
    }
    ShiftFftNeighbours(out);
}
