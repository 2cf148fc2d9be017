#pragma once
// The Measure page's histogram of trace hits inside a window: how often each row (amplitude)
// or each column (time) of a 700 × 200 hit raster is hit, with the counts fading by about
// 1/200 of their last value per pass so that the bars follow the recent hits.

#include <array>
#include <cstdint>
#include <span>

inline constexpr int kRasterColumns = 700;
inline constexpr int kRasterRows = 200;
inline constexpr size_t kRasterBytes = static_cast<size_t>(kRasterColumns) * kRasterRows;
inline constexpr int32_t kTimeHistogramLimit = 2147308647;

// Rows 0..199 (two screen rows each), columns 0..700.
struct HistogramWindow {
    int16_t top = 0;
    int16_t left = 0;
    int16_t width = 0;
    int16_t height = 0;
};

struct HistogramState {
    HistogramWindow window;
    std::array<int32_t, kRasterColumns> running{};  // A
    std::array<int32_t, kRasterColumns> lastHit{};  // B
    std::array<int32_t, kRasterColumns> decay{};    // C
    std::array<float, kRasterColumns> fractions{};  // bar lengths 0..1
    int32_t maximum = 0;
    int32_t minimum = 0;

    // Clears the counts; fractions and extremes stay.
    void ClearCounts();
};

// One raster: row t, column l at t × 700 + l.
using HitRaster = std::span<const uint8_t, kRasterBytes>;

// One pass over the rows of the window.
void AccumulateAmplitudeHistogram(HistogramState& state, HitRaster raster);
// One pass over the columns of the window, the counts limited to kTimeHistogramLimit.
void AccumulateTimeHistogram(HistogramState& state, HitRaster raster);
