/*
 * Turns knob events into new line positions in the grid frame, and positions or sample codes into
 * screen places. StepYtLines takes the step from CursorStepSize, picks the pair and the direction,
 * and leaves the move to MoveCursorLine or MoveCursorPair. It changes grid fields only, so the
 * screen fields follow once MapCursorLineSet has run on the same set.
 */
#include "measure/cursor/cursor_positions.h"

#include <algorithm>

#include "framework/menu/menu_keys.h"
#include "measure/cursor/cursor_line_styles.h"

namespace {

constexpr int kFastStep = 15;
constexpr int kFastStepCount = 5;
constexpr uint32_t kFineFlagBits = 0xFF;

}  // namespace

int CursorStepSize(KeyArg key)
{
    // A nonzero low byte of the flags turns the fast step off: count 6 gives 15 pixels without it
    // and 6 with it, and count 5 gives 5 either way.
    const bool fine = (key.flags & kFineFlagBits) != 0;
    return key.count > kFastStepCount && !fine ? kFastStep : key.count;
}

void MoveCursorLine(uint16_t& line, int delta, CursorRange clamp)
{
    // The sum is an int, so a line at 50 moved by -60 is clamped and does not wrap round in 16
    // bits.
    line = static_cast<uint16_t>(std::clamp(line + delta, clamp.low, clamp.high));
}

void MoveCursorPair(uint16_t& a, uint16_t& b, int delta, const CursorPairLimits& limits)
{
    if (delta == 0)
        return;
    const CursorRange edges = limits.trackEdges;
    if (delta < 0 ? (a <= edges.low || b <= edges.low) : (a >= edges.high || b >= edges.high))
        return;
    int newA = a + delta;
    int newB = b + delta;
    // The leading line goes back onto the edge; the distance stays.
    const int leading = delta < 0 ? std::min(newA, newB) : std::max(newA, newB);
    int shift = 0;
    if (leading < limits.clamp.low)
        shift = limits.clamp.low - leading;
    else if (leading > limits.clamp.high)
        shift = limits.clamp.high - leading;
    newA += shift;
    newB += shift;
    // This clamp changes the distance only if the trailing line itself lies outside the range.
    a = static_cast<uint16_t>(std::clamp(newA, limits.clamp.low, limits.clamp.high));
    b = static_cast<uint16_t>(std::clamp(newB, limits.clamp.low, limits.clamp.high));
}

void MapCursorLineSet(CursorLineSet& lines, const CursorWindow& window)
{
    const auto column = [&](uint16_t x) {
        // The cast drops the fraction: with top 33 and a yScale of 0.5, grid row 334 becomes 183.5
        // and is stored as 183.
        return static_cast<uint16_t>(window.left + (x - static_cast<double>(cursor_grid::kLeft)) * window.xScale);
    };
    const auto row = [&](uint16_t y) {
        return static_cast<uint16_t>(window.top + (y - static_cast<double>(cursor_grid::kTop)) * window.yScale);
    };
    lines.screenXA = column(lines.xA);
    lines.screenXB = column(lines.xB);
    lines.screenYA = row(lines.yA);
    lines.screenYB = row(lines.yB);
}

int16_t CursorCodeToRow(uint8_t code) { return static_cast<int16_t>((227 - code) * 2 + cursor_grid::kTop); }

// Higher codes lie further right and further up. Code 128 gives 100 * 1.4 = 140 pixels, hence x
// 190 and y 305. Codes below 28 stay at x 50 and y 445, and codes above 227 share the place of
// 227.
XyLinePlace XyLineFromCode(uint8_t code)
{
    constexpr double kPlotPixels = 278.6;
    constexpr double kPixelsPerCode = 1.4;
    constexpr uint8_t kLowestCode = 28;
    constexpr uint8_t kHighestCode = 227;
    double pixels = 0.0;
    if (code > kHighestCode)
        pixels = kPlotPixels;
    else if (code >= kLowestCode)
        pixels = (code - kLowestCode) * kPixelsPerCode;
    return {static_cast<uint16_t>(pixels + 0.5 + cursor_grid::kLeft), static_cast<uint16_t>(445.0 - pixels)};
}

void StepYtLines(CursorLineSet& lines, KeyArg key, const YtKnobState& state)
{
    constexpr CursorRange kColumns{cursor_grid::kLeft, cursor_grid::kRight - 1};
    constexpr CursorRange kRows{cursor_grid::kTop, cursor_grid::kBottom - 1};
    const int step = CursorStepSize(key);
    const bool onVertical = state.selectedLine == cursor_line::kAx || state.selectedLine == cursor_line::kBx;
    const bool vertical = state.type == cursor_type::kTime || (state.type == cursor_type::kScreen && onVertical);
    // Right turns move vertical lines right and horizontal lines up.
    const int delta = vertical ? (key.code == menu_key::kSelectLeft ? -step : step)
                               : (key.code == menu_key::kSelectRight ? -step : step);
    // In track mode the selected line matters only for kScreen, where it names the pair. The
    // horizontal pair may have blocking edges that differ from its clamp.
    if (state.track) {
        if (vertical)
            MoveCursorPair(lines.xA, lines.xB, delta, {kColumns, kColumns});
        else
            MoveCursorPair(lines.yA, lines.yB, delta, {kRows, state.horizontalTrackEdges});
        return;
    }
    // A selected line that does not belong to the type stays put: with kTime and kAy the event has
    // no effect.
    const bool moves = state.type == cursor_type::kScreen || (state.type == cursor_type::kTime && onVertical) ||
                       (state.type == cursor_type::kVoltage && !onVertical && state.selectedLine <= cursor_line::kBy);
    if (!moves)
        return;
    switch (state.selectedLine) {
    case cursor_line::kAx:
        MoveCursorLine(lines.xA, delta, kColumns);
        break;
    case cursor_line::kBx:
        MoveCursorLine(lines.xB, delta, kColumns);
        break;
    case cursor_line::kAy:
        MoveCursorLine(lines.yA, delta, kRows);
        break;
    case cursor_line::kBy:
        MoveCursorLine(lines.yB, delta, kRows);
        break;
    default:
        break;
    }
}
