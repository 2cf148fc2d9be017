#pragma once
// The peaks of an FFT trace: the peak list (Auto: the highest columns at least 4 columns
// apart; Threshold: the columns above a level, merged within 3 columns; Manual: Auto of 50)
// and the marker list of local peaks, highest first.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "math/fft/fft_columns.h"

struct FftPeak {
    float level = 0.0F;
    int16_t column = 0;
};

namespace fft_marker {
inline constexpr int32_t kOff = 0;
inline constexpr int32_t kAuto = 1;
inline constexpr int32_t kThreshold = 2;
inline constexpr int32_t kManual = 3;
inline constexpr int32_t kMaxPoints = 50;
}  // namespace fft_marker

struct FftPeakSearch {
    int32_t type = fft_marker::kOff;
    int32_t points = 1;          // Mark Points, 1..50
    float threshold = 0.0F;      // in screen codes
    int32_t width = kFftColumns;  // display columns
    int32_t spanBins = 0;        // bins of the span, for the local-peak step
};

struct FftPeaks {
    std::array<FftPeak, kFftColumns> list{};
    int32_t count = 0;  // the valid entries at the front of `list`
    std::vector<FftPeak> markers;
};

void FindFftPeaks(const FftTrace& trace, const FftPeakSearch& search, FftPeaks& out);
