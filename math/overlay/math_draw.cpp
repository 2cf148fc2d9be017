/*
 * Keeps a private pixel layer for the formula keyboard and copies or blends a chosen region of it
 * into a screen frame. It also draws a threshold line for a limited time straight on the screen
 * drawer. A request sets a flag and the start time, and later draw calls show the line until the
 * time is up. The region has to be set before it is blended, as it starts empty.
 */
#include "math/overlay/math_draw.h"

#include <algorithm>
#include <cmath>

#include "framework/draw/image_cache.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/picture_catalog_entry.h"
#include "math/overlay/math_picture_catalog.h"
#include "platform/clock.h"

namespace {

constexpr int kScreenCentreRow = 233;
constexpr int kZoomCentreRow = 305;
constexpr float kRowsPerCode = 2.0F;
constexpr float kZoomRowsPerCode = 1.4F;
constexpr int kRowReach = 200;
constexpr int kZoomRowReach = 140;
constexpr int kLineFirstColumn = 55;
constexpr int kLineLastColumn = 745;
constexpr int kDash = 5;
constexpr int kScreenLayer = 1;
constexpr int kBlendMode = 1;

// Mixes one colour byte, about 18% frame and 82% layer; `shift` picks the byte.
uint8_t BlendByte(uint32_t frame, uint32_t layer, int shift)
{
    const uint32_t f = (frame >> shift) & 0xFF;
    const uint32_t l = (layer >> shift) & 0xFF;
    // At most 45 + 209: the sum never leaves the byte.
    return static_cast<uint8_t>(((23 * f) >> 7) + ((210 * l) >> 8));
}

}  // namespace

int ThresholdLineRow(ThresholdLineSource source, bool zoom)
{
    const float scale = zoom ? kZoomRowsPerCode : kRowsPerCode;
    const int reach = zoom ? kZoomRowReach : kRowReach;
    // Each part is truncated by itself, so the zoomed row can differ from rounding the sum:
    // position 125 and threshold 98 give 2 + 2, not 5, and row 309. The clamp keeps the line
    // within rows 33..433, or 165..445 with the zoom.
    const int offset = static_cast<int>(std::trunc(scale * static_cast<float>(127 - source.position))) +
                       static_cast<int>(std::trunc(scale * static_cast<float>(100 - source.threshold)));
    return (zoom ? kZoomCentreRow : kScreenCentreRow) + std::clamp(offset, -reach, reach);
}

_math_draw::_math_draw(ImageCache& pictures, FontStore& fonts, Clock& clock)
    : clock_(clock), layer_(static_cast<size_t>(kRows) * kColumns, 0)
{
    // The panel's picture id belongs to this catalog, so the cache needs it before the panel is
    // drawn.
    pictures.SetCatalog(kMathPictures);
    SetImageCache(&pictures);
    SetFontStore(&fonts);
}

// The layer number is ignored: drawing through this class lands in the own layer.
uint32_t* _math_draw::GetBuffer(int16_t) { return layer_.data(); }

void _math_draw::SetThresholdPopup(uint16_t flag)
{
    // Setting one flag clears the other, so at most one line is pending. Another value leaves the
    // flags alone but still restarts the time.
    if (flag == math_draw_popup::kThreshold1)
        popupFlags_ = static_cast<uint16_t>((popupFlags_ | flag) & ~math_draw_popup::kThreshold2);
    else if (flag == math_draw_popup::kThreshold2)
        popupFlags_ = static_cast<uint16_t>((popupFlags_ | flag) & ~math_draw_popup::kThreshold1);
    lastStepMs_ = clock_.NowMs();
}

void _math_draw::DrawThresholdLine(keo_draw& screen, ThresholdLineSource source1, ThresholdLineSource source2,
                                   bool zoom)
{
    const bool first = (popupFlags_ & math_draw_popup::kThreshold1) != 0;
    if (!first && (popupFlags_ & math_draw_popup::kThreshold2) == 0)
        return;
    // The flag expires here, on a draw call, and not by a timer: at 3499 ms the line is still
    // drawn, at 3500 ms the flag is cleared instead.
    if (clock_.NowMs() - lastStepMs_ >= kThresholdShownMs) {
        popupFlags_ &= static_cast<uint16_t>(first ? ~math_draw_popup::kThreshold1 : ~math_draw_popup::kThreshold2);
        return;
    }
    const int row = ThresholdLineRow(first ? source1 : source2, zoom);
    screen.DrawDashedLine(row, kLineFirstColumn, row, kLineLastColumn + 1, kThresholdColour, kDash, kScreenLayer);
}

void _math_draw::SetBlendRegion(int row, int col, int width, int height)
{
    regionRow_ = row;
    regionCol_ = col;
    regionWidth_ = width;
    regionHeight_ = height;
}

void _math_draw::BlendRegion(uint32_t* frame, int mode) const
{
    if (frame == nullptr || regionHeight_ < 1 || regionWidth_ < 1)
        return;
    // The region is stored as given and clipped here, so one that reaches past an edge stays
    // inside both buffers. The frame must have the layer's size and row length, since one index
    // serves both.
    const int firstRow = std::max(regionRow_, 0);
    const int lastRow = std::min(regionRow_ + regionHeight_, kRows);
    const int firstCol = std::max(regionCol_, 0);
    const int lastCol = std::min(regionCol_ + regionWidth_, kColumns);
    for (int row = firstRow; row < lastRow; ++row) {
        const size_t base = static_cast<size_t>(row) * kColumns;
        for (int col = firstCol; col < lastCol; ++col) {
            const uint32_t pixel = layer_[base + static_cast<size_t>(col)];
            uint32_t& out = frame[base + static_cast<size_t>(col)];
            if (mode != kBlendMode) {
                out = pixel;
            } else if ((pixel & 0xFFFFFF) != kTransparentColor) {
                out = (static_cast<uint32_t>(BlendByte(out, pixel, 16)) << 16) |
                      (static_cast<uint32_t>(BlendByte(out, pixel, 8)) << 8) | BlendByte(out, pixel, 0);
            }
        }
    }
}
