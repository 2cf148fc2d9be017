// The soft-key menu column: its background, item boxes, marks and the option list.

#include "tools/art_shapes.h"
#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

void DrawColumn(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kBar);
    canvas.FillRect(0, 0, 1, canvas.Height(), style::kEdge);
    // Band and accent line start at column 1 to keep the edge line at column 0 unbroken. The band
    // fills rows 0 to 22, and the accent line closes it at row 23.
    canvas.FillRect(0, 1, canvas.Width() - 1, 23, style::kPanelRaised);
    canvas.FillRect(23, 1, canvas.Width() - 1, 1, style::kAccentDark);
}

// The rounded body of an item box: `edge` outline over the `fill`.
void ItemBody(Canvas& canvas, uint32_t edge, uint32_t fill, double thickness = 1)
{
    // The outline is not stroked: a full shape in the edge colour goes down first and a smaller
    // one in the fill colour covers its middle. Column 0 stays unpainted.
    canvas.FillRoundRect(0, 1, canvas.Width() - 1, canvas.Height(), 6, edge);
    // Thickness only selects between two insets, so 1.5 and 5 both give 2. The radius shrinks by
    // the same amount to keep the corners parallel: 6 - 2 = 4 for an open item.
    const int inset = thickness > 1 ? 2 : 1;
    canvas.FillRoundRect(inset, 1 + inset, canvas.Width() - 1 - 2 * inset, canvas.Height() - 2 * inset,
                         6 - inset, fill);
}

enum class ValueField { kPlain, kText, kKnob, kFine };

// A value item: the label row on top, the value in a recessed field below it.
void DrawValueBox(Canvas& canvas, ValueField field, bool open)
{
    ItemBody(canvas, open ? style::kAccent : style::kEdge, style::kPanel, open ? 2 : 1);
    const uint32_t fieldEdge = open ? style::kAccent : style::kEdge;
    // Outline and field are nested in the same way as the body: the inner shape is one pixel in on
    // each side, 121 x 31 against 119 x 29.
    canvas.FillRoundRect(30, 5, 121, 31, 4, fieldEdge);
    canvas.FillRoundRect(31, 6, 119, 29, 3, field == ValueField::kText ? style::kPanelRaised : style::kBar);
    // Knob and fine fields differ only in the colour of this 23-wide cell, which covers the left
    // end of the field and so must follow it.
    if (field == ValueField::kKnob || field == ValueField::kFine)
        canvas.FillRoundRect(31, 6, 23, 29, 3, field == ValueField::kFine ? style::kAccentDark : style::kButton);
    if (field == ValueField::kText)
        canvas.FillRect(35, 8, 2, 21, style::kAccent);
    // A triangle with its base on the left edge and its tip at column 6, row 34. It reaches over
    // the field's outline at column 5, so it is drawn last.
    if (open)
        canvas.FillPolygon({{27, 0}, {34, 6}, {41, 0}}, style::kAccent);
}

void DrawButtonBox(Canvas& canvas)
{
    ItemBody(canvas, style::kEdgeLight, style::kButton);
    canvas.FillRect(2, 8, canvas.Width() - 15, 1, 0x323B4A);
}

enum class PageMark { kBack, kNext, kReturn };

void DrawPageItem(Canvas& canvas, PageMark mark)
{
    ItemBody(canvas, style::kEdge, style::kPanelRaised);
    const uint32_t ink = style::kInk;
    // Points are {row, column}, so the back mark is a chevron pointing left, the next mark one
    // pointing down, and the return mark a line that drops and then runs left.
    switch (mark) {
    case PageMark::kBack:
        canvas.Stroke({14, 12}, {8.5, 17.5}, 2, ink);
        canvas.Stroke({14, 12}, {19.5, 17.5}, 2, ink);
        break;
    case PageMark::kNext:
        canvas.Stroke({11, 10}, {17, 16}, 2, ink);
        canvas.Stroke({17, 16}, {11, 22}, 2, ink);
        break;
    case PageMark::kReturn:
        canvas.Stroke({9, 21}, {16, 21}, 2, ink);
        canvas.Stroke({16, 21}, {16, 11}, 2, ink);
        // The head's base at column 12 overlaps the shaft's end at column 11, leaving no gap
        // between them.
        canvas.FillPolygon({{16, 7}, {11.5, 12}, {20.5, 12}}, ink);
        break;
    }
}

void DrawListMark(Canvas& canvas)
{
    for (double row : {3.5, 7.0, 10.5}) {
        canvas.FillDisc(row, 2.5, 1.3, style::kAccent);
        canvas.Stroke({row, 5.5}, {row, 12.5}, 1.6, style::kAccent);
    }
}

void DrawMoreMark(Canvas& canvas)
{
    // The base is on row 0.5 and the tip on row 5.5, so this triangle points down.
    canvas.FillPolygon({{0.5, 1.5}, {0.5, 10.5}, {5.5, 6}}, style::kInkDim);
}

void DrawSubmenuMark(Canvas& canvas)
{
    canvas.Stroke({2, 3}, {6, 7}, 1.8, style::kInkDim);
    canvas.Stroke({6, 7}, {10, 3}, 1.8, style::kInkDim);
}

// The side lines run the full height so that rows stacked on each other show one continuous
// border. The cursor bar starts at column 3 and is width - 6 wide, which leaves both lines
// visible.
void DrawOptionRow(Canvas& canvas, bool cursor)
{
    const int w = canvas.Width();
    canvas.FillRect(0, 0, w, canvas.Height(), style::kPanel);
    canvas.FillRect(0, 0, 1, canvas.Height(), style::kAccent);
    canvas.FillRect(0, w - 1, 1, canvas.Height(), style::kAccent);
    if (cursor)
        canvas.FillRoundRect(2, 3, w - 6, canvas.Height() - 4, 3, 0x2A6FB5);
    else
        canvas.FillRect(canvas.Height() - 1, 6, w - 12, 1, style::kEdge);
}

void DrawOptionHead(Canvas& canvas)
{
    // The list continues below the head, so the rounded corners are at the top only.
    canvas.FillRoundRect(0, 0, canvas.Width(), canvas.Height() + 8, 6, style::kAccent);
    // Starting one pixel in leaves the accent colour as a border at the top and sides. Both shapes
    // are 8 taller than the canvas, so neither draws a bottom edge.
    canvas.FillRoundRect(1, 1, canvas.Width() - 2, canvas.Height() + 8, 5, style::kPanelRaised);
    canvas.FillRect(canvas.Height() - 2, 6, canvas.Width() - 12, 1, style::kEdge);
}

void DrawOptionFoot(Canvas& canvas)
{
    // Starting at row -8 puts the upper corners above the picture. The outer shape ends one row
    // lower than the inner one, which leaves a one-pixel accent line along the bottom.
    canvas.FillRoundRect(-8, 1, canvas.Width() - 2, canvas.Height() + 7, 5, style::kAccent);
    canvas.FillRoundRect(-8, 2, canvas.Width() - 4, canvas.Height() + 6, 4, style::kPanel);
    // The foot's outline sits one column further in than the option rows' side lines, so these
    // two-row stubs carry the lines at the outer columns down to it.
    canvas.FillRect(0, 0, 1, 2, style::kAccent);
    canvas.FillRect(0, canvas.Width() - 1, 1, 2, style::kAccent);
}

// Small enough to sit left of the item's label.
void DrawToggle(Canvas& canvas, bool on)
{
    if (on)
        canvas.FillRoundRect(1, 1, 28, 14, 7, style::kAccent);
    else
        canvas.FrameRoundRect(1, 1, 28, 14, 7, 1.3, style::kInkDim);
    // The knob is concentric with the pill's round ends: the pill spans columns 1 to 29 with
    // radius 7, giving centres 1 + 7 = 8 and 29 - 7 = 22. Its radius of 5 leaves a margin of 2.
    canvas.FillDisc(8, on ? 22 : 8, 5, on ? 0xF2F4F7 : style::kInkDim);
}

void DrawBitMark(Canvas& canvas, bool set)
{
    if (set) {
        canvas.FillRoundRect(0, 1, 11, 11, 2.5, style::kAccent);
        // The two strokes share the point {8.5, 5.5}, the low corner of the tick; move it in both
        // or the tick breaks.
        canvas.Stroke({6, 3.5}, {8.5, 5.5}, 1.6, 0xFFFFFF);
        canvas.Stroke({8.5, 5.5}, {3.5, 9.5}, 1.6, 0xFFFFFF);
    } else {
        canvas.FrameRoundRect(0, 1, 11, 11, 2.5, 1.3, style::kInkDim);
    }
}

// clang-format off
constexpr PictureArt kMenuArt[] = {
    {88, DrawColumn},
    {89, [](Canvas& c) { DrawValueBox(c, ValueField::kPlain, false); }},
    {90, [](Canvas& c) { DrawValueBox(c, ValueField::kPlain, true); }},
    {91, [](Canvas& c) { DrawValueBox(c, ValueField::kText, false); }},
    {92, [](Canvas& c) { DrawValueBox(c, ValueField::kKnob, false); }},
    {93, [](Canvas& c) { DrawValueBox(c, ValueField::kFine, false); }},
    {94, DrawButtonBox},
    {97, [](Canvas& c) { DrawPageItem(c, PageMark::kBack); }},
    {98, [](Canvas& c) { DrawPageItem(c, PageMark::kNext); }},
    {99, [](Canvas& c) { DrawPageItem(c, PageMark::kReturn); }},
    {100, [](Canvas& c) { DrawKnobMark(c, style::kAccent, false); }},
    {101, [](Canvas& c) { DrawKnobMark(c, style::kAccent, true); }},
    {119, DrawMoreMark},
    {132, DrawListMark},
    {133, DrawSubmenuMark},
    {141, [](Canvas& c) { DrawOptionRow(c, false); }},
    {142, DrawOptionHead},
    {143, DrawOptionFoot},
    {144, [](Canvas& c) { DrawOptionRow(c, true); }},
    {145, [](Canvas& c) { DrawToggle(c, true); }},
    {146, [](Canvas& c) { DrawToggle(c, false); }},
    {147, [](Canvas& c) { DrawBitMark(c, true); }},
    {148, [](Canvas& c) { DrawBitMark(c, false); }},
};
// clang-format on

}  // namespace

std::span<const PictureArt> MenuArt()
{
    return kMenuArt;
}
