// The graticules of the zoom and XY layouts, and the marks of the zoomed span.

#include <algorithm>

#include "framework/draw/keo_draw.h"
#include "framework/draw/zoom_span_source.h"

namespace {

constexpr int kLayer = 1;
constexpr int kMainWindowRow = 33;
constexpr int kLowerWindowRow = 165;
constexpr int kWindowCol = 50;
constexpr int kSquareCol = 260;
// Centred under the 700 wide main window: 50 + (700 - 280) / 2 = 260.
constexpr int kSquareSide = 280;
// The side must stay a multiple of this for whole cells: 280 / 35 gives 8 each way.
constexpr int kSquareDivision = 35;
constexpr int kCentreDotStep = 7;

constexpr uint32_t kZoomMarkColour = 0x616161;
constexpr int kZoomMarkTopRow = 40;
constexpr int kZoomMarkBottomRow = 146;
// Column 750 is the windows' right edge, 50 + 700. The end cap lies 5 columns further, so two
// marks capped together still show as two lines.
constexpr int kLastSpanStartColumn = 750;
constexpr int kLastSpanEndColumn = 755;

}  // namespace

void keo_draw::DrawZoomFrames()
{
    DrawRectChecked(kMainWindowRow, kWindowCol, 700, 120, gridColour_, kLayer);
    DrawRectChecked(kLowerWindowRow, kWindowCol, 700, 280, gridColour_, kLayer);
}

void keo_draw::DrawXYFrames()
{
    DrawRectChecked(kMainWindowRow, kWindowCol, 700, 120, gridColour_, kLayer);
    // With cursors on, the square moves to the left edge and covers columns 50 to 330 instead of
    // 260 to 540. DrawXYGrid makes the same choice; change both together or the dots leave their
    // frame.
    DrawRectChecked(kLowerWindowRow, view_.cursorOn ? kWindowCol : kSquareCol, kSquareSide, kSquareSide,
                    gridColour_, kLayer);
}

void keo_draw::DrawZoomGrid()
{
    PaintDotGrid({kMainWindowRow, kWindowCol, 700, 120, 50, 15, kCentreDotStep, 4}, gridColour_);
    PaintDotGrid({kLowerWindowRow, kWindowCol, 700, 280, 50, 35, kCentreDotStep, 4}, gridColour_);
}

void keo_draw::DrawXYGrid()
{
    PaintDotGrid({kMainWindowRow, kWindowCol, 700, 120, 50, 15, kCentreDotStep, 4}, gridColour_);
    PaintDotGrid({kLowerWindowRow, view_.cursorOn ? kWindowCol : kSquareCol, kSquareSide, kSquareSide,
                  kSquareDivision, kSquareDivision, kCentreDotStep, kCentreDotStep},
                 gridColour_);
}

void keo_draw::DrawZoomMarks()
{
    if (!screen_.zoomSpan)
        return;
    const ZoomSpan span = screen_.zoomSpan->GetZoomSpan();
    // A span of 760 to 900 is marked at 750 and 755.
    const int start = std::min(span.startColumn, kLastSpanStartColumn);
    const int end = std::min(span.endColumn, kLastSpanEndColumn);
    for (const int col : {start, end})
        DrawLine(kZoomMarkTopRow, col, kZoomMarkBottomRow + 1, col, kZoomMarkColour, kLayer);
}
