// Bindings, single pixels, straight lines and filled areas.

#include "framework/draw/draw.h"
#include "framework/draw/pixel_blend.h"

int Draw::SetFontStore(FontStore* store)
{
    if (!store)
        return -1;
    fonts_ = store;
    return 0;
}

int Draw::SetImageCache(ImageCache* cache)
{
    if (!cache)
        return -1;
    images_ = cache;
    return 0;
}

// GetBuffer must supply all 480 rows of 800 pixels or null, because the surface takes its size
// from the constants and not from the buffer.
PixelSurface Draw::Layer(int layer) { return {GetBuffer(static_cast<int16_t>(layer)), kColumns, kRows}; }

void Draw::SetPixel(int row, int col, uint32_t colour, int layer)
{
    const PixelSurface surface = Layer(layer);
    if (surface.Contains(row, col))
        surface.At(row, col) = colour;
}

// Shared by the solid and dashed lines. One coordinate stays fixed while the other runs from its
// start up to, but not including, its end.
void Draw::DrawStraightLine(int row0, int col0, int row1, int col1, uint32_t colour, int dash, int layer)
{
    // Equal columns are tested first, so two identical points count as vertical. A horizontal line
    // running right to left is refused here.
    const bool vertical = col0 == col1;
    if (!vertical && (row0 != row1 || col0 >= col1))
        return;
    const PixelSurface surface = Layer(layer);
    // The fixed coordinate is checked once and the running one is clipped, which lets the loop
    // write through At without a test for each pixel.
    const int fixed = vertical ? col0 : row0;
    if (!surface.pixels || fixed < 0 || fixed >= (vertical ? kColumns : kRows))
        return;
    const int start = vertical ? row0 : col0;
    const Span run = ClipSpan(start, vertical ? row1 : col1, vertical ? kRows : kColumns);
    for (int pos = run.begin; pos < run.end; ++pos) {
        // The dash pattern starts at the line's first point, on the layer or not.
        const int64_t index = int64_t{pos} - start;
        // With start -4 and dash 3, columns 0 and 1 have index 4 and 5 and are skipped, and column
        // 2 has index 6 and is drawn.
        if (dash > 0 && (index / dash) % 2 == 1)
            continue;
        (vertical ? surface.At(pos, fixed) : surface.At(fixed, pos)) = colour;
    }
}

void Draw::DrawLine(int row0, int col0, int row1, int col1, uint32_t colour, int layer)
{
    DrawStraightLine(row0, col0, row1, col1, colour, 0, layer);
}

void Draw::DrawLineXY(int col0, int row0, int col1, int row1, uint32_t colour, int layer)
{
    DrawStraightLine(row0, col0, row1, col1, colour, 0, layer);
}

void Draw::DrawDashedLine(int row0, int col0, int row1, int col1, uint32_t colour, int dash, int layer)
{
    // Zero must stop here, since DrawStraightLine takes it to mean a solid line.
    if (dash >= 1)
        DrawStraightLine(row0, col0, row1, col1, colour, dash, layer);
}

void Draw::DrawDashedLineXY(int col0, int row0, int col1, int row1, uint32_t colour, int dash, int layer)
{
    DrawDashedLine(row0, col0, row1, col1, colour, dash, layer);
}

void Draw::FillArea(int row, int col, int width, int height, uint32_t colour, int layer, bool shade)
{
    // The limits as documented; a start before the layer is clipped, not wrapped.
    const int64_t endCol = int64_t{col} + width;
    // Summed in 64 bits so that a huge width or height is refused below instead of wrapping to a
    // small end.
    const int64_t endRow = int64_t{row} + height;
    // From column 700 a width of 100 ends at 800 and is refused, while 99 fills up to column 798.
    // From row 400 a height of 80 ends at 480 and is accepted.
    if (width <= 0 || height <= 0 || endCol >= kColumns || endRow > kRows)
        return;
    const PixelSurface surface = Layer(layer);
    if (!surface.pixels)
        return;
    // Both ends fit an int by now: the limits above cap them, and a positive size keeps them above
    // the start.
    const Span rows = ClipSpan(row, static_cast<int>(endRow), kRows);
    const Span cols = ClipSpan(col, static_cast<int>(endCol), kColumns);
    for (int r = rows.begin; r < rows.end; ++r)
        for (int c = cols.begin; c < cols.end; ++c) {
            uint32_t& pixel = surface.At(r, c);
            // Shading starts from the pixel already there, so the result depends on what was drawn
            // before, and areas that overlap are shaded again.
            pixel = shade ? ShadePixel(pixel, colour) : colour;
        }
}

void Draw::FillRect(int row, int col, int width, int height, uint32_t colour, int layer)
{
    FillArea(row, col, width, height, colour, layer, false);
}

void Draw::FillRectXY(int col, int row, int width, int height, uint32_t colour, int layer)
{
    FillArea(row, col, width, height, colour, layer, false);
}

void Draw::ShadeRect(int row, int col, int width, int height, uint32_t colour, int layer)
{
    FillArea(row, col, width, height, colour, layer, true);
}

void Draw::ShadeRectXY(int col, int row, int width, int height, uint32_t colour, int layer)
{
    FillArea(row, col, width, height, colour, layer, true);
}
