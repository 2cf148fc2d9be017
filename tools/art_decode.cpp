// The serial-bus decode display's pictures: the bus line's marker, the event-table panels,
// the bit-and-digit editor panel with its exit button, and the I2C byte editor panel.

#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

// A panel of the event tables or editors: the program writes every text on it.
void DrawPanel(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kPanel);
    canvas.FrameRect(0, 0, canvas.Width(), canvas.Height(), style::kEdgeLight);
}

// The table panels keep a band behind the column heads (row 111 on screen, 28 below the top).
void DrawTablePanel(Canvas& canvas)
{
    DrawPanel(canvas);
    canvas.FillRect(24, 1, canvas.Width() - 2, 22, style::kPanelRaised);
}

void DrawBusMarker(Canvas& canvas)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 3, style::kInk);
    canvas.TextCentred(canvas.Height() / 2.0, canvas.Width() / 2.0, "BUS", {Face::kCondensedBold, 10, style::kInkDark});
}

void DrawExitButton(Canvas& canvas, bool selected)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 4, selected ? style::kAccent : style::kButton);
    canvas.TextCentred(canvas.Height() / 2.0, canvas.Width() / 2.0, "Exit", {Face::kSansBold, 13, style::kInk});
}

constexpr PictureArt kDecodeArt[] = {
    {186, DrawBusMarker},
    {187, DrawTablePanel},
    {191, DrawTablePanel},
    {243, DrawPanel},
    {244, [](Canvas& c) { DrawExitButton(c, false); }},
    {245, [](Canvas& c) { DrawExitButton(c, true); }},
    {246, DrawPanel},
};

}  // namespace

std::span<const PictureArt> DecodeArt() { return kDecodeArt; }
