#include "measure/draw/measure_draw.h"

#include <algorithm>

#include "framework/draw/keo_draw.h"
#include "measure/draw/measure_pic_catalog.h"
#include "measure/draw/measure_value_text.h"

namespace {

constexpr int kBlendMode = 1;
constexpr int kFrameLayer = 1;
constexpr size_t kLayerPixels = static_cast<size_t>(Draw::kRows) * Draw::kColumns;

// 210/256 of the layer over 23/128 of the frame, per colour byte.
uint32_t Blend(uint32_t source, uint32_t destination)
{
    uint32_t out = destination & 0xFF000000u;
    for (const int shift : {0, 8, 16}) {
        const uint32_t s = source >> shift & 0xFFu;
        const uint32_t d = destination >> shift & 0xFFu;
        out |= std::min<uint32_t>(((s * 210) >> 8) + ((d * 23) >> 7), 0xFFu) << shift;
    }
    return out;
}

}  // namespace

_measure_draw::_measure_draw(FontStore* fonts) : layer_(kLayerPixels, 0)
{
    pictures_.SetCatalog(MeasurePicCatalog.data());
    SetImageCache(&pictures_);
    SetFontStore(fonts);
}

uint32_t* _measure_draw::GetBuffer(int16_t) { return layer_.data(); }

uint32_t* _measure_draw::Frame(const MeasureScene& scene)
{
    return scene.screen != nullptr ? scene.screen->GetBuffer(kFrameLayer) : nullptr;
}

void _measure_draw::SetWindowToPicture(uint32_t id, int row, int column)
{
    int width = 0;
    int height = 0;
    if (id >= measure_pic::kCount || GetPictureSize(id, &width, &height) < 0) {
        window_ = {};
        return;
    }
    window_ = {row, column, width, height};
}

void _measure_draw::ComposeWindow(uint32_t* destination, int mode)
{
    if (destination == nullptr || window_.width <= 0 || window_.height <= 0)
        return;
    const int firstRow = std::max(window_.row, 0);
    const int endRow = std::min(window_.row + window_.height, kRows);
    const int firstColumn = std::max(window_.column, 0);
    const int endColumn = std::min(window_.column + window_.width, kColumns);
    for (int row = firstRow; row < endRow; ++row) {
        const size_t base = static_cast<size_t>(row) * kColumns;
        for (int column = firstColumn; column < endColumn; ++column) {
            const uint32_t source = layer_[base + static_cast<size_t>(column)];
            uint32_t& target = destination[base + static_cast<size_t>(column)];
            if (mode != kBlendMode)
                target = source;
            else if ((source & 0xFFFFFFu) != measure_colour::kKey)
                target = Blend(source, target);
        }
    }
}

void _measure_draw::StartWindow(const MeasureScene& scene, uint32_t id, int row, int column)
{
    SetWindowToPicture(id, row, column);
    const uint32_t* frame = Frame(scene);
    if (frame == nullptr)
        return;
    for (int r = std::max(window_.row, 0); r < std::min(window_.row + window_.height, kRows); ++r) {
        const size_t base = static_cast<size_t>(r) * kColumns;
        const int first = std::max(window_.column, 0);
        const int end = std::min(window_.column + window_.width, kColumns);
        if (first < end)
            std::copy(frame + base + first, frame + base + end, layer_.begin() + static_cast<std::ptrdiff_t>(base) + first);
    }
    DrawPicture(row, column, id, 0);
}

int _measure_draw::DrawBadge(const MeasureScene& scene, ChannelIndex channel, int row, int column)
{
    const uint16_t badge = kMeasureBadges[std::min<size_t>(Slot(channel), kMeasureBadges.size() - 1)];
    StartWindow(scene, badge, row, column);
    ComposeWindow(Frame(scene), 0);
    return column + window_.width;
}
