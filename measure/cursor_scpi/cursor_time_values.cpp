/*
 * Turns the pixel places of a cursor line pair into times. Each query picks a line pair, an origin
 * column and a time base index; LineTime scales the offsets to seconds, chooses A, B or their
 * distance, and passes the result through the text formatters. Nothing is kept between calls.
 */
#include "measure/cursor_scpi/cursor_time_values.h"

#include <cmath>
#include <string>

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/horizontal_readout.h"
#include "measure/cursor/cursor_time_base.h"
#include "measure/cursor/cursor_value_text.h"

namespace {

constexpr double kSmallestTime = 1e-12;

double Pick(double tA, double tB, CursorTimePart part)
{
    switch (part) {
    case CursorTimePart::kA:
        return tA;
    case CursorTimePart::kB:
        return tB;
    default:
        return std::fabs(tB - tA);
    }
}

std::optional<double> Rebuilt(double t, bool hertz)
{
    // The value comes back from the formatter, not from t itself, so it carries the rounding of
    // the displayed text.
    if (!hertz)
        return CursorTimeText(t).value;
    // Tested before the inversion, so coinciding lines give no frequency instead of a division by
    // about zero.
    if (std::fabs(t) < kSmallestTime)
        return std::nullopt;
    std::string text;
    double frequency = 0.0;
    FormatInverse(text, frequency, t);
    return frequency;
}

std::optional<double> LineTime(const CursorLineSet& lines, int origin, int timebaseIndex, bool hertz,
                               CursorTimePart part)
{
    const double perPixel = CursorSecondsPerPixel(timebaseIndex);
    // With origin 350, xA 400, xB 300 and 1 µs per pixel, A is 50 µs, B is -50 µs and the distance
    // 100 µs; the origin cancels out of the distance.
    return Rebuilt(Pick((lines.xA - origin) * perPixel, (lines.xB - origin) * perPixel, part), hertz);
}

bool IsShown(const SysRunState& state, int source) { return (state.GetSourceOnMask() >> source & 1u) != 0; }

}  // namespace

std::optional<double> CursorTimeValue(const CursorTimeInputs& in, int source, CursorTimePart part)
{
    if (source != source_id::kCh1 && source != source_id::kCh2 && source != source_id::kMath)
        return 0.0;
    const int index = YtCursorTimebaseIndex(in.state, in.horizontal);
    return LineTime(in.params.lines[0], YtCursorOrigin(index, in.horizontal), index, in.params.xUnit != 0, part);
}

std::optional<double> CursorRefTimeValue(const CursorTimeInputs& in, int source, CursorTimePart part)
{
    if (!IsReference(source))
        return 0.0;
    if (!IsShown(in.state, source_id::kRefA) && !IsShown(in.state, source_id::kRefB))
        return std::nullopt;
    const int last = in.state.GetLastRefSource();
    if (!IsReference(last))
        return 0.0;
    return LineTime(in.params.lines[0], TriggerOrigin(last, in.horizontal),
                    in.horizontal.GetTimebaseIndex(last), in.params.xUnit != 0, part);
}

std::optional<double> CursorScopeTimeValue(const CursorTimeInputs& in, int scope, int lineScope,
                                           CursorTimePart part)
{
    if (scope != source_id::kCh1 && scope != source_id::kCh2)
        return 0.0;
    // The two scopes may differ: lineScope picks the line pair, scope the origin and time base.
    const CursorLineSet& lines = in.params.msLines[lineScope == source_id::kCh2 ? 1 : 0];
    return LineTime(lines, TriggerOrigin(scope, in.horizontal), in.horizontal.GetTimebaseIndex(scope),
                    false, part);
}
