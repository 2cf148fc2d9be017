// Input widgets: the knob-list panel and its buttons, the list dialog, the message box, the
// number pad, the prompt icons and the progress bar.

#include "framework/draw/number_pad_layout.h"
#include "tools/art_shapes.h"
#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

// The knob-list panel: title band, close button at columns 446..505, rows 0..20.
void DrawKnobListPanel(Canvas& canvas)
{
    // The panel covers the canvas and therefore comes before the button. Table entries 105, 106
    // and 107 all use this function, so a change here alters all three.
    DrawTitledPanel(canvas, 24);
    DrawCloseButton(canvas, 0, 446, 60, 21);
}

// The kind picks the colours and decides whether a value field is drawn: kValue and kOpen have
// one, kPlain and kDisabled do not.
enum class ButtonKind { kPlain, kDisabled, kValue, kOpen };

void DrawPanelButton(Canvas& canvas, ButtonKind kind)
{
    const int w = canvas.Width();
    const int h = canvas.Height();
    const bool open = kind == ButtonKind::kOpen;
    const uint32_t edge = open ? style::kAccent : kind == ButtonKind::kDisabled ? style::kEdge : style::kEdgeLight;
    canvas.FillRoundRect(0, 1, w - 1, h, 5, edge);
    // An open button gets an accent border two pixels wide, the others one pixel.
    const int inset = open ? 2 : 1;
    // The inset is taken off both sides, and off the radius so that the corners stay parallel. An
    // open button on a 100 by 60 canvas has its face at row 2, column 3, 95 wide and 56 high.
    canvas.FillRoundRect(inset, 1 + inset, w - 1 - 2 * inset, h - 2 * inset, 5 - inset,
                         kind == ButtonKind::kDisabled ? style::kButtonDim : style::kButton);
    // The field sits at fixed rows 34 to 55 and only its width follows the canvas, so the button
    // has to be tall enough for it.
    if (kind == ButtonKind::kValue || open)
        canvas.FillRoundRect(34, 5, w - 10, 22, 3, style::kBar);
}

void DrawListDialog(Canvas& canvas)
{
    DrawTitledPanel(canvas, 22);
    // The rule keeps a margin of 12 pixels at both sides.
    canvas.FillRect(53, 12, canvas.Width() - 24, 1, style::kEdge);
}

// The message box of long-running jobs: the title on the band, a wrapped text from column 30
// and a progress bar at row 250, column 15.
void DrawMessageBox(Canvas& canvas)
{
    DrawTitledPanel(canvas, 26);
}

void DrawRadioMark(Canvas& canvas, bool selected)
{
    // The ring is drawn in both states; selecting changes its colour and adds a dot small enough
    // to leave a gap inside the ring.
    canvas.Ring(7, 7.5, 6, 1.5, selected ? style::kAccent : style::kInkDim);
    if (selected)
        canvas.FillDisc(7, 7.5, 3, style::kAccent);
}

void DrawErrorIcon(Canvas& canvas)
{
    canvas.FillDisc(10, 10.5, 9.3, style::kBad);
    // The strokes reach 4 pixels each way from the disc's centre and must follow the disc, which
    // would cover them.
    canvas.Stroke({6, 6.5}, {14, 14.5}, 2.4, 0xFFFFFF);
    canvas.Stroke({6, 14.5}, {14, 6.5}, 2.4, 0xFFFFFF);
}

void DrawInfoIcon(Canvas& canvas)
{
    canvas.FillDisc(10, 10.5, 9.3, style::kAccent);
    canvas.FillDisc(5.8, 10.5, 1.6, 0xFFFFFF);
    canvas.Stroke({9, 10.5}, {15, 10.5}, 2.6, 0xFFFFFF);
}

void DrawWarningIcon(Canvas& canvas)
{
    canvas.FillPolygon({{1, 10.5}, {18.8, 1.2}, {18.8, 19.8}}, style::kWarn);
    // The stem and the dot below it form an exclamation mark, in dark ink on the triangle.
    canvas.Stroke({7, 10.5}, {12.5, 10.5}, 2.4, style::kInkDark);
    canvas.FillDisc(15.6, 10.5, 1.4, style::kInkDark);
}

void DrawProgressFrame(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kBar);
    // Drawn after the fill, which reaches the canvas edges and would wipe the frame out.
    canvas.FrameRect(0, 0, canvas.Width(), canvas.Height(), style::kEdgeLight);
}

void DrawProgressStep(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kAccent);
    canvas.FillRect(0, 0, canvas.Width(), 2, 0x66B3FF);
}

// An index limit into kNumberPadButtons, with the decimal point counted among the digits. This and
// kEnterButton depend on the order of that table, so reordering it means changing both.
constexpr size_t kDigitButtons = 11;  // 7 8 9 4 5 6 1 2 3 . 0
constexpr size_t kEnterButton = 14;

void DrawNumberPad(Canvas& canvas)
{
    DrawTitledPanel(canvas, 20);
    // The layout stores x and y, while the drawing calls take row then column, so y goes first
    // here and below.
    DrawCloseButton(canvas, kNumberPadClose.y, kNumberPadClose.x, kNumberPadClose.width, kNumberPadClose.height);
    canvas.FillRoundRect(24, 4, 242, 24, 3, style::kEdge);
    canvas.FillRoundRect(25, 5, 240, 22, 2, style::kBar);
    // Face, size and colours follow from the index alone; position, size and label come from the
    // layout table. Each button is an edge fill, a face one pixel further in, then its label.
    for (size_t i = 0; i < kNumberPadButtons.size(); ++i) {
        const NumberPadButton& b = kNumberPadButtons[i];
        const bool digit = i < kDigitButtons;
        const bool enter = i == kEnterButton;
        const uint32_t fill = enter ? style::kAccentDark : digit ? style::kButton : style::kPanelRaised;
        canvas.FillRoundRect(b.y, b.x, b.width, b.height, 4, enter ? style::kAccent : style::kEdgeLight);
        canvas.FillRoundRect(b.y + 1, b.x + 1, b.width - 2, b.height - 2, 3, fill);
        // Digits start from 16 bold, the other keys from 12 condensed. The label may use the
        // button's width less 5 pixels, so 35 on a button 40 wide.
        const TextStyle text = FitText(b.label, {digit ? Face::kSansBold : Face::kCondensedBold, digit ? 16 : 12,
                                                 style::kInk}, b.width - 5);
        canvas.TextCentred(b.y + b.height / 2.0, b.x + b.width / 2.0, b.label, text);
    }
}

// clang-format off
constexpr PictureArt kWidgetArt[] = {
    {102, [](Canvas& c) { DrawSubMark(c, style::kInkDim, false); }},
    {103, [](Canvas& c) { DrawSubMark(c, style::kAccent, false); }},
    {104, [](Canvas& c) { DrawSubMark(c, style::kAccent, true); }},
    {105, DrawKnobListPanel},
    {106, DrawKnobListPanel},
    {107, DrawKnobListPanel},
    {108, [](Canvas& c) { DrawPanelButton(c, ButtonKind::kPlain); }},
    {109, [](Canvas& c) { DrawPanelButton(c, ButtonKind::kDisabled); }},
    {110, [](Canvas& c) { DrawPanelButton(c, ButtonKind::kValue); }},
    {111, [](Canvas& c) { DrawPanelButton(c, ButtonKind::kOpen); }},
    {116, [](Canvas& c) { DrawKnobMark(c, style::kInkDim, false); }},
    {117, [](Canvas& c) { DrawKnobMark(c, style::kAccent, false); }},
    {118, [](Canvas& c) { DrawKnobMark(c, style::kAccent, true); }},
    {149, DrawMessageBox},
    {152, DrawErrorIcon},
    {154, DrawInfoIcon},
    {158, DrawWarningIcon},
    {159, DrawListDialog},
    {160, [](Canvas& c) { DrawRadioMark(c, true); }},
    {161, [](Canvas& c) { DrawRadioMark(c, false); }},
    {165, DrawProgressFrame},
    {166, DrawProgressStep},
    {169, DrawNumberPad},
};
// clang-format on

}  // namespace

std::span<const PictureArt> WidgetArt()
{
    // Refers to a static table, so the span can be kept for as long as the program runs.
    return kWidgetArt;
}
