// Status bars, their marks, and the header strip of screen captures.

#include <cmath>
#include <numbers>
#include <vector>

#include "tools/art_shapes.h"
#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

// A readout box of a status bar: dark, with a thin rounded edge.
void ReadoutBox(Canvas& canvas, int row, int col, int width, int height)
{
    // The border is made of two fills: the edge colour first, then the panel colour one pixel
    // further in on each side. The radius drops from 4 to 3 with it, so the border keeps an even
    // width round the corners.
    canvas.FillRoundRect(row, col, width, height, 4, style::kEdge);
    canvas.FillRoundRect(row + 1, col + 1, width - 2, height - 2, 3, style::kPanel);
}

// A channel box of the bottom bar whose tab shows the channel name; the active-source mark
// covers the tab.
void ChannelBox(Canvas& canvas, int col, int width, const char* name, uint32_t colour)
{
    ReadoutBox(canvas, 2, col, width, 31);
    // The tab lies just inside the one-pixel border, on rows 3 to 31, and must be drawn after the
    // box, whose fill would cover it. With col 6 it spans columns 7 to 37, and the name is centred
    // on 22.5.
    canvas.FillRoundRect(3, col + 1, 31, 29, 3, style::kPanelRaised);
    canvas.TextCentred(17, col + 16.5, name, {Face::kSansBold, 11, colour});
}

void DrawBottomBar(Canvas& canvas)
{
    // The background covers the whole canvas, so it has to come first. The boxes then take columns
    // 6 to 173, 177 to 344, 348 to 649, 690 to 735 and 738 to 795; columns 650 to 689 stay bare.
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kBar);
    canvas.FillRect(0, 0, canvas.Width(), 1, style::kEdge);
    ChannelBox(canvas, 6, 168, "CH1", style::kCh1);
    ChannelBox(canvas, 177, 168, "CH2", style::kCh2);
    ReadoutBox(canvas, 2, 348, 302, 31);
    ReadoutBox(canvas, 2, 690, 46, 31);  // USB and network icons
    ReadoutBox(canvas, 2, 738, 58, 31);  // clock
}

void DrawTopBar(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kBar);
    // The separating line is on row 32, below the boxes, which end at row 30.
    canvas.FillRect(32, 0, canvas.Width(), 1, style::kEdge);
    ReadoutBox(canvas, 1, 76, 144, 30);   // time base, centred on column 148
    ReadoutBox(canvas, 1, 224, 97, 30);   // horizontal position, centred on column 272
    ReadoutBox(canvas, 1, 323, 156, 30);  // memory bar, columns 326..475
    // A trough inside the memory box: an edge-coloured frame with a bar-coloured inside of 146 by
    // 8 pixels, at columns 328 to 473 and rows 15 to 22.
    canvas.FillRoundRect(14, 327, 148, 10, 3, style::kEdge);
    canvas.FillRoundRect(15, 328, 146, 8, 2, style::kBar);
    ReadoutBox(canvas, 1, 483, 119, 30);  // depth and sample rate, centred on column 542
    ReadoutBox(canvas, 1, 607, 191, 30);  // trigger box from column 613
}

void DrawActiveMark(Canvas& canvas, uint32_t colour, const char* name)
{
    // The size limit of 11 and the bold face match the name in ChannelBox, so the mark can cover
    // the tab without the name growing.
    DrawTag(canvas, colour, name, style::kInkDark, 11);
}

// The colours and word of one run state. Both colours are plain integers, so swapping fill and ink
// in an initialiser still compiles. The label is only pointed to; the constants below use string
// literals, which live for the whole run.
struct RunStatus {
    uint32_t fill;
    uint32_t ink;
    const char* label;
};

void DrawRunStatus(Canvas& canvas, const RunStatus& status)
{
    // Each word is fitted on its own with 14 as the upper limit, so a long word may come out
    // smaller than a short one.
    DrawTag(canvas, status.fill, status.label, status.ink, 14);
}

constexpr RunStatus kArmed{style::kWarn, style::kInkDark, "ARMED"};
constexpr RunStatus kAuto{0x9BD35A, style::kInkDark, "AUTO"};
constexpr RunStatus kReady{style::kAccent, 0xFFFFFF, "READY"};
constexpr RunStatus kScan{0x9B7BEA, 0xFFFFFF, "SCAN"};
constexpr RunStatus kStop{style::kBad, 0xFFFFFF, "STOP"};
constexpr RunStatus kTriggered{style::kGood, style::kInkDark, "TRIG'D"};
// The guidance generator's two blink phases: the same word, fill and ink swapped.
constexpr RunStatus kGuideA{style::kAccent, 0xFFFFFF, "GUIDE"};
// Keep the word identical to kGuideA: the text size is fitted to the label, so a different word
// could change size as the two phases alternate.
constexpr RunStatus kGuideB{0xFFFFFF, style::kAccent, "GUIDE"};

void DrawSmallTag(Canvas& canvas, const char* label)
{
    DrawTag(canvas, style::kButton, label, style::kInk, 10);
}

void DrawZoomMark(Canvas& canvas)
{
    canvas.Ring(7.5, 7.5, 6.5, 2, style::kInk);
    // The handle starts about 6.4 pixels from the ring's centre, just within its radius of 6.5, so
    // no gap shows between them.
    canvas.Stroke({12, 12}, {16.5, 16.5}, 3, style::kInk);
    canvas.Stroke({7.5, 4.5}, {7.5, 10.5}, 1.5, style::kInk);
    canvas.Stroke({4.5, 7.5}, {10.5, 7.5}, 1.5, style::kInk);
}

void DrawMemoryPointer(Canvas& canvas)
{
    // The triangle points down: its flat side is on row 0 and its tip at row 9, column 5.5.
    canvas.FillPolygon({{0, 0.5}, {0, 10.5}, {9, 5.5}}, style::kTriggerMark);
}

void DrawMemoryPointerOutside(Canvas& canvas)
{
    // This triangle points left, with its tip at column 1 and its upright side at column 10.5.
    canvas.FillPolygon({{4.5, 1}, {0, 10.5}, {9, 10.5}}, style::kTriggerMark);
}

void DrawMultiScopeMark(Canvas& canvas, const char* label, uint32_t colour, bool active)
{
    if (active)
        return DrawTag(canvas, colour, label, style::kInkDark, 11);
    // The inactive form is an outline: a fill in the mark's colour, then a panel fill one pixel
    // further in. Its label has a fixed size of 11 and is not fitted to the width, unlike the
    // active form, so keep labels short.
    canvas.FillRoundRect(0, 1, canvas.Width() - 1, canvas.Height(), 4, colour);
    canvas.FillRoundRect(1, 2, canvas.Width() - 3, canvas.Height() - 2, 3, style::kPanelRaised);
    canvas.TextCentred(canvas.Height() / 2.0, canvas.Width() / 2.0 + 0.5, label, {Face::kSansBold, 11, colour});
}

void DrawCouplingAc(Canvas& canvas)
{
    Point previous{6, 2};
    // One sine period in 28 half-pixel steps, from column 2 to 16. Rows grow downwards, so the
    // minus sign makes the wave rise first: step 7 is at column 5.5, row 2.8, and step 21 at
    // column 12.5, row 9.2.
    for (int step = 1; step <= 28; ++step) {
        const double col = 2 + step * 0.5;
        const Point next{6 - 3.2 * std::sin((col - 2) / 14.0 * 2 * std::numbers::pi), col};
        canvas.Stroke(previous, next, 1.6, style::kInk);
        previous = next;
    }
}

void DrawCouplingDc(Canvas& canvas)
{
    canvas.Stroke({3.5, 2}, {3.5, 16}, 1.6, style::kInk);
    // Three dashes of 3 pixels with gaps of 2, at columns 2 to 5, 7 to 10 and 12 to 15, below the
    // solid line.
    for (double col : {2.0, 7.0, 12.0})
        canvas.Stroke({8.5, col}, {8.5, col + 3}, 1.6, style::kInk);
}

void DrawCouplingGround(Canvas& canvas)
{
    canvas.Stroke({0, 9}, {5.5, 9}, 1.6, style::kInk);
    // The three bars are 13, 8 and 3 pixels long and all centred on column 9, in line with the
    // stem.
    canvas.Stroke({5.5, 2.5}, {5.5, 15.5}, 1.6, style::kInk);
    canvas.Stroke({8.2, 5}, {8.2, 13}, 1.6, style::kInk);
    canvas.Stroke({10.8, 7.5}, {10.8, 10.5}, 1.6, style::kInk);
}

void DrawUsb(Canvas& canvas)
{
    const uint32_t ink = style::kInk;
    // An upright shaft on column 9 with an arrowhead on top and a disc at the foot. The left
    // branch leaves it at row 11 and ends in a small disc, the right one at row 12.5 and ends in a
    // square.
    canvas.Stroke({3.5, 9}, {15, 9}, 1.6, ink);
    canvas.FillPolygon({{0.5, 9}, {4, 6.2}, {4, 11.8}}, ink);
    canvas.FillDisc(15.5, 9, 2.2, ink);
    canvas.Stroke({11, 9}, {8, 4}, 1.4, ink);
    canvas.Stroke({8, 4}, {6.5, 4}, 1.4, ink);
    canvas.FillDisc(6.5, 3.5, 1.6, ink);
    canvas.Stroke({12.5, 9}, {9.5, 14}, 1.4, ink);
    canvas.Stroke({9.5, 14}, {7.5, 14}, 1.4, ink);
    canvas.FillRect(6, 13, 3, 3, ink);
}

void DrawNetwork(Canvas& canvas)
{
    const uint32_t ink = style::kInk;
    canvas.Stroke({6, 9}, {9, 9}, 1.4, ink);
    // The crossbar runs between columns 4 and 14, the middles of the two lower boxes, and the
    // short strokes join it to all three boxes.
    canvas.Stroke({9, 4}, {9, 14}, 1.4, ink);
    canvas.Stroke({9, 4}, {12, 4}, 1.4, ink);
    canvas.Stroke({9, 14}, {12, 14}, 1.4, ink);
    canvas.FrameRoundRect(1, 6, 6, 5, 1, 1.4, ink);
    canvas.FrameRoundRect(12, 1, 6, 5, 1, 1.4, ink);
    canvas.FrameRoundRect(12, 11, 6, 5, 1, 1.4, ink);
}

void DrawCounterBox(Canvas& canvas)
{
    canvas.FillRoundRect(0, 1, canvas.Width() - 1, canvas.Height(), 5, style::kEdgeLight);
    canvas.FillRoundRect(1, 2, canvas.Width() - 3, canvas.Height() - 2, 4, style::kPanel);
    // The divider leaves 5 rows free above and below at any canvas height.
    canvas.FillRect(5, 46, 1, canvas.Height() - 10, style::kEdge);
}

void DrawCaptureHeader(Canvas& canvas)
{
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), style::kBar);
    canvas.FillRect(canvas.Height() - 2, 0, canvas.Width(), 2, style::kAccentDark);
    // A small screen with two traces left of the banner text, which starts at column 130.
    canvas.FillRoundRect(5, 12, 104, 27, 4, style::kEdge);
    canvas.FillRoundRect(6, 13, 102, 25, 3, style::kPanel);
    Point previous{18.5, 18};
    // Two sine periods over 84 columns, so one period is 42 columns. The wave swings 7 rows about
    // row 18.5, which keeps it inside the little screen.
    for (int col = 19; col <= 102; ++col) {
        const Point next{18.5 - 7 * std::sin((col - 18) / 84.0 * 4 * std::numbers::pi), static_cast<double>(col)};
        canvas.Stroke(previous, next, 1.6, style::kCh2);
        previous = next;
    }
    // Corners of a square wave, low on row 26 and high on row 11. Each full level lasts 21
    // columns, so its period of 42 matches the sine. Drawn second, it lies on top where the two
    // cross.
    const std::vector<Point> square{{26, 18}, {26, 32}, {11, 32}, {11, 53}, {26, 53}, {26, 74},
                                    {11, 74}, {11, 95}, {26, 95}, {26, 102}};
    for (size_t i = 1; i < square.size(); ++i)
        canvas.Stroke(square[i - 1], square[i], 1.6, style::kCh1);
}

// clang-format off
constexpr PictureArt kStatusBarArt[] = {
    {0, DrawBottomBar},
    {2, DrawTopBar},
    {4, [](Canvas& c) { DrawActiveMark(c, style::kCh1, "CH1"); }},
    {5, [](Canvas& c) { DrawActiveMark(c, style::kCh2, "CH2"); }},
    {6, [](Canvas& c) { DrawActiveMark(c, style::kMath, "M"); }},
    {15, [](Canvas& c) { DrawRunStatus(c, kArmed); }},
    {16, [](Canvas& c) { DrawRunStatus(c, kAuto); }},
    {18, [](Canvas& c) { DrawRunStatus(c, kReady); }},
    {19, [](Canvas& c) { DrawRunStatus(c, kScan); }},
    {20, [](Canvas& c) { DrawRunStatus(c, kStop); }},
    {21, [](Canvas& c) { DrawRunStatus(c, kTriggered); }},
    {22, [](Canvas& c) { DrawRunStatus(c, kGuideA); }},
    {23, [](Canvas& c) { DrawRunStatus(c, kGuideB); }},
    {25, [](Canvas& c) { DrawSmallTag(c, "F"); }},
    {26, [](Canvas& c) { DrawSmallTag(c, "BW"); }},
    {27, DrawZoomMark},
    {28, DrawMemoryPointer},
    {29, DrawMemoryPointerOutside},
    {30, [](Canvas& c) { DrawMultiScopeMark(c, "M1", style::kCh1, true); }},
    {31, [](Canvas& c) { DrawMultiScopeMark(c, "M1", style::kCh1, false); }},
    {34, [](Canvas& c) { DrawMultiScopeMark(c, "M2", style::kCh2, false); }},
    {35, [](Canvas& c) { DrawMultiScopeMark(c, "M2", style::kCh2, true); }},
    {56, DrawCouplingAc},
    {57, DrawCouplingDc},
    {58, DrawCouplingGround},
    {82, [](Canvas& c) { DrawTag(c, style::kCh1, "CH1", style::kInkDark, 11); }},
    {83, [](Canvas& c) { DrawTag(c, style::kCh2, "CH2", style::kInkDark, 11); }},
    {86, [](Canvas& c) { DrawTag(c, style::kInk, "LINE", style::kInkDark, 11); }},
    {87, [](Canvas& c) { DrawTag(c, style::kInk, "EXT", style::kInkDark, 11); }},
    {162, DrawUsb},
    {163, DrawNetwork},
    {167, DrawCounterBox},
    {264, DrawCaptureHeader},
};
// clang-format on

}  // namespace

std::span<const PictureArt> StatusBarArt()
{
    // The span points at a table with static storage, so it stays valid for the whole run and the
    // caller has nothing to free.
    return kStatusBarArt;
}
