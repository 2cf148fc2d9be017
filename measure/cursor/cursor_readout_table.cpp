// The readout table drawn into the screen's frame: a shaded header, shaded rows in the
// sources' colours and a white grid.

#include <cstdint>

#include "core/state/source_ids.h"
#include "framework/draw/readout_layout.h"
#include "measure/cursor/cursor_draw.h"

namespace {

constexpr int kScreenLayer = 1;
constexpr int kTableFont = 0;
constexpr int kRowHeight = 20;
constexpr int kTextRowOffset = 3;
constexpr int kYtWidth = 280;
constexpr int kMultiScopeWidth = 350;
constexpr uint32_t kDarkRow = 0x161A1B;
constexpr uint32_t kLightRow = 0x212629;
// Offsets from the table's left edge. The loop that draws them stops at the column count, so the
// rule at 280 appears only with the inverse column.
constexpr int kColumnRules[] = {70, 140, 210, 280};

struct HeaderText {
    int col;
    const char* text;
};
constexpr HeaderText kHeaders[] = {{95, "A"}, {165, "B"}, {225, "|A-B|"}, {295, "1/|A-B|"}};

// Any source without a case of its own falls through to white.
uint32_t RowColour(uint8_t source)
{
    switch (source) {
    case source_id::kCh1:
        return readout::kCh1Colour;
    case source_id::kCh2:
        return readout::kCh2Colour;
    case source_id::kMath:
        return readout::kMathColour;
    case source_id::kRefA:
        return readout::kRefAColour;
    case source_id::kRefB:
        return readout::kRefBColour;
    default:
        return readout::kWhite;
    }
}

}  // namespace

void _cursor_draw::DrawTable(Draw& screen, int x0, int y0, bool withInverse)
{
    const int width = withInverse ? kMultiScopeWidth : kYtWidth;
    const int columns = withInverse ? 4 : 3;
    const int rows = static_cast<int>(readoutRows_.size());
    screen.SelectFont(kTableFont);
    screen.ShadeRectXY(x0, y0, width, kRowHeight, kDarkRow, kScreenLayer);
    for (int c = 0; c < columns; ++c)
        screen.DrawTextXY(x0 + kHeaders[c].col, y0 + kTextRowOffset, kHeaders[c].text, readout::kWhite, kScreenLayer);
    // Counting starts at 1 because band 0 is the header, so row i shows record i - 1. Odd rows are
    // light, which sets the first row off from the dark header.
    for (int i = 1; i <= rows; ++i) {
        const CursorReadoutRow& row = readoutRows_[static_cast<size_t>(i - 1)];
        const int top = y0 + kRowHeight * i;
        screen.ShadeRectXY(x0, top, width, kRowHeight, i % 2 != 0 ? kLightRow : kDarkRow, kScreenLayer);
        const uint32_t colour = RowColour(row.source);
        const int textRow = top + kTextRowOffset;
        screen.DrawTextXY(x0 + 25, textRow, row.name.c_str(), colour, kScreenLayer);
        screen.DrawTextXY(x0 + 75, textRow, row.a.c_str(), colour, kScreenLayer);
        screen.DrawTextXY(x0 + 145, textRow, row.b.c_str(), colour, kScreenLayer);
        screen.DrawTextXY(x0 + 215, textRow, row.delta.c_str(), colour, kScreenLayer);
        if (withInverse)
            screen.DrawTextXY(x0 + 285, textRow, row.inverse.c_str(), colour, kScreenLayer);
    }
    // The extra row is the header: two readout rows end the vertical rules at y0 + 60. The rules
    // come after all the shading, which would otherwise paint over them.
    const int bottom = y0 + kRowHeight * (rows + 1);
    for (int c = 0; c < columns; ++c)
        screen.DrawLineXY(x0 + kColumnRules[c], y0, x0 + kColumnRules[c], bottom, readout::kWhite, kScreenLayer);
    // Each line lies on the top edge of a row, so the first one divides the header from the data
    // and the last row gets no line beneath it.
    for (int i = 1; i <= rows; ++i)
        screen.DrawLineXY(x0, y0 + kRowHeight * i, x0 + width, y0 + kRowHeight * i, readout::kWhite, kScreenLayer);
}

void _cursor_draw::DrawYtTable(Draw& screen, int x0, int y0) { DrawTable(screen, x0, y0, false); }

// CH2 picks the second window and any other source the first. The table sits two pixels in from
// that window's top left corner and includes the inverse column.
void _cursor_draw::DrawMultiScopeTable(Draw& screen)
{
    const CursorWindow& window = params_.msWindows[params_.msSource == source_id::kCh2 ? 1 : 0];
    DrawTable(screen, window.left + 2, window.top + 2, true);
}
