#pragma once
// The Math page's FFT state: its side of the hand-over with the worker (the window, the input
// block and what it posted last), the span, the detector and display traces, the rasters and
// the peaks. One heap object of the page; every member is touched under _SysMutex only.

#include <array>
#include <cstdint>
#include <vector>

#include "math/fft/fft_columns.h"
#include "math/fft/fft_display_record.h"
#include "math/fft/fft_peaks.h"
#include "math/fft/fft_raster.h"
#include "math/fft/fft_waterfall.h"
#include "math/fft/magnitude_ring.h"

class FftRequest;

struct MathFftState {
    MathFftState() : window(kMaxFftPoints, 0.0F), input(kMaxFftPoints, 0) {}

    // Bound by the composition root; without them the FFT shows nothing.
    FftRequest* request = nullptr;
    const MagnitudeRing* ring = nullptr;

    // The page's side of the hand-over.
    std::vector<float> window;
    std::vector<uint8_t> input;
    double inputRate = 0.0;
    int32_t points = kMinFftPoints;
    int16_t position = 127;
    bool fetchInput = true;
    // What the last post carried; its result is read back by these.
    int32_t postedPoints = 0;
    int32_t postedSlot = 0;
    bool hiddenReset = false;

    // Span and its derived values.
    int32_t width = kFftColumns;
    // The rate the span's texts were made at; an input block of another rebuilds them.
    double spanRate = 0.0;
    double hzPerBin = 0.0;
    double hzPerColumn = 0.0;
    int32_t startColumn = 0;
    int32_t endColumn = 0;
    bool labelRebuild = false;
    // The last selection of Start, End, Centre and Width, for a quick second one.
    std::array<int64_t, 4> spanSelectedMs{};
    // The value texts of those items; the menu keeps pointers to them.
    std::array<std::array<char16_t, 52>, 4> spanTexts{};

    // Detection.
    FftDetectorTraces detectors;
    FftTrace realTime{};
    FftTrace averaged{};
    FftTrace maxHold{};
    FftTrace minHold{};
    int32_t framesSoFar = 0;
    FftRaster raster{};
    // The split layout's view of the whole spectrum, and the waterfall of its own layouts.
    FftTrace overview{};
    FftRaster overviewRaster{};
    FftWaterfall waterfall;
    // The mode the screen is laid out for: Mode Sel compares a new value with it.
    int32_t displayMode = 0;

    // Markers.
    FftPeaks peaks;
    float thresholdLevel = 0.0F;
    int32_t manualColumn = 0;
    int32_t manualPeak = 0;  // the peak-list entry NextPeak moved the manual marker to
    int32_t tableScroll = 0;

    FftDisplayRecord record;
};
