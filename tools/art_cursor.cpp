// The cursor layer's pictures: the time and voltage type badges, the XY readout panel with
// the row titles the program does not write, and the channel badges.

#include "measure/cursor/cursor_pic_catalog.h"
#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

// Screen rows of the XY readout's rows, less the panel's top row 165.
constexpr int kPanelTop = 165;
// Added to no offset, so it is the column within the panel, unlike the rows, which arrive as
// screen rows.
constexpr int kTitleColumn = 18;

// Two parallel lines on a raised plate. With `vertical` they span rows 3 to 17 at columns 12 and
// 26; otherwise the same two numbers less 7 become rows 5 and 19, and the lines span columns 6 to
// 34.
void DrawTypeBadge(Canvas& canvas, bool vertical)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 4, style::kPanelRaised);
    for (const int at : {12, 26}) {
        if (vertical)
            canvas.Stroke({3, static_cast<double>(at)}, {17, static_cast<double>(at)}, 1.4, style::kInk);
        else
            canvas.Stroke({static_cast<double>(at - 7), 6}, {static_cast<double>(at - 7), 34}, 1.4, style::kInk);
    }
}

void DrawTimeBadge(Canvas& canvas) { DrawTypeBadge(canvas, true); }
void DrawVoltageBadge(Canvas& canvas) { DrawTypeBadge(canvas, false); }

// Converts a screen row to a row of the picture, then adds 12: screen row 212 becomes 212 - 165 +
// 12 = 59. Moving the panel on screen means changing kPanelTop with it.
void DrawRowTitle(Canvas& canvas, int screenRow, const char* title)
{
    canvas.Text(screenRow - kPanelTop + 12, kTitleColumn, title, {Face::kSansBold, 13, style::kInk});
}

void DrawXyPanel(Canvas& canvas)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 6, style::kPanel);
    canvas.FrameRoundRect(0, 0, canvas.Width(), canvas.Height(), 6, 1.0, style::kEdgeLight);
    // Column heads over the A, B and difference values.
    const TextStyle head{Face::kSansBold, 12, style::kInkDim};
    canvas.TextCentred(30, 98, "A", head);
    canvas.TextCentred(30, 170, "B", head);
    canvas.TextCentred(30, 242, "B-A", head);
    // Each rule lies 14 below the title position of its own row: for 248 that is 248 - 165 + 26 =
    // 109, against 95 for a title. Rows 212 and 426 get no rule.
    for (const int row : {248, 283, 317, 351, 391})
        canvas.FillRect(row - kPanelTop + 26, 10, canvas.Width() - 20, 1, style::kEdge);
    DrawRowTitle(canvas, 212, "t");
    DrawRowTitle(canvas, 317, "r");
    DrawRowTitle(canvas, 351, "deg");
    DrawRowTitle(canvas, 391, "x*y");
    DrawRowTitle(canvas, 426, "y/x");
}

// The label's centre is fixed at row 9, column 20, while the plate follows the canvas, so a badge
// of another size needs a new centre.
void DrawChannelBadge(Canvas& canvas, uint32_t colour, const char* label)
{
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height(), 3, colour);
    canvas.TextCentred(9, 20, label, {Face::kCondensedBold, 12, style::kInkDark});
}

void DrawCh1(Canvas& canvas) { DrawChannelBadge(canvas, style::kCh1, "CH1"); }
void DrawCh2(Canvas& canvas) { DrawChannelBadge(canvas, style::kCh2, "CH2"); }
void DrawCh3(Canvas& canvas) { DrawChannelBadge(canvas, style::kRefA, "CH3"); }
void DrawCh4(Canvas& canvas) { DrawChannelBadge(canvas, style::kRefB, "CH4"); }

constexpr PictureArt kCursorArt[] = {
    {cursor_pic::kTime, DrawTimeBadge}, {cursor_pic::kVoltage, DrawVoltageBadge}, {cursor_pic::kXyPanel, DrawXyPanel},
    {cursor_pic::kCh1, DrawCh1},        {cursor_pic::kCh2, DrawCh2},              {cursor_pic::kCh3, DrawCh3},
    {cursor_pic::kCh4, DrawCh4},
};

}  // namespace

// The span points into a constexpr array with static storage, so it stays valid for the whole run.
std::span<const PictureArt> CursorArt() { return kCursorArt; }
