/*
 * Adds one pass of a trace to an intensity raster and then dims the whole raster, so repeated
 * segments stay brighter than old ones. A trace column touches only its own cells, from its level
 * to its right neighbour's.
 */
#include "math/fft/fft_raster.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kBottomLevel = 27;
constexpr int32_t kTopRowLevel = 226;
constexpr int32_t kFade = 70;
constexpr float kZoomScale = 0.7F;
constexpr int32_t kZoomBase = 97;
constexpr int32_t kZoomTop = 165;
constexpr int32_t kTop = 227;

// Clamped in floating point first, so no value outside an int is ever converted.
int32_t RowLevel(float base, float value, float position, float scale)
{
    const float y = base + (value - position) * scale;
    return static_cast<int32_t>(std::isnan(y) ? 0.0F : std::clamp(y, -1000.0F, 1000.0F));
}

}  // namespace

void PaintFftRaster(const FftTrace& trace, const FftRasterLook& look, FftRaster& raster)
{
    const float scale = look.zoom ? kZoomScale : 1.0F;
    const float m = look.position;
    // At position 127 the base is 97, so level 27 stays at 27 and level 227 lands on 167, cut to
    // 165 below.
    const float base = look.zoom ? static_cast<float>(static_cast<int32_t>((m - 127.0F) * kZoomScale) + kZoomBase) : m;
    const int32_t top = look.zoom ? kZoomTop : kTop;
    const int32_t width = std::clamp(look.width, 0, kFftColumns);
    for (int32_t x = 1; x <= width - 2; ++x) {
        int32_t y1 = RowLevel(base, trace[static_cast<size_t>(x)], m, scale);
        int32_t y2 = RowLevel(base, trace[static_cast<size_t>(kFftColumns + x)], m, scale);
        // Segments wholly outside are skipped before the clamp, which could otherwise draw them
        // along the edge.
        if ((y1 > top && y2 > top) || (y1 < kBottomLevel && y2 < kBottomLevel))
            continue;
        y1 = std::clamp(y1, kBottomLevel, top);
        y2 = std::clamp(y2, kBottomLevel, top);
        // The top level 227 has no row of its own.
        for (int32_t y = std::min(y1, y2); y <= std::min(std::max(y1, y2), kTopRowLevel); ++y) {
            uint8_t& cell = raster[static_cast<size_t>((kTopRowLevel - y) * kFftColumns + x)];
            cell = static_cast<uint8_t>(std::min(cell + look.increment, 255));
        }
    }
    // A cell raised from 0 by 100 ends at 30, and at 60 after the next hit; no cell is left above
    // 185.
    for (uint8_t& cell : raster)
        cell = static_cast<uint8_t>(std::max(cell - kFade, 0));
}
