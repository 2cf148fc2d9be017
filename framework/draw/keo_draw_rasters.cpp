// Byte rasters painted into layer 1: the CH1/CH2 display raster through the channel palettes
// and the math page's own rasters.

#include <cstring>
#include <functional>
#include <span>

#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"

namespace {

constexpr int kLayer = 1;
constexpr int kSplitShift = 8;
// With two pixel rows per cell, raster row 59 ends at pixel row 152 and row 60 starts at 33 + 120
// + 14 = 167, so 14 pixel rows stay free between the two parts.
constexpr int kZoomGapRow = 60;
constexpr int kZoomGapShift = 14;
constexpr int kTimeWindowCells = 350;
constexpr int kSplitRasterRow = 100;
constexpr int kLeftWindowCells = 348;
constexpr uint32_t kMaskColour = 0xC70000;
constexpr int kCellsAtOnce = sizeof(uint64_t);

// The memcpy makes any alignment of cells acceptable. Eight bytes must be left to read, which
// PaintCells checks first.
bool CellsEmpty(const uint8_t* cells)
{
    uint64_t eight = 0;
    std::memcpy(&eight, cells, sizeof eight);
    return eight == 0;
}

}  // namespace

// A cell of 0 is transparent and leaves the layer as it was. startRow turns only the source: it
// names the raster row shown first, while firstRowOf is asked with the display row. Nothing is
// clipped here, so a placement has to fit the layer, and startRow must not be negative because %
// would keep its sign.
void keo_draw::PaintCells(const uint8_t* raster, int startRow, const CellPlacement& place,
                          const std::function<uint32_t(uint8_t)>& colourOf)
{
    uint32_t* layer = GetBuffer(kLayer);
    for (int r = 0; r < kDisplayRasterRows; ++r) {
        const int rasterRow = (startRow + r) % kDisplayRasterRows;
        const uint8_t* cells = raster + static_cast<size_t>(rasterRow) * kDisplayRasterColumns;
        const int firstRow = place.firstRowOf(r);
        for (int c = 0; c < place.cells; ++c) {
            // A raster is mostly empty: step over eight empty cells at a time.
            if (c + kCellsAtOnce <= place.cells && CellsEmpty(cells + c)) {
                // Seven here plus the loop's own ++c make eight: from c = 16 the next cell tested
                // is 24.
                c += kCellsAtOnce - 1;
                continue;
            }
            if (cells[c] == 0)
                continue;
            const uint32_t colour = colourOf(cells[c]);
            for (int row = firstRow; row < firstRow + place.rowsPerCell; ++row)
                layer[row * kColumns + place.firstCol + c] = colour;
        }
    }
}

// Only the low two bits of channels count, so a whole source mask may be passed. They also decide
// how a cell byte is read: as channel bit and value when both are shown, as a plain palette index
// when one is.
void keo_draw::PaintRaster(unsigned channels, const CellPlacement& place)
{
    if ((channels & 3u) == 0)
        return;
    if ((channels & 3u) == 3u) {
        // Bit 7 picks the palette and the low seven bits are doubled to spread over a full byte's
        // index range: 0x85 takes entry 10 of palette 1, 0x05 entry 10 of palette 0.
        PaintCells(DisplayRaster.data(), 0, place,
                   [this](uint8_t v) { return channelPalettes_[v >> 7][2u * (v & 0x7Fu)]; });
        return;
    }
    const Palette& palette = channelPalettes_[(channels & 1u) ? 0 : 1];
    PaintCells(DisplayRaster.data(), 0, place, [&palette](uint8_t v) { return palette[v]; });
}

void keo_draw::DrawRasterTraces()
{
    if (!state_ || view_.fftView == 2 || state_->GetChOnCount() == 0)
        return;
    // A channel switched since the frame was acquired has no cells of its own in it.
    const unsigned shown = state_->GetSourceOnMask() & state_->GetAcqOnMask() & 3u;
    if (state_->GetActiveRecordSel() == 0) {
        if (view_.fftView != 4)
            PaintRaster(shown, {kTimeWindowCells, 400, 1, [](int r) { return 33 + r; }});
        return;
    }
    const bool zoom = view_.zoom != 0;
    PaintRaster(shown, {kDisplayRasterColumns, 50, 2,
                        [zoom](int r) { return 33 + 2 * r + (zoom && r >= kZoomGapRow ? kZoomGapShift : 0); }});
}

// Stores the narrowed mask in view_, and DrawWaveforms tests that same field afterwards, so the
// vector sources of the pass are limited to the acquired ones too. LoadViewState sets the field
// anew.
void keo_draw::DrawRasterTracesSplit()
{
    if (!state_)
        return;
    view_.sourceMask = static_cast<int16_t>(state_->GetSourceOnMask() & state_->GetAcqOnMask());
    const auto rowOf = [](int r) { return 33 + 2 * r + (r >= kSplitRasterRow ? kSplitShift : 0); };
    PaintRaster(static_cast<unsigned>(view_.sourceMask), {kDisplayRasterColumns, 50, 2, rowOf});
}

void keo_draw::DrawRasterMask(int mode, std::span<const uint8_t> raster)
{
    // PaintCells walks fixed rows and columns and never sees the span's size, so a short raster is
    // refused as a whole.
    if (raster.size() < DisplayRaster.size())
        return;
    const bool spectrum = view_.fftView != 0;
    const int cells = spectrum ? SpectrumWidth() : kDisplayRasterColumns;
    const int firstCol = spectrum ? 151 : 50;
    const auto mask = [](uint8_t) { return kMaskColour; };
    switch (mode) {
    case 0:
        PaintCells(raster.data(), 0, {cells, firstCol, 2, [](int r) { return 33 + 2 * r; }}, mask);
        break;
    case 1:
        PaintCells(raster.data(), 0, {cells, firstCol, 1, [](int r) { return 233 + r; }}, mask);
        break;
    case 5:
        PaintCells(raster.data(), 0, {kLeftWindowCells, 50, 1, [](int r) { return 33 + r; }}, mask);
        break;
    case 6:
        PaintCells(raster.data(), 0,
                   {cells, firstCol, 2, [](int r) { return 33 + 2 * r + (r >= kZoomGapRow ? kZoomGapShift : 0); }},
                   mask);
        break;
    default:
        break;
    }
}

void keo_draw::DrawRasterMaskRolling(int mode, std::span<const uint8_t> raster, int startRow)
{
    if (raster.size() < DisplayRaster.size())
        return;
    // The second modulo brings negative starts into range: -1 becomes the last raster row.
    const int start = (startRow % kDisplayRasterRows + kDisplayRasterRows) % kDisplayRasterRows;
    const CellPlacement place = mode == 4 ? CellPlacement{500, 151, 1, [](int r) { return 33 + r; }}
                                          : CellPlacement{kLeftWindowCells, 50, 1, [](int r) { return 33 + r; }};
    PaintCells(raster.data(), start, place, [this](uint8_t v) { return auxPalette_[v]; });
}
