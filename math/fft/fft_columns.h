#pragma once
// The screen columns of a spectrum: the span's bins spread over the display width (up-sampled
// when there are fewer bins than columns) and read by the four detectors, and the overview
// of the whole spectrum in the split layout. Every bin index is kept below the bins given.

#include <array>
#include <cstdint>
#include <span>

#include "math/fft/fft_levels.h"

namespace fft_detector {
inline constexpr int kPositivePeak = 0;
inline constexpr int kNegativePeak = 1;
inline constexpr int kSample = 2;
inline constexpr int kAverage = 3;
}  // namespace fft_detector

using FftTrace = std::array<float, kFftTraceValues>;

struct FftDetectorTraces {
    std::array<FftTrace, 4> byDetector{};  // indexed by fft_detector

    FftTrace& Of(int detector);
};

struct FftSpan {
    std::span<const float> bins;  // the spectrum's N/2 magnitudes
    int32_t start = 0;
    int32_t end = 0;
    int32_t width = kFftColumns;  // display columns, 1..700
};

// Columns 0..width-1 of the detectors in `mask` (bit = 1 << detector; the positive peak is
// always made), clamped to the screen, each followed at 700 + x by column x + 1.
void BuildFftColumns(const FftSpan& span, uint16_t mask, const FftLevelScale& scale, FftDetectorTraces& out);

// Value 700 + x becomes value x + 1 for every column.
void ShiftFftNeighbours(FftTrace& trace);

// The whole spectrum in 350 columns of its bins' maxima, unclamped.
void BuildFftOverview(std::span<const float> bins, const FftLevelScale& scale, FftTrace& out);
