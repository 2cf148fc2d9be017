// The frames and dotted graticules of the normal, split and FFT layouts.

#include <string>

#include "framework/draw/fft_display_record_provider.h"
#include "framework/draw/keo_draw.h"

namespace {

// Draws the plot window outlines, their dotted graticules and the FFT axis texts, all into layer
// 1. DrawFrames and DrawGrid each take their geometry from view_ and a kind argument, so a
// rectangle that appears in both must be changed in both, or dots and frame drift apart. DrawGrid
// goes through DrawGridDots to PaintDotGrid, which sets the pixels, and then adds the labels.
constexpr int kLayer = 1;
constexpr int kDotPitch = 5;  // columns between dots along a row
// Exclusive upper bound: FFT views 1 to 4 get labels.
constexpr int kFftViews = 5;
constexpr int kGridTypes = 4;
// Grid type 0, which has no name here, draws both the centre cross and the division lines.
constexpr int16_t kNoGrid = 3;
constexpr int16_t kCrossOnly = 2;
constexpr int16_t kLinesOnly = 1;

struct Window {
    int row;
    int col;
    int width;
    int height;
};

constexpr uint32_t kLabelColour = 0xE6E6E6;
constexpr int kLabelFontSize = 2;

}  // namespace

// Used by both the frame and the grid of FFT view 2, so they narrow together when the menu is
// open.
int keo_draw::SpectrumWidth() const { return view_.menuShown ? 500 : 600; }

// Kind 0 draws the time layout and kind 1 the FFT layout chosen by fftView; other kinds and
// unlisted views draw nothing.
void keo_draw::DrawFrames(int kind)
{
    const auto frame = [this](Window w) { DrawRectChecked(w.row, w.col, w.width, w.height, gridColour_, kLayer); };
    if (kind == 0) {
        if (view_.SplitMultiScope()) {
            frame({33, 50, 700, 200});
            frame({241, 50, 700, 200});
        } else {
            frame({33, 50, 700, 400});
        }
        return;
    }
    if (kind != 1)
        return;
    switch (view_.fftView) {
    case 1:
    case 3:
        frame({233, 151, 500, 200});
        frame({33, 50, 350, 200});
        frame({33, 400, 350, 200});
        break;
    case 2:
        frame({33, 151, SpectrumWidth(), 400});
        break;
    case 4:
        frame({33, 151, 500, 200});
        frame({233, 151, 500, 200});
        break;
    default:
        break;
    }
}

// Kind 1 adapts to the view, while kinds 2 to 4 are fixed windows of the FFT layouts. Turning the
// grid off also removes the FFT labels, since this returns before they are drawn.
void keo_draw::DrawGrid(int kind)
{
    if (view_.gridType < 0 || view_.gridType >= kGridTypes || view_.gridType == kNoGrid)
        return;
    switch (kind) {
    case 1:
        if (view_.fftView == 2) {
            DrawGridDots(33, 151, 50, 50, 10, SpectrumWidth(), 400, gridColour_);
        } else if (view_.SplitMultiScope()) {
            // Half-height windows halve the row division as well, so 200 / 25 gives the same 8
            // divisions as 400 / 50 in the full window.
            DrawGridDots(33, 50, 50, 25, 5, 700, 200, gridColour_);
            DrawGridDots(241, 50, 50, 25, 5, 700, 200, gridColour_);
        } else {
            DrawGridDots(33, 50, 50, 50, 10, 700, 400, gridColour_);
        }
        break;
    case 2:
        DrawGridDots(233, 151, 50, 25, 5, 500, 200, gridColour_);
        break;
    case 3:
        DrawGridDots(33, 400, 25, 25, 5, 350, 200, gridColour_);
        break;
    case 4:
        DrawGridDots(33, 50, 25, 25, 5, 350, 200, gridColour_);
        break;
    default:
        return;
    }
    DrawFftLabels();
}

void keo_draw::DrawGridDots(int row, int col, int colDivision, int rowDivision, int dotStep, int width, int height,
                            uint32_t colour)
{
    PaintDotGrid({row, col, width, height, colDivision, rowDivision, dotStep, dotStep}, colour);
}

void keo_draw::PaintDotGrid(const DotGrid& grid, uint32_t colour)
{
    // Plain copies, not structured bindings: lambdas below capture them.
    const int row = grid.row, col = grid.col, width = grid.width, height = grid.height;
    const int colDivision = grid.colDivision, rowDivision = grid.rowDivision;
    const int centreStep = grid.centreDotStep, divisionStep = grid.divisionDotStep;
    // A step below one would never leave its line; a window off the screen is no window.
    if (colDivision < 1 || rowDivision < 1 || centreStep < 1 || divisionStep < 1 || width < 1 || height < 1 ||
        row < 0 || col < 0 || row + height > kRows + 1 || col + width > kColumns + 1)
        return;
    const int16_t type = view_.gridType;
    if (type < 0 || type >= kGridTypes || type == kNoGrid)
        return;
    const auto dottedRow = [&](int r) {
        for (int c = col; c < col + width; c += kDotPitch)
            SetPixel(r, c, colour, kLayer);
    };
    const auto dottedColumn = [&](int c, int step) {
        for (int r = row; r < row + height; r += step)
            SetPixel(r, c, colour, kLayer);
    };
    // The cross is three dots thick. For a window at row 33 with height 400 the centre row is 233,
    // and rows 232 to 234 are dotted.
    if (type != kLinesOnly) {
        const int centreRow = row + height / 2;
        const int centreCol = col + width / 2;
        for (int offset = -1; offset <= 1; ++offset) {
            dottedRow(centreRow + offset);
            dottedColumn(centreCol + offset, centreStep);
        }
    }
    if (type == kCrossOnly)
        return;
    // Lines start one division in and stop short of the far edge, where the frame runs: rows 83 to
    // 383 for that same window, without 433.
    for (int r = row + rowDivision; r < row + height; r += rowDivision)
        dottedRow(r);
    for (int c = col + colDivision; c < col + width; c += colDivision)
        dottedColumn(c, divisionStep);
    // Three adjacent dotted lines along each edge read as ticks 3 pixels long, at every fifth
    // column on top and bottom and every divisionStep rows at the sides.
    for (int tick = 1; tick <= 3; ++tick) {
        dottedRow(row + tick);
        dottedRow(row + height - tick);
        dottedColumn(col + tick, divisionStep);
        dottedColumn(col + width - tick, divisionStep);
    }
}

void keo_draw::DrawFftLabels()
{
    if (!fftTexts_ || view_.fftView < 1 || view_.fftView >= kFftViews)
        return;
    // Wide means the 600 pixel spectrum window. Its centre is 151 + 300 = 451 and its right edge
    // 751, so the end text stops at 747; the 500 pixel windows give 401 and 647 in the same way.
    const bool wide = view_.fftView == 2 && !view_.menuShown;
    const int row = view_.fftView == 2 ? 45 : 250;
    SetFontSize(kLabelFontSize);
    const auto width = [this](const std::string& text) { return TextWidth(kNarrowText, text.c_str()); };
    const std::string start = fftTexts_->StartText();
    const std::string centre = fftTexts_->CentreText();
    const std::string end = fftTexts_->EndText();
    DrawText(row, 156, start.c_str(), kLabelColour, kLayer);
    DrawText(row, (wide ? 451 : 401) - width(centre) / 2, centre.c_str(), kLabelColour, kLayer);
    DrawText(row, (wide ? 747 : 647) - width(end), end.c_str(), kLabelColour, kLayer);
    if (view_.fftView != 2)
        return;
    // Level texts are right-aligned against column 150, just outside the frame at 151. The 50 row
    // spacing matches the grid divisions of this view: level 0 at row 78 sits beside the line at
    // row 83.
    for (int level = 0; level < FftDisplayRecordProvider::kLevelCount; ++level) {
        const std::string text = fftTexts_->LevelValueText(level) + fftTexts_->LevelUnitText(level);
        DrawText(78 + 50 * level, 150 - width(text), text.c_str(), kLabelColour, kLayer);
    }
}
