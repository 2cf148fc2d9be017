#pragma once
// The artwork of the screen drawer's pictures, one table per screen area; each picture is
// drawn onto a canvas of its catalog size (keyed when its catalog row has a key).

#include <cstdint>
#include <span>
#include <vector>

#include "tools/picture_canvas.h"

struct PictureArt {
    uint16_t id;
    void (*draw)(Canvas& canvas);
};

std::span<const PictureArt> StatusBarArt();
std::span<const PictureArt> MenuArt();
std::span<const PictureArt> WidgetArt();
std::span<const PictureArt> MarkerArt();
std::span<const PictureArt> PaletteArt();
std::span<const PictureArt> SelfTestArt();
std::span<const PictureArt> HelpArt();
// The serial-bus decode display's pictures.
std::span<const PictureArt> DecodeArt();
// The Measure overlay's pictures, by the ids of MeasurePicCatalog.
std::vector<PictureArt> MeasureArt();
// The Math overlay's pictures, by the ids of kMathPictures.
std::span<const PictureArt> MathArt();
// The cursor layer's pictures, by the ids of CursorPicCatalog.
std::span<const PictureArt> CursorArt();

// The 800 x 480 shutdown screen; the firmware writes its prompt text at row 387.
void DrawShutdownScreen(Canvas& canvas);
