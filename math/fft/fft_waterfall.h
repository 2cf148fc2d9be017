#pragma once
// The waterfall of the FFT: one row of intensity bytes a spectrum, 200 rows that roll over,
// the row index that also picks the magnitude slot the next transform writes, and the count of
// spectra with its text.

#include <cstdint>
#include <string>

#include "math/fft/fft_columns.h"
#include "math/fft/fft_raster.h"
#include "math/fft/magnitude_ring.h"

// The display modes of the FFT (the Mode Sel values).
namespace fft_display {
inline constexpr int32_t kFull = 0;
inline constexpr int32_t kSplit = 1;
inline constexpr int32_t kIndependent = 2;
inline constexpr int32_t kWaterfall1 = 3;  // 350 columns, pair maxima of the spectrum
inline constexpr int32_t kWaterfall2 = 4;  // 500 columns
inline constexpr int32_t kLast = kWaterfall2;

constexpr bool IsWaterfall(int32_t mode) { return mode == kWaterfall1 || mode == kWaterfall2; }
}  // namespace fft_display

inline constexpr int32_t kWaterfallRows = kFftRasterRows;
static_assert(kWaterfallRows == kMagnitudeSlots, "a waterfall row for every magnitude slot");
// The largest Points option, 64K, whose spectra fit one ring slot, as a waterfall needs.
inline constexpr int32_t kLargestWaterfallPointsOption = 3;
static_assert(kMinFftPoints << kLargestWaterfallPointsOption == kMaxSlottedFftPoints);

struct FftWaterfall {
    FftRaster rows{};
    int32_t index = 0;   // the row the next spectrum writes
    int32_t newest = 0;  // the index after the last row written: where the rolling view starts
    int32_t frames = 0;
    bool wrapped = false;
    std::string countText;

    void Clear();
    // The spectra held, 0..200.
    int32_t StoredRows() const;
};

// The first `width` columns of `trace` as one row, scaled to 1..255 between their lowest and
// highest value (all 1 when they are equal). A running acquisition (`stoppedSlice` 0) writes the
// row at the index, which then moves on, and counts it; a stopped one rewrites the row of the
// slice it shows.
void WriteFftWaterfallRow(const FftTrace& trace, int32_t mode, int32_t width, int32_t stoppedSlice,
                          FftWaterfall& waterfall);

// The row, and magnitude slot, of slice `slice`: slice 1 is the newest spectrum.
int32_t FftSliceRow(const FftWaterfall& waterfall, int32_t slice);
