#pragma once
// The frame in memory as the measurement engine wants it (codes of the vertical setting of
// now, at the step the screen shows), and the running average of the FFT display.

#include <cstdint>
#include <span>

#include "acquisition/capture/dso_buffers.h"
#include "acquisition/traces/trace_builder.h"

struct MeasureView {
    bool holdsFrame = false;
    bool interpolated = false;
    bool zoom = false;
    int64_t windowWord = 0;     // W
    double insertFactor = 1.0;  // InsertDataFlowX
    SweepView sweep;
};

struct MeasureBuffers {
    std::span<const uint8_t> frame;     // CopyBuf of the channel
    std::span<const uint8_t> upsample;  // UpsampleBuf of the channel
    int32_t upsampleCount = 0;
};

// Fills at most out.size() codes; returns how many, 0 without a frame, -1 when the record
// gives no usable step.
int MeasureSamples(const MeasureBuffers& buffers, const MeasureView& view, const VerticalTransform& y,
                   std::span<uint16_t> out);

inline constexpr size_t kAverageValues = 2 * kTraceColumns;

// frames 1 starts the average from `in`; later frames weigh the new values 1 : (m - 1)
// against the history, m = min(frames, limit), into the history and both halves of `out`.
void RunningAverage(std::span<float, kAverageValues> history, std::span<const float, kAverageValues> in,
                    std::span<float, kAverageValues> out, int frames, int limit);
