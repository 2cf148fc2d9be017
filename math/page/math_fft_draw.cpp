// The Math page's FFT layer: the spectrum raster of the display mode and the extra traces of
// the enhanced FFT.

#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

constexpr int kFullPlace = 0;
constexpr int kZoomPlace = 6;
constexpr uint32_t kAverageTraceBit = 8;
constexpr uint32_t kMaxHoldTraceBit = 16;
constexpr uint32_t kMinHoldTraceBit = 32;

}  // namespace

void TaskForMath::DrawFft()
{
    const int source = ItemValue(item::kFftSource);
    if ((services_.state.GetSourceOnMask() & (1u << source)) == 0)
        return;
    keo_draw& drawer = services_.drawer;
    const int32_t mode = fft_->displayMode;
    if (mode == fft_display::kSplit)
        DrawFftSplit();
    else if (fft_display::IsWaterfall(mode))
        DrawFftWaterfall(mode);
    else
        drawer.DrawRasterMask(services_.state.GetZoomMode() == 1 ? kZoomPlace : kFullPlace, fft_->raster);
    uint32_t traces = 0;
    if (ItemValue(item::kAverageDetector) != 0 || ItemValue(item::kSpectrumAverage) != 0)
        traces |= kAverageTraceBit;
    if (ItemValue(item::kMaxHold) != 0)
        traces |= kMaxHoldTraceBit;
    if (ItemValue(item::kMinHold) != 0)
        traces |= kMinHoldTraceBit;
    if (traces != 0)
        drawer.DrawTraces(traces);
    DrawFftMarkers();
    // The table has its own switch, Mark List, besides the markers' enable.
    DrawPeakTable();
}
