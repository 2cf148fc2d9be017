#pragma once
// Shapes that several areas of the artwork share, so that they look alike everywhere.

#include <string_view>

#include "tools/picture_canvas.h"

// A rounded tag filling the canvas with a label centred on it, the label as large as fits.
void DrawTag(Canvas& canvas, uint32_t fill, std::string_view label, uint32_t ink, int maxTextSize);
// A dark rounded panel over the whole canvas with a title band of `bandHeight` rows.
void DrawTitledPanel(Canvas& canvas, int bandHeight);
// The close button of a panel: a small rounded box with a cross.
void DrawCloseButton(Canvas& canvas, int row, int col, int width, int height);
// A round knob mark: ring, or filled when `filled`, with its pointer.
void DrawKnobMark(Canvas& canvas, uint32_t colour, bool filled);
// A right chevron in a circle (a sub-list behind the item).
void DrawSubMark(Canvas& canvas, uint32_t colour, bool filled);
