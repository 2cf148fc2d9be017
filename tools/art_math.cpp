// The Math overlay's picture: the formula keyboard's panel, with its title band, the edit line
// and the frame the keys are drawn into.

#include "math/overlay/math_picture_catalog.h"
#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

void DrawFormulaPanel(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kPanel);
    canvas.FrameRect(0, 0, canvas.Width(), canvas.Height(), style::kEdgeLight);
    canvas.FillRect(1, 1, canvas.Width() - 2, 24, style::kPanelRaised);
    // The edit line the formula's text is written into at row 133, column 272.
    canvas.FrameRect(28, 92, canvas.Width() - 100, 28, style::kEdge);
    canvas.FrameRect(66, 92, canvas.Width() - 100, canvas.Height() - 72, style::kEdge);
}

constexpr PictureArt kMathArt[] = {
    {math_pic::kFormulaPanel, DrawFormulaPanel},
};

}  // namespace

std::span<const PictureArt> MathArt() { return kMathArt; }
