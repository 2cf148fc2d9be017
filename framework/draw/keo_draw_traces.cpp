// Vector traces of the sources, and all traces of a pass in their order.

#include <algorithm>

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/trace_buffer_source.h"

namespace {

constexpr int kLayer = 1;
constexpr int kLastDottedSource = source_id::kRefB;
constexpr int kLowestCode = 27;
constexpr int kHighestCode = 227;
constexpr int kCodeSpan = 200;
constexpr int kSplitShift = 8;

// Relies on the ids from kMath to kFftMinHold being consecutive.
bool IsFftHoldOrMath(int source) { return source >= source_id::kMath && source <= source_id::kFftMinHold; }

}  // namespace

// Draws one source, provided that mode matches its owner: mode 1 takes the sources flagged in
// GetMathSourceBits, mode 0 the rest. DrawTraces and DrawWaveforms pass different modes, so a
// source is not drawn by both.
void keo_draw::DrawTrace(int mode, int source)
{
    if (!state_ || !traces_ || source < 0 || source >= static_cast<int>(kSourceCount) ||
        source == source_id::kPassFailMask || mode < 0 || mode > 1)
        return;
    const bool mathOwned = (state_->GetMathSourceBits() >> source & 1) != 0;
    if (mathOwned != (mode == 1))
        return;
    const bool spectrum = IsFftHoldOrMath(source) && view_.mathIsFft && view_.fftView != 0;
    const int width = spectrum ? 500 : 700;
    const int firstCol = spectrum ? 151 : 50;
    int16_t centre = 0;
    int16_t height = 0;
    // A non-zero result means that the source has no window to be drawn in.
    if (state_->GetSourceWindow(source, &centre, &height) != 0)
        return;
    const bool lowerHalf = source == source_id::kCh2 || source == source_id::kRefB;
    const int centreRow = centre + (lowerHalf && view_.SplitMultiScope() ? kSplitShift : 0);
    const uint8_t* trace = traces_->GetTraceBuffer(source);
    if (!trace)
        return;
    // Codes above the centre go up the screen, to smaller rows. With a height of 400, a code 50
    // above the centre lies 50 * 400 / 200 = 100 rows higher. Multiplying first keeps the integer
    // division from losing small offsets.
    const auto rowOf = [&](int code) { return centreRow - (code - kCentrePosition) * height / kCodeSpan; };
    const bool solid = state_->GetDisplayFormat() == 0 || source > kLastDottedSource;
    const uint32_t colour = VectorColour(source);

    bool joined = false;
    int previousLow = 0;
    int previousHigh = 0;
    for (int i = 0; i < width; ++i) {
        const int a = trace[i];
        // The buffer holds two runs of kTraceColumns codes; the same index in each gives the two
        // ends of one column.
        const int b = trace[static_cast<size_t>(i) + TraceBufferSource::kTraceColumns];
        // A column wholly outside on one side is skipped and also breaks the line, so no stroke
        // crosses the gap. One that reaches inside is clamped: 10 and 40 become 27 to 40.
        if ((a < kLowestCode && b < kLowestCode) || (a > kHighestCode && b > kHighestCode)) {
            joined = false;
            continue;
        }
        const int low = std::clamp(std::min(a, b), kLowestCode, kHighestCode);
        const int high = std::clamp(std::max(a, b), kLowestCode, kHighestCode);
        // Stretches the column to meet its neighbour. After 100 to 110, a column of 130 to 140 is
        // drawn from 110 to 140, which closes the jump.
        const int segmentLow = joined ? std::min(low, previousHigh) : low;
        const int segmentHigh = joined ? std::max(high, previousLow) : high;
        joined = true;
        // The unstretched ends are kept, so one column's extension does not spread into the next.
        previousLow = low;
        previousHigh = high;
        const int rowA = rowOf(segmentLow);
        const int rowB = rowOf(segmentHigh);
        const int col = firstCol + i;
        if (solid) {
            // The window may reach beyond the screen, so the stroke is cut to valid rows.
            const int top = std::max(std::min(rowA, rowB), 0);
            const int bottom = std::min(std::max(rowA, rowB), kRows - 1);
            for (int row = top; row <= bottom; ++row)
                SetPixel(row, col, colour, kLayer);
        } else {
            SetPixel(rowA, col, colour, kLayer);
            SetPixel(rowB, col, colour, kLayer);
        }
    }
}

void keo_draw::DrawTraces(uint32_t mask)
{
    for (int source = 0; source < static_cast<int>(kSourceCount); ++source)
        if (mask >> source & 1)
            DrawTrace(1, source);
}

// Paints from back to front: sources 9 and 10, then the rasters if they are in use, then the other
// sources by rising id.
void keo_draw::DrawWaveforms()
{
    if (!state_)
        return;
    const auto shown = [this](int source) { return (view_.sourceMask >> source & 1) != 0; };
    for (int source : {9, 10})
        if (shown(source))
            DrawTrace(0, source);
    int first = 0;
    if (state_->GetWaveType() == 1) {
        if (view_.SplitMultiScope())
            DrawRasterTracesSplit();
        else
            DrawRasterTraces();
        // The rasters stand in for the first sources, so the vector loop starts at 3 and does not
        // draw those again.
        first = 3;
    }
    const int active = state_->GetActiveCh();
    // Keeps an active source below first from being drawn as a vector over its raster, and keeps a
    // negative number out of the shift in shown.
    const bool activeInRange = active >= first && active <= source_id::kPassFailMask;
    for (int source = first; source <= source_id::kPassFailMask; ++source)
        if (source != active && shown(source))
            DrawTrace(0, source);
    // Last, so that it lies on top of the others.
    if (activeInRange && shown(active))
        DrawTrace(0, active);
}
