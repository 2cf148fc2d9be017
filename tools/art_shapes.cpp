/*
 * Paints tags, panels and marks straight onto the canvas passed in and keeps no state between
 * calls. Later strokes and fills cover earlier ones, so each function works from the background up
 * to the label or symbol. Positions are given as row then column, sizes as width then height.
 */
#include "tools/art_shapes.h"

#include "tools/picture_style.h"

void DrawTag(Canvas& canvas, uint32_t fill, std::string_view label, uint32_t ink, int maxTextSize)
{
    const int w = canvas.Width();
    const int h = canvas.Height();
    canvas.FillRoundRect(0, 1, w - 1, h, h >= 20 ? 5 : 3, fill);
    const TextStyle text = FitText(label, {Face::kSansBold, maxTextSize, ink}, w - 6);
    // The box starts at column 1, so its middle is w / 2 + 0.5, not w / 2.
    canvas.TextCentred(h / 2.0, w / 2.0 + 0.5, label, text);
}

void DrawTitledPanel(Canvas& canvas, int bandHeight)
{
    const int w = canvas.Width();
    const int h = canvas.Height();
    canvas.FillRoundRect(0, 1, w - 1, h, 6, style::kEdgeLight);
    canvas.FillRoundRect(1, 2, w - 3, h - 2, 5, style::kPanel);
    canvas.FillRoundRect(1, 2, w - 3, bandHeight + 6, 5, style::kPanelRaised);
    canvas.FillRect(bandHeight, 2, w - 3, 6, style::kPanel);
    // Must follow the fill above, which also covers row bandHeight and would hide this line.
    canvas.FillRect(bandHeight, 2, w - 3, 1, style::kEdge);
}

void DrawCloseButton(Canvas& canvas, int row, int col, int width, int height)
{
    canvas.FillRoundRect(row + 2, col + 2, width - 4, height - 3, 3, style::kButton);
    const double centreRow = row + 1.5 + (height - 3) / 2.0;
    const double centreCol = col + width / 2.0;
    // The arm length is fixed, so the cross stays 8 by 8 whatever the button size.
    constexpr double kArm = 4.0;
    canvas.Stroke({centreRow - kArm, centreCol - kArm}, {centreRow + kArm, centreCol + kArm}, 1.8, style::kInk);
    canvas.Stroke({centreRow - kArm, centreCol + kArm}, {centreRow + kArm, centreCol - kArm}, 1.8, style::kInk);
}

void DrawKnobMark(Canvas& canvas, uint32_t colour, bool filled)
{
    // Width alone sets the centre for rows and columns, so the canvas has to be square.
    const double c = canvas.Width() / 2.0;
    const double r = c - 1;
    if (filled)
        canvas.FillDisc(c, c, r, colour);
    else
        canvas.Ring(c, c, r, 1.8, colour);
    // The pointer of the knob, at about two o'clock.
    canvas.Stroke({c, c}, {c - r * 0.62, c + r * 0.45}, 1.8, filled ? style::kInk : colour);
}

void DrawSubMark(Canvas& canvas, uint32_t colour, bool filled)
{
    const double c = canvas.Width() / 2.0;
    const double r = c - 1;
    // On a filled disc the chevron needs another colour, or it would vanish into the disc.
    const uint32_t ink = filled ? style::kInk : colour;
    if (filled)
        canvas.FillDisc(c, c, r, colour);
    else
        canvas.Ring(c, c, r, 1.5, colour);
    canvas.Stroke({c - r * 0.45, c - r * 0.2}, {c, c + r * 0.3}, 1.8, ink);
    canvas.Stroke({c + r * 0.45, c - r * 0.2}, {c, c + r * 0.3}, 1.8, ink);
}
