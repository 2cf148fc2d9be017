#pragma once
// The intensity raster of an FFT trace: 700 columns x 200 rows of one byte, row 0 at the top
// (level 226); each pass adds the segment of every column to its neighbour, then all fades.

#include <array>
#include <cstdint>

#include "math/fft/fft_columns.h"

inline constexpr int32_t kFftRasterRows = 200;
using FftRaster = std::array<uint8_t, static_cast<size_t>(kFftColumns * kFftRasterRows)>;

struct FftRasterLook {
    float position = 127.0F;  // the math position m
    int32_t width = kFftColumns;
    int32_t increment = 100;  // 100 up to 16384 points, else 180
    bool zoom = false;        // the zoom window: 0.7 of the height under a lower top
};

void PaintFftRaster(const FftTrace& trace, const FftRasterLook& look, FftRaster& raster);
