// The cursors of the XY display: two time lines in the YT strip and their points in the plot,
// or two pairs of amplitude lines in the plot and the points where they cross.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acquisition/vertical/vertical_scale_readout.h"
#include "core/state/source_ids.h"
#include "framework/draw/readout_layout.h"
#include "measure/cursor/cursor_draw.h"

namespace {

constexpr int kScreenLayer = 1;
constexpr int kLineFont = 1;
constexpr int kDash = 4;
constexpr uint32_t kTimeColour = 0xFF8A14;
constexpr uint32_t kMarkerA = 189;
constexpr uint32_t kMarkerB = 190;
constexpr int kMarkerOffset = 5;
constexpr int kStripTop = 33;
constexpr int kStripBottom = 153;
constexpr int kStripMarkerRow = 43;
constexpr int kPlotTop = 167;
constexpr int kPlotBottom = 443;
constexpr int kPlotLeft = 52;
constexpr int kPlotRight = 328;
constexpr int kAmpMarkerRow = 177;
constexpr int kAmpMarkerColumn = 62;
constexpr int kPointHalf = 6;
constexpr int kPointSize = 12;
constexpr int kCentreColumn = 190;
constexpr int kCentreRow = 305;
constexpr double kPixelsPerDivision = 35.0;
constexpr double kCodesPerDivision = 25.0;
constexpr int kCentreCode = 127;
// These limits lie 99 codes either side of the centre code 127. At 25 codes and 35 pixels a
// division that is 138.6 pixels, about the 138 between the plot's centre column 190 and its left
// edge 52.
constexpr uint8_t kLowestMarkerCode = 28;
constexpr uint8_t kHighestMarkerCode = 226;
// A point marker extends 6 pixels from its centre, so a reach of 133 keeps its edge within 139
// pixels of the plot centre, the same distance the origin is allowed.
constexpr int kPointReach = 133;
constexpr int kOriginReach = 139;
constexpr int kOriginRadius = 3;
constexpr int kClampLeft = 50;
constexpr int kClampRight = 329;
constexpr int kClampTop = 165;
constexpr int kClampBottom = 444;
constexpr uint8_t kAmpLineA = 2;

// The line calls take row before column, so the fixed column is passed at both ends.
void VerticalLine(Draw& screen, int col, int top, int bottom, uint32_t colour, bool solid)
{
    if (solid)
        screen.DrawLine(top, col, bottom, col, colour, kScreenLayer);
    else
        screen.DrawDashedLine(top, col, bottom, col, colour, kDash, kScreenLayer);
}

void HorizontalLine(Draw& screen, int row, int left, int right, uint32_t colour, bool solid)
{
    if (solid)
        screen.DrawLine(row, left, row, right, colour, kScreenLayer);
    else
        screen.DrawDashedLine(row, left, row, right, colour, kDash, kScreenLayer);
}

bool InMarkerRange(uint8_t code) { return code >= kLowestMarkerCode && code <= kHighestMarkerCode; }

// Plot pixels of a value in a channel's units, truncated.
int ToPixels(double v, double scale) { return static_cast<int>(std::trunc(v / (scale / kPixelsPerDivision))); }

}  // namespace

void _cursor_draw::DrawXyCursors(Draw& screen, const CursorReadoutInputs& in)
{
    const CursorParams& p = params_;
    // In track mode both lines count as selected and are drawn solid. Otherwise the selected one
    // is solid and the other dashed.
    const bool track = p.xyTrackMode == 1;
    screen.SelectFont(kLineFont);
    if (in.xyType == 0) {
        const bool aSolid = track || p.xySelectedLine == 0;
        const bool bSolid = track || p.xySelectedLine != 0;
        VerticalLine(screen, p.xyTimeXA, kStripTop, kStripBottom, kTimeColour, aSolid);
        VerticalLine(screen, p.xyTimeXB, kStripTop, kStripBottom, kTimeColour, bSolid);
        screen.DrawPicture(kStripMarkerRow, p.xyTimeXA - kMarkerOffset, kMarkerA, kScreenLayer);
        screen.DrawPicture(kStripMarkerRow, p.xyTimeXB - kMarkerOffset, kMarkerB, kScreenLayer);
        DrawXyTimeMarkers(screen, in);
        return;
    }
    // The amplitude kind marks line A with 2, where the time kind above uses 0. Any other value
    // selects line B.
    const bool aSolid = track || p.xySelectedLine == kAmpLineA;
    const bool bSolid = track || p.xySelectedLine != kAmpLineA;
    // Axis 0 makes the CH1 pair of vertical lines active. The lines of the inactive pair are
    // dashed whichever line is selected.
    const bool verticalActive = p.xyAxis == 0;
    for (const auto& [col, solid] : {std::pair{p.xyAmpXA, aSolid}, std::pair{p.xyAmpXB, bSolid}})
        VerticalLine(screen, col, kPlotTop, kPlotBottom, readout::kCh1Colour, verticalActive && solid);
    for (const auto& [row, solid] : {std::pair{p.xyAmpYA, aSolid}, std::pair{p.xyAmpYB, bSolid}})
        HorizontalLine(screen, row, kPlotLeft, kPlotRight, readout::kCh2Colour, !verticalActive && solid);
    // The A and B markers go on the active pair alone, which shows which axis the selection
    // applies to.
    if (verticalActive) {
        screen.DrawPicture(kAmpMarkerRow, p.xyAmpXA - kMarkerOffset, kMarkerA, kScreenLayer);
        screen.DrawPicture(kAmpMarkerRow, p.xyAmpXB - kMarkerOffset, kMarkerB, kScreenLayer);
    } else {
        screen.DrawPicture(p.xyAmpYA - kMarkerOffset, kAmpMarkerColumn, kMarkerA, kScreenLayer);
        screen.DrawPicture(p.xyAmpYB - kMarkerOffset, kAmpMarkerColumn, kMarkerB, kScreenLayer);
    }
    // The square for A is placed by its top left corner, hence the shift by half its size, while
    // the circle for B is placed by its centre. Each marks the crossing of its own vertical and
    // horizontal line.
    screen.DrawRect(p.xyAmpYA - kPointHalf, p.xyAmpXA - kPointHalf, kPointSize, kPointSize, readout::kCh1Colour,
                    kScreenLayer);
    screen.DrawCircle(p.xyAmpYB, p.xyAmpXB, kPointHalf, readout::kCh2Colour, kScreenLayer);
}

// Looks up both channels' codes at the two time columns, turns them into plot offsets, then draws
// the two points, the origin and the lines joining them. As a side effect it stores the A and B
// values in xyValues_, leaving the differences and validity flags as they were.
void _cursor_draw::DrawXyTimeMarkers(Draw& screen, const CursorReadoutInputs& in)
{
    const CursorParams& p = params_;
    const auto code = [&](int copy, uint16_t x) {
        // A cursor column becomes a trace index by taking off the grid's left edge. The clamp
        // keeps a column outside the grid from reading past either end of the trace.
        const int point = std::clamp(x - cursor_grid::kLeft, 0, static_cast<int>(kTracePoints) - 1);
        return static_cast<uint8_t>(traces_[static_cast<size_t>(copy)][static_cast<size_t>(point)] & 0xFF);
    };
    const uint8_t codes[2][2] = {{code(kXyTraceCh1, p.xyTimeXA), code(kXyTraceCh1, p.xyTimeXB)},
                                 {code(kXyTraceCh2, p.xyTimeXA), code(kXyTraceCh2, p.xyTimeXB)}};
    // One code out of range ends the whole pass before anything is drawn or xyValues_ is changed.
    for (const auto& channel : codes)
        for (const uint8_t c : channel)
            if (!InMarkerRange(c))
                return;
    // Pixel offsets from the plot centre of the points A and B and of the origin, per channel.
    int point[2][2] = {};
    int origin[2] = {};
    // The channel ids index two-entry arrays directly, so they have to stay 0 and 1.
    for (const int ch : {source_id::kCh1, source_id::kCh2}) {
        const double scale = in.vertical.GetChRealScale(ch);
        const double offset = (in.vertical.GetChAcqPos(ch) - kCentreCode) * scale / kCodesPerDivision;
        XyCursorValues& values = xyValues_[static_cast<size_t>(ch)];
        values.a = (codes[ch][0] - in.vertical.GetChAcqPos(ch)) * scale / kCodesPerDivision;
        values.b = (codes[ch][1] - in.vertical.GetChAcqPos(ch)) * scale / kCodesPerDivision;
        origin[ch] = ToPixels(offset, scale);
        // The value is measured from the channel's zero position, so the origin is added to place
        // it from the plot centre. With scale 1, position 138 and code 161, the origin is 11 x
        // 35/25 = 15.4, cut to 15, the value is 23 x 35/25 = 32.2, cut to 32, and the point lies
        // at 47.
        point[ch][0] = ToPixels(values.a, scale) + origin[ch];
        point[ch][1] = ToPixels(values.b, scale) + origin[ch];
    }
    const auto within = [](int x, int y, int reach) { return std::abs(x) <= reach && std::abs(y) <= reach; };
    const int ax = point[0][0], ay = point[1][0], bx = point[0][1], by = point[1][1];
    // Rows grow downwards, so y is subtracted from the centre row while x is added to the centre
    // column.
    if (within(ax, ay, kPointReach))
        screen.DrawRect(kCentreRow - kPointHalf - ay, kCentreColumn - kPointHalf + ax, kPointSize, kPointSize,
                        kTimeColour, kScreenLayer);
    if (within(bx, by, kPointReach))
        screen.DrawCircle(kCentreRow - by, kCentreColumn + bx, kPointHalf, kTimeColour, kScreenLayer);
    // With the origin outside the plot there is nothing to measure from, so the lines are left
    // out. The points above are already drawn by then.
    if (!within(origin[0], origin[1], kOriginReach))
        return;
    const bool track = p.xyTrackMode == 1;
    const int originRow = kCentreRow - origin[1];
    const int originCol = kCentreColumn + origin[0];
    screen.DrawCircle(originRow, originCol, kOriginRadius, kTimeColour, kScreenLayer);
    for (int line = 0; line < 2; ++line) {
        if (!track && p.xySelectedLine != line)
            continue;
        // The points are not held to the plot here, so the line's end is clamped: a point too far
        // out still gets a line, ending at the edge.
        const int row = std::clamp(kCentreRow - point[1][line], kClampTop, kClampBottom);
        const int col = std::clamp(kCentreColumn + point[0][line], kClampLeft, kClampRight);
        screen.DrawLineAny(originRow, originCol, row, col, kTimeColour, kScreenLayer);
        // The dashed guides belong to a single selected line; track mode shows just the two radius
        // lines.
        if (track)
            continue;
        // The guides run along the origin's row and then along the point's column, forming a right
        // triangle with the radius line. Taking min and max gives each dashed line its smaller
        // coordinate first, whichever side of the origin the point is on.
        screen.DrawDashedLine(originRow, std::min(originCol, col), originRow, std::max(originCol, col), kTimeColour,
                              kDash, kScreenLayer);
        screen.DrawDashedLine(std::min(originRow, row), col, std::max(originRow, row), col, kTimeColour, kDash,
                              kScreenLayer);
    }
}
