// Markers at the graticule edges: source positions, CH1 as the XY X axis, trigger positions,
// and the tags of the XY display's cursor lines.
// Each is a flag in the source's colour with a dark letter, pointing where the thing is.

#include <vector>

#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

enum class Pointing { kRight, kLeft, kUp, kDown };

constexpr TextStyle LetterStyle(int size)
{
    return {Face::kSansBold, size, style::kInkDark};
}

// 20 x 11: a flag whose tip points at the graticule edge; the letter sits on its body.
void DrawSideFlag(Canvas& canvas, uint32_t colour, const char* letter, Pointing pointing)
{
    const double right = canvas.Width() - 0.5;
    if (pointing == Pointing::kRight) {
        canvas.FillPolygon({{0.5, 1}, {0.5, right - 6}, {5.5, right}, {10.5, right - 6}, {10.5, 1}}, colour);
        canvas.TextCentred(5.5, (right - 5) / 2, letter, LetterStyle(9));
    } else {
        canvas.FillPolygon({{5.5, 1}, {0.5, 7}, {0.5, right}, {10.5, right}, {10.5, 7}}, colour);
        canvas.TextCentred(5.5, (right + 7) / 2, letter, LetterStyle(9));
    }
}

// 20 x 11: the source is beyond the top or bottom edge; the body carries an arrow that says so.
void DrawOffScreenFlag(Canvas& canvas, uint32_t colour, const char* letter, Pointing pointing)
{
    canvas.FillRoundRect(0, 1, canvas.Width() - 1, canvas.Height(), 2, colour);
    canvas.TextCentred(5.5, 6.5, letter, LetterStyle(9));
    const std::vector<Point> arrow = pointing == Pointing::kUp
                                         ? std::vector<Point>{{2, 15}, {8.5, 10.5}, {8.5, 19}}
                                         : std::vector<Point>{{9, 15}, {2.5, 10.5}, {2.5, 19}};
    canvas.FillPolygon(arrow, style::kInkDark);
}

// 11 wide: a flag pointing down at a column (trigger position, X-axis position).
void DrawDownFlag(Canvas& canvas, uint32_t colour, const char* letter)
{
    canvas.FillPolygon({{0.5, 0.5}, {0.5, 10.5}, {6, 10.5}, {10.5, 5.5}, {6, 0.5}}, colour);
    canvas.TextCentred(3.6, 5.5, letter, LetterStyle(7));
}

// 11 x 12: the tag of a cursor line, pointing down at its column.
void DrawCursorTag(Canvas& canvas, const char* letter)
{
    canvas.FillPolygon({{0.5, 0.5}, {0.5, 10.5}, {7, 10.5}, {11.5, 5.5}, {7, 0.5}}, style::kTriggerMark);
    canvas.TextCentred(4, 5.5, letter, LetterStyle(7));
}

// 14 x 11: the trigger lies beyond the left or right edge of the record on screen.
void DrawTriggerBeyond(Canvas& canvas, uint32_t colour, Pointing pointing)
{
    if (pointing == Pointing::kLeft) {
        canvas.FillPolygon({{5.5, 1}, {0.5, 5.5}, {0.5, 13.5}, {10.5, 13.5}, {10.5, 5.5}}, colour);
        canvas.TextCentred(5.5, 9.2, "T", LetterStyle(8));
    } else {
        canvas.FillPolygon({{0.5, 1}, {0.5, 8.5}, {5.5, 13.5}, {10.5, 8.5}, {10.5, 1}}, colour);
        canvas.TextCentred(5.5, 5.2, "T", LetterStyle(8));
    }
}

// clang-format off
constexpr PictureArt kMarkerArt[] = {
    {189, [](Canvas& c) { DrawCursorTag(c, "A"); }},
    {190, [](Canvas& c) { DrawCursorTag(c, "B"); }},
    {192, [](Canvas& c) { DrawSideFlag(c, style::kCh1, "1", Pointing::kRight); }},
    {193, [](Canvas& c) { DrawOffScreenFlag(c, style::kCh1, "1", Pointing::kUp); }},
    {194, [](Canvas& c) { DrawOffScreenFlag(c, style::kCh1, "1", Pointing::kDown); }},
    {195, [](Canvas& c) { DrawSideFlag(c, style::kCh2, "2", Pointing::kRight); }},
    {196, [](Canvas& c) { DrawOffScreenFlag(c, style::kCh2, "2", Pointing::kUp); }},
    {197, [](Canvas& c) { DrawOffScreenFlag(c, style::kCh2, "2", Pointing::kDown); }},
    {198, [](Canvas& c) { DrawSideFlag(c, style::kMath, "M", Pointing::kRight); }},
    {199, [](Canvas& c) { DrawOffScreenFlag(c, style::kMath, "M", Pointing::kUp); }},
    {200, [](Canvas& c) { DrawOffScreenFlag(c, style::kMath, "M", Pointing::kDown); }},
    {201, [](Canvas& c) { DrawSideFlag(c, style::kRefA, "A", Pointing::kRight); }},
    {202, [](Canvas& c) { DrawOffScreenFlag(c, style::kRefA, "A", Pointing::kUp); }},
    {203, [](Canvas& c) { DrawOffScreenFlag(c, style::kRefA, "A", Pointing::kDown); }},
    {204, [](Canvas& c) { DrawSideFlag(c, style::kRefB, "B", Pointing::kRight); }},
    {205, [](Canvas& c) { DrawOffScreenFlag(c, style::kRefB, "B", Pointing::kUp); }},
    {206, [](Canvas& c) { DrawOffScreenFlag(c, style::kRefB, "B", Pointing::kDown); }},
    {207, [](Canvas& c) { DrawDownFlag(c, style::kCh1, "1"); }},
    {208, [](Canvas& c) { DrawSideFlag(c, style::kCh1, "1", Pointing::kLeft); }},
    {209, [](Canvas& c) { DrawSideFlag(c, style::kCh1, "1", Pointing::kRight); }},
    {210, [](Canvas& c) { DrawDownFlag(c, style::kCh1, "T"); }},
    {211, [](Canvas& c) { DrawTriggerBeyond(c, style::kCh1, Pointing::kLeft); }},
    {212, [](Canvas& c) { DrawTriggerBeyond(c, style::kCh1, Pointing::kRight); }},
    {213, [](Canvas& c) { DrawDownFlag(c, style::kCh2, "T"); }},
    {214, [](Canvas& c) { DrawTriggerBeyond(c, style::kCh2, Pointing::kLeft); }},
    {215, [](Canvas& c) { DrawTriggerBeyond(c, style::kCh2, Pointing::kRight); }},
    {216, [](Canvas& c) { DrawDownFlag(c, style::kRefA, "T"); }},
    {217, [](Canvas& c) { DrawTriggerBeyond(c, style::kRefA, Pointing::kLeft); }},
    {218, [](Canvas& c) { DrawTriggerBeyond(c, style::kRefA, Pointing::kRight); }},
    {219, [](Canvas& c) { DrawDownFlag(c, style::kRefB, "T"); }},
    {220, [](Canvas& c) { DrawTriggerBeyond(c, style::kRefB, Pointing::kLeft); }},
    {221, [](Canvas& c) { DrawTriggerBeyond(c, style::kRefB, Pointing::kRight); }},
};
// clang-format on

}  // namespace

std::span<const PictureArt> MarkerArt()
{
    return kMarkerArt;
}
