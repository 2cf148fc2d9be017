// Lines in any direction, the zigzag of the memory bar, outlines and circles.

#include <cstdlib>

#include "framework/draw/draw.h"

void Draw::DrawLineAny(int row0, int col0, int row1, int col1, uint32_t colour, int layer)
{
    const PixelSurface surface = Layer(layer);
    // Documented to draw nothing rather than clip.
    if (!surface.Contains(row0, col0) || !surface.Contains(row1, col1))
        return;
    // Each step stays between the two ends, so checking the ends is enough for the unchecked At
    // below, and the small distances cannot overflow when doubled.
    const int rowDistance = std::abs(row1 - row0);
    // Kept negative so that one error term can weigh row steps against column steps. From (0, 0)
    // to (1, 3) the distances are 1 and -3, the error starts at -2, and the pixels are (0, 0), (0,
    // 1), (1, 2) and (1, 3).
    const int colDistance = -std::abs(col1 - col0);
    const int rowStep = row0 < row1 ? 1 : -1;
    const int colStep = col0 < col1 ? 1 : -1;
    int error = rowDistance + colDistance;
    for (int row = row0, col = col0;;) {
        surface.At(row, col) = colour;
        if (row == row1 && col == col1)
            return;
        // Taken before either step changes error, so both tests judge the same position and may
        // both pass, which gives a diagonal step.
        const int doubled = 2 * error;
        if (doubled >= colDistance) {
            error += colDistance;
            row += rowStep;
        }
        if (doubled <= rowDistance) {
            error += rowDistance;
            col += colStep;
        }
    }
}

void Draw::DrawZigzagLine(int row, int col0, int col1, uint32_t colour, int layer)
{
    constexpr int kAmplitude = 5;
    constexpr int kPeriod = 2 * kAmplitude;
    const PixelSurface surface = Layer(layer);
    const Span cols = ClipSpan(col0, col1, kColumns);
    for (int col = cols.begin; col < cols.end; ++col) {
        // Counted from col0 and not from the first visible column, so clipping on the left does
        // not shift the wave. Phases 0, 5, 7 and 9 rise 0, 5, 3 and 1 rows.
        const int phase = static_cast<int>((int64_t{col} - col0) % kPeriod);
        const int rise = phase <= kAmplitude ? phase : kPeriod - phase;
        const int64_t r = int64_t{row} - rise;
        if (r >= 0 && r < kRows && surface.pixels)
            surface.At(static_cast<int>(r), col) = colour;
    }
}

void Draw::DrawRect(int row, int col, int width, int height, uint32_t colour, int layer)
{
    const int64_t farRow = int64_t{row} + height;
    const int64_t farCol = int64_t{col} + width;
    // DrawLine takes int coordinates, so a far edge that does not fit is refused before the casts.
    if (farRow > INT32_MAX || farCol > INT32_MAX || farRow < INT32_MIN || farCol < INT32_MIN)
        return;
    const int bottom = static_cast<int>(farRow);
    const int right = static_cast<int>(farCol);
    // At row 10, column 20, width 4 and height 3, the horizontal lines cover columns 20 to 23 and
    // the vertical ones rows 10 to 12. The outline thus spans columns 20 to 24 and rows 10 to 13.
    DrawLine(row, col, row, right, colour, layer);
    DrawLine(bottom, col, bottom, right, colour, layer);
    DrawLine(row, col, bottom, col, colour, layer);
    DrawLine(row, right, bottom, right, colour, layer);
}

void Draw::DrawRectChecked(int row, int col, int width, int height, uint32_t colour, int layer)
{
    // Only the far edges are tested; a negative row or column passes and is left to the clipping
    // of the lines.
    if (int64_t{col} + width <= kColumns && int64_t{row} + height <= kRows)
        DrawRect(row, col, width, height, colour, layer);
}

void Draw::DrawCircle(int row, int col, int radius, uint32_t colour, int layer)
{
    if (radius < 1 || int64_t{col} + radius >= kColumns || int64_t{col} - radius < 0 ||
        int64_t{row} + radius > kRows || int64_t{row} - radius < 0)
        return;
    // A circle touching row 480 is allowed by the limits above; that row is clipped.
    const PixelSurface surface = Layer(layer);
    const auto plot = [&](int r, int c) {
        if (surface.Contains(r, c))
            surface.At(r, c) = colour;
    };
    int x = 0;
    int y = radius;
    // The loop walks one eighth of the circle and mirrors each point eight ways. Radius 3 starts
    // at -3 and visits (x, y) = (0, 3), (1, 3) and (2, 2).
    int decision = 3 - 2 * radius;
    while (y >= x) {
        for (const int sy : {-1, 1})
            for (const int sx : {-1, 1}) {
                plot(row + sy * y, col + sx * x);
                plot(row + sy * x, col + sx * y);
            }
        // Both updates use x and y as just plotted, so they must come before the steps.
        if (decision < 0) {
            decision += 4 * x + 6;
        } else {
            decision += 4 * (x - y) + 10;
            --y;
        }
        ++x;
    }
}
