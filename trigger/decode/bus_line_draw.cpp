/*
 * Draws one decoded event as an outlined cell with a centred label. DrawBusEvent trims the cell at
 * the right edge, draws the left side and hands a pointed right end to DrawBusSegmentEnd. The
 * label is chosen last, for the trimmed width, so the wording follows what is visible.
 */
#include "trigger/decode/bus_line_draw.h"

#include <algorithm>

#include "framework/draw/draw.h"
#include "trigger/decode/bus_labels.h"

namespace {

constexpr int kLayer = 1;
constexpr int kSlant = 5;
constexpr int kNarrowestCell = 18;
constexpr int kLabelRow = -4;

}  // namespace

void DrawBusSegmentEnd(Draw& draw, int row, int firstColumn, int secondRow, int lastColumn, int pointWidth,
                       uint32_t colour)
{
    // Half the point width, limited by the body's length: a width of 10 gives a 5-column point,
    // but only 3 on a 6-column body.
    const int point = std::min(pointWidth, std::max(lastColumn - firstColumn, 0)) / 2;
    const int tip = lastColumn - point;
    const int middle = (row + secondRow) / 2;
    // Runs leftwards from the tip, where both edges meet on the middle row, to the corners on
    // `row` and `secondRow`. A point of 0 still runs once, so both divisions need their guard.
    for (int step = 0; step <= point; ++step) {
        const int rise = point == 0 ? 0 : (middle - row) * step / point;
        draw.SetPixel(middle - rise, lastColumn - step, colour, kLayer);
        draw.SetPixel(middle + (secondRow - middle) * step / std::max(point, 1), lastColumn - step, colour, kLayer);
    }
    draw.DrawLine(row, firstColumn, row, tip, colour, kLayer);
    draw.DrawLine(secondRow, firstColumn, secondRow, tip, colour, kLayer);
}

void DrawBusEvent(Draw& draw, const BusEventCell& cell)
{
    if (cell.width < 0)
        return;
    int width = cell.width;
    int shape = cell.shape;
    // Trimming replaces the shape the caller gave, even kCutLeft, and leaves the right end open.
    if (cell.column + width > kBusRightEdge) {
        width = std::max(kBusRightEdge - cell.column, 0);
        shape = bus_shape::kCutRight;
    }
    const int top = cell.row + kBusCellTop;
    const int bottom = cell.row + kBusCellBottom;
    const int middle = cell.row + kBusCellMiddle;
    const int left = cell.column;
    const int right = cell.column + width;
    if (width < kNarrowestCell) {
        // Too narrow for slanted ends, so a plain rectangle is drawn; it is at least one column
        // wide to keep a zero-width event visible.
        draw.DrawRect(top, left, std::max(width, 1), bottom - top, cell.colour, kLayer);
    } else {
        const int bodyLeft = shape == bus_shape::kCutLeft ? left : left + kSlant;
        if (shape != bus_shape::kCutLeft) {
            draw.DrawLineAny(middle, left, top, bodyLeft, cell.colour, kLayer);
            draw.DrawLineAny(middle, left, bottom, bodyLeft, cell.colour, kLayer);
        }
        if (shape == bus_shape::kCutRight) {
            draw.DrawLine(top, bodyLeft, top, right, cell.colour, kLayer);
            draw.DrawLine(bottom, bodyLeft, bottom, right, cell.colour, kLayer);
        } else {
            DrawBusSegmentEnd(draw, top, bodyLeft, bottom, right, 2 * kSlant, cell.colour);
        }
    }
    const BusLabel label = LabelBusEvent(cell.type, width, cell.base, cell.binaryDigits, cell.value);
    if (label.text.empty())
        return;
    draw.SelectFont(label.font);
    // A label kept although too wide gives a negative offset and hangs over both sides: 72 columns
    // on a 40-column cell start 16 columns to its left.
    const int column = left + (width - BusLabelWidth(label.text)) / 2;
    draw.DrawText(cell.row + kLabelRow + label.rowOffset, column, label.text.c_str(), cell.colour, kLayer);
}
