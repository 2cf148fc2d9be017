/*
 * Turns a trace into one row of bytes in a rolling buffer and maps slice numbers back to rows. A
 * running write fills the row at the index, then advances the index, the newest mark and the frame
 * count; a stopped write finds its row through FftSliceRow and leaves those alone, so slice
 * numbers stay valid. The count text is rebuilt on both paths.
 */
#include "math/fft/fft_waterfall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

namespace {

constexpr int32_t kNarrowColumns = 350;
constexpr int32_t kWideColumns = 500;
constexpr int32_t kCountShown = 100000;
constexpr float kLowestByte = 1.0F;
constexpr float kHighestByte = 255.0F;

}  // namespace

// The count text stays as it was until the next row is written.
void FftWaterfall::Clear()
{
    rows.fill(0);
    index = 0;
    newest = 0;
    frames = 0;
    wrapped = false;
}

int32_t FftWaterfall::StoredRows() const { return wrapped ? kWaterfallRows : std::clamp(frames, 0, kWaterfallRows); }

void WriteFftWaterfallRow(const FftTrace& trace, int32_t mode, int32_t width, int32_t stoppedSlice,
                          FftWaterfall& waterfall)
{
    const int32_t w = std::clamp(width, 1, kFftColumns);
    const bool narrow = mode == fft_display::kWaterfall1;
    const int32_t count = std::min(narrow ? kNarrowColumns : kWideColumns, w);
    std::array<float, kFftColumns> values{};
    // Screen levels only, so a NaN can neither become the lowest nor the highest value.
    const auto level = [&trace](int32_t column) { return ClampFftLevel(trace[static_cast<size_t>(column)]); };
    for (int32_t j = 0; j < count; ++j) {
        if (narrow) {
            // Column j + 1 of the 350 takes the larger of the pair at its place in the width;
            // the pair stays within the columns drawn.
            const int32_t p = std::min((j + 1) * w / kNarrowColumns, w - 1);
            // At a width of 700, `j` 0 takes columns 2 and 3, while `j` 349 is held at 699 for
            // both.
            values[static_cast<size_t>(j)] = std::max(level(p), level(std::min(p + 1, w - 1)));
        } else {
            values[static_cast<size_t>(j)] = level(j);
        }
    }
    const auto used = std::span<const float>(values).first(static_cast<size_t>(count));
    const auto [low, high] = std::minmax_element(used.begin(), used.end());
    const float min = *low;
    // Equal values would divide by zero, hence the 1. Levels from 27 to 227 give 1.28: 127 becomes
    // 128, and the highest reaches 256, which must be clamped before it fits a byte.
    const float scale = *high == min ? 1.0F : 256.0F / (*high - min);
    const bool stopped = stoppedSlice != 0;
    const auto index = static_cast<size_t>(
        stopped ? FftSliceRow(waterfall, stoppedSlice) : std::clamp(waterfall.index, 0, kWaterfallRows - 1));
    uint8_t* row = waterfall.rows.data() + index * kFftColumns;
    // Bytes of the row past `count` are not touched.
    for (int32_t j = 0; j < count; ++j) {
        const float byte = (values[static_cast<size_t>(j)] - min) * scale;
        row[j] = static_cast<uint8_t>(std::clamp(byte, kLowestByte, kHighestByte));
    }
    if (!stopped) {
        waterfall.index = static_cast<int32_t>(index) + 1;
        if (waterfall.index == kWaterfallRows) {
            waterfall.index = 0;
            waterfall.wrapped = true;
        }
        waterfall.newest = waterfall.index;
        // Stops at the largest int, where another increment would overflow.
        if (waterfall.frames < std::numeric_limits<int32_t>::max())
            ++waterfall.frames;
    }
    char text[40];
    if (waterfall.frames > kCountShown)
        std::snprintf(text, sizeof text, "FFT Cnt > %d", kCountShown);
    else
        std::snprintf(text, sizeof text, "FFT Cnt: %d", waterfall.frames);
    waterfall.countText = text;
}

int32_t FftSliceRow(const FftWaterfall& waterfall, int32_t slice)
{
    // The remainder of a negative number is not positive in C++, so the row count is added back:
    // newest 0 and slice 1 give -1, then 199.
    return ((waterfall.newest - slice) % kWaterfallRows + kWaterfallRows) % kWaterfallRows;
}
