#pragma once
// Turns a frame in memory into a 700-column min/max screen trace: by compressing one or more
// samples into each column, or by upsampling a short frame 100 times and placing the trigger
// between two samples.

#include <array>
#include <cstdint>
#include <span>

#include "acquisition/capture/dso_buffers.h"
#include "acquisition/traces/trace_transform.h"
#include "acquisition/traces/trace_upsample.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"

using TraceSpan = std::span<uint8_t, kTraceBytes>;

// The roll and scan state the frame was read under.
struct SweepView {
    int16_t runStatus = run_status::kAuto;
    uint8_t rollMode = 0;
    bool independent = false;
    uint32_t rollIndex = 0;
    bool rollWrapped = false;
    uint32_t scanCount = 0;

    // The roll display: the buffer is circular from the roll write index.
    bool RollDisplay() const { return runStatus == run_status::kScan && rollMode == 0; }
    // A running scan sweep of the independent time base.
    bool ScanSweep() const { return independent && rollMode == 1 && runStatus != run_status::kStop; }
    // The scan sweep draws over what it drew before.
    bool KeepsTrace() const { return independent && rollMode == 1; }
};

// StartPos and EndPos of the horizontal record.
struct ColumnRange {
    int64_t first = 0;
    int64_t last = static_cast<int64_t>(kTraceColumns) - 1;
};

struct CompressView {
    double pointsPerColumn = 1.0;  // R
    ColumnRange columns;
    int acqTimebaseIndex = 0;
    // READY with a fixed memory depth: the frame is stretched to the time base of now.
    bool readyFixedDepth = false;
    double timebaseRatio = 1.0;  // current over acquired time/div
};

struct CompressBuffers {
    std::span<const uint8_t> frame;  // CopyBuf of the channel
    std::span<uint8_t> scratch;
};

// One or more samples per column. Returns -1 when the view leaves nothing to build.
int CompressTrace(const CompressBuffers& buffers, const CompressView& view, const SweepView& sweep,
                  const VerticalTransform& y, TraceSpan trace);

// How the trigger crossing is looked for.
struct CrossingSearch {
    // In AUTO a channel trigger may not have fired: no crossing is looked for.
    bool skip = false;
    uint8_t level = kCentrePosition;
    bool rising = true;
};

// A trigger crossing in an upsampled run, from start x scale on and before limit.
int FindCrossing(const CrossingSearch& search, std::span<const uint8_t> buf, int start, int limit, double scale,
                 int& out);

// Fixed offset, in columns, of a trace whose trigger crossing was not found.
inline constexpr int32_t kNoCrossingOffset = 30;

// What the interpolating build of the trigger channel leaves for the other channel.
struct InterpolationPlacement {
    int32_t crossing = kDefaultCrossing;
    std::array<int32_t, kDsoChannelCount> offsetWord{kNoCrossingOffset, kNoCrossingOffset};

    // The trigger channel's offset word; a trigger that is no channel places like a miss.
    int32_t TriggerOffsetWord(int triggerChannel) const;
};

struct InterpolateView {
    int channel = 0;
    int triggerChannel = 0;  // -1: the trigger is not a channel
    bool triggerBeforeRecord = false;  // P below the lower trigger-position limit
    bool keepTrace = false;
    bool zoom = false;
    int64_t windowWord = 0;  // W
    int64_t windowFirst = 0;
    int64_t windowLast = 0;
    double insertFactor = 1.0;  // InsertDataFlowX
    int64_t spanLower = 0;
    int64_t spanUpper = 0;
    int acqTimebaseIndex = 0;
    int16_t trigSweep = 0;
    int32_t interpPhase = 0;
    int32_t interpRemainder = 0;
    ColumnRange columns;
};

struct InterpolateBuffers {
    std::span<const uint8_t> frame;    // CopyBuf of the channel
    std::span<const uint8_t> snippet;  // TrigSnippet of the channel
    std::span<uint8_t> scratch;
    std::span<uint8_t> upsample;  // UpsampleBuf of the channel
};

// UpsampleSpan, and UpsampleCount of the channel built.
struct UpsampleExtent {
    int64_t& span;
    int32_t& count;
};

// Fewer samples than columns. Returns -1 when the source is skipped.
int InterpolateTrace(const InterpolateBuffers& buffers, const InterpolateView& view, const CrossingSearch& search,
                     const VerticalTransform& y, InterpolationPlacement& placement, UpsampleExtent extent,
                     TraceSpan trace);

// Upsampled points per column: trunc(100 / InsertDataFlowX), or W with zoom; 0 when unusable.
int64_t UpsampledPointsPerColumn(bool zoom, int64_t windowWord, double insertFactor);
