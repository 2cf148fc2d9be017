// The shutdown screen: a dimmed graticule whose trace dies away, and the power symbol. The
// firmware writes its prompt text centred on row 387, so that band stays empty.

#include <cmath>
#include <numbers>

#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

constexpr int kGridTop = 150;
constexpr int kGridLeft = 150;
constexpr int kGridWidth = 500;
constexpr int kGridHeight = 200;
constexpr int kDivision = 50;
constexpr uint32_t kGridDots = 0x2A3140;

void DrawDimGraticule(Canvas& canvas)
{
    canvas.FrameRect(kGridTop, kGridLeft, kGridWidth + 1, kGridHeight + 1, style::kEdge);
    for (int r = kGridTop; r <= kGridTop + kGridHeight; r += kDivision / 5)
        for (int c = kGridLeft; c <= kGridLeft + kGridWidth; c += kDivision)
            canvas.Set(r, c, kGridDots);
    for (int r = kGridTop; r <= kGridTop + kGridHeight; r += kDivision)
        for (int c = kGridLeft; c <= kGridLeft + kGridWidth; c += kDivision / 5)
            canvas.Set(r, c, kGridDots);
}

// A sine whose amplitude decays to a flat line, as a signal does when the power goes.
void DrawFadingTrace(Canvas& canvas)
{
    const double centre = kGridTop + kGridHeight / 2.0;
    Point previous{centre, static_cast<double>(kGridLeft + 1)};
    for (int c = kGridLeft + 2; c < kGridLeft + kGridWidth; ++c) {
        const double t = static_cast<double>(c - kGridLeft) / kGridWidth;
        const double amplitude = 80 * std::exp(-5 * t);
        const Point next{centre - amplitude * std::sin(t * 9 * 2 * std::numbers::pi), static_cast<double>(c)};
        canvas.Stroke(previous, next, 2.2, style::kCh1);
        previous = next;
    }
}

void DrawPowerSymbol(Canvas& canvas, double centreRow, double centreCol, double radius)
{
    constexpr uint32_t kSymbol = 0x5A6478;
    const double thickness = radius / 5;
    canvas.Ring(centreRow, centreCol, radius, thickness, kSymbol);
    // Open the ring at the top where the stem passes.
    canvas.FillRect(static_cast<int>(centreRow - radius - 1), static_cast<int>(centreCol - radius * 0.45),
                    static_cast<int>(radius * 0.9) + 1, static_cast<int>(radius * 0.7), style::kBar);
    canvas.Stroke({centreRow - radius * 1.05, centreCol}, {centreRow - radius * 0.15, centreCol}, thickness,
                  kSymbol);
}

}  // namespace

void DrawShutdownScreen(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kBar);
    DrawPowerSymbol(canvas, 80, 400, 36);
    DrawDimGraticule(canvas);
    DrawFadingTrace(canvas);
    canvas.TextCentred(430, 400, "It is now safe to switch the instrument off.", {Face::kSans, 14, style::kInkDim});
}
