// The FFT layer of the split layout (the whole spectrum above, with brackets round the span,
// and the span below) and of the waterfalls (the rolling rows above, the spectrum below, and
// the shown slice while stopped).

#include <algorithm>

#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "math/fft/fft_waterfall.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

constexpr int kLayer = 1;
constexpr int kOverviewPlace = 5;
constexpr int kLowerPlace = 1;
constexpr int kLeftEdge = 50;
constexpr int kBracketTop = 38;
constexpr int kBracketBottom = 228;
constexpr int kTick = 5;
constexpr int kLabelRow = 213;
constexpr int kLabelCentre = 225;
constexpr int kLabelFont = 5;
constexpr uint32_t kBracketColour = 0x616161;
constexpr uint32_t kSliceColour = 0xFFFFFF;
// The rolling view's rows run from 33 (the oldest) to 232 (the newest).
constexpr int kBelowNewestRow = 233;
constexpr int kNarrowLeft = 50;
constexpr int kNarrowWidth = 350;
constexpr int kWideLeft = 151;
constexpr int kWideWidth = 500;

}  // namespace

void TaskForMath::DrawFftSplit()
{
    keo_draw& screen = services_.drawer;
    const MathFftState& fft = *fft_;
    screen.DrawRasterMask(kOverviewPlace, fft.overviewRaster);
    screen.DrawRasterMask(kLowerPlace, fft.raster);
    const int start = kLeftEdge + fft.startColumn;
    const int end = kLeftEdge + fft.endColumn;
    for (const int col : {start, end})
        screen.DrawLine(kBracketTop, col, kBracketBottom + 1, col, kBracketColour, kLayer);
    for (const int row : {kBracketTop, kBracketBottom}) {
        screen.DrawLine(row, start, row, start + kTick, kBracketColour, kLayer);
        screen.DrawLine(row, end - kTick, row, end, kBracketColour, kLayer);
    }
    screen.SetFontSize(kLabelFont);
    const char* label = fft.record.spanLabel.c_str();
    screen.DrawText(kLabelRow, kLabelCentre - screen.TextWidth(keo_draw::kNarrowText, label) / 2, label,
                    kBracketColour, kLayer);
}

void TaskForMath::DrawFftWaterfall(int32_t mode)
{
    keo_draw& screen = services_.drawer;
    const MathFftState& fft = *fft_;
    screen.DrawRasterMaskRolling(mode, fft.waterfall.rows, fft.waterfall.newest);
    screen.DrawRasterMask(kLowerPlace, fft.raster);
    if (!IsStopped() || fft.waterfall.StoredRows() == 0)
        return;
    const int row = kBelowNewestRow - std::max(ItemValue(item::kSliceSel), 1);
    const bool narrow = mode == fft_display::kWaterfall1;
    const int left = narrow ? kNarrowLeft : kWideLeft;
    screen.DrawLine(row, left, row, left + (narrow ? kNarrowWidth : kWideWidth), kSliceColour, kLayer);
}
