// The help browser: its frame (title band, topic list, text pane), the same frame with the
// text's scroll track, the list marks and the two scroll marks. The list area stays free of
// the cursor colour, which the firmware draws behind the line under the cursor.

#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

// Frame layout in picture coordinates; the firmware draws the list from column 2 and the text
// pane from column 147, the text's scroll thumb at column 598 from row 24 down to row 313.
constexpr int kBandHeight = 22;
constexpr int kListLeft = 2;
constexpr int kListTop = 50;
constexpr int kListWidth = 131;
constexpr int kAreaBottom = 320;
constexpr int kPaneLeft = 142;
constexpr int kPaneTop = 24;
constexpr int kPaneWidth = 466;
constexpr int kTrackColumn = 598;
constexpr int kTrackWidth = 8;
constexpr int kTrackBottom = 314;

void DrawHelpFrame(Canvas& canvas, bool withTrack)
{
    const int w = canvas.Width();
    const int h = canvas.Height();
    canvas.FillRect(0, 0, w, h, style::kPanel);
    canvas.FillRect(0, 0, w, kBandHeight, style::kPanelRaised);
    canvas.FrameRect(0, 0, w, h, style::kEdgeLight);
    canvas.FillDisc(kBandHeight / 2.0, 14, 8, style::kEdgeLight);
    canvas.TextCentred(kBandHeight / 2.0, 14, "?", {Face::kSansBold, 13, style::kPanel});
    canvas.FillRect(kListTop, kListLeft, kListWidth, kAreaBottom - kListTop, style::kBar);
    canvas.FillRect(kPaneTop, kPaneLeft, kPaneWidth, kAreaBottom - kPaneTop, style::kBar);
    canvas.FrameRect(kPaneTop, kPaneLeft, kPaneWidth, kAreaBottom - kPaneTop, style::kEdge);
    if (withTrack)
        canvas.FillRoundRect(kPaneTop, kTrackColumn, kTrackWidth, kTrackBottom - kPaneTop, 3, style::kEdge);
}

// A small triangle pointing right (collapsed) or down (expanded).
void DrawTopicMark(Canvas& canvas, bool expanded)
{
    if (expanded)
        canvas.FillPolygon({{5, 1}, {5, 9}, {11, 5}}, style::kInk);
    else
        canvas.FillPolygon({{3, 2}, {13, 2}, {8, 8}}, style::kInk);
}

void DrawLeafMark(Canvas& canvas) { canvas.FillDisc(8, 5, 2.2, style::kInkDim); }

void DrawScrollThumb(Canvas& canvas)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 3, style::kAccent);
}

void DrawListMark(Canvas& canvas) { canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kInkDim); }

constexpr PictureArt kHelpArt[] = {
    {179, [](Canvas& c) { DrawTopicMark(c, false); }},
    {180, [](Canvas& c) { DrawTopicMark(c, true); }},
    {181, DrawLeafMark},
    {182, [](Canvas& c) { DrawHelpFrame(c, false); }},
    {183, [](Canvas& c) { DrawHelpFrame(c, true); }},
    {184, DrawScrollThumb},
    {185, DrawListMark},
};

}  // namespace

std::span<const PictureArt> HelpArt() { return kHelpArt; }
