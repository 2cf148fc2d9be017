/*
 * Keeps a screen-sized pixel layer and moves rectangles of it into the screen's frame. StartWindow
 * sets window_ and fills that rectangle with a picture, further drawing goes on top of it in the
 * layer, and ComposeWindow then copies or blends the rectangle into the frame. Because window_ is
 * shared by these steps, starting another window before composing changes what gets composed. The
 * blend choice has to be the same at both ends, since it decides how transparent picture pixels
 * are stored.
 */
#include "measure/draw/measure_draw.h"

#include <algorithm>

#include "framework/draw/keo_draw.h"
#include "measure/draw/measure_pic_catalog.h"
#include "measure/draw/measure_value_text.h"

namespace {

constexpr int kBlendMode = 1;
constexpr int kFrameLayer = 1;
constexpr size_t kLayerPixels = static_cast<size_t>(Draw::kRows) * Draw::kColumns;

// 210/256 of the layer over 23/128 of the frame, per colour byte. Red and blue are worked
// on together 16 bits apart and green alone; a byte's two parts add up to at most 254, so no
// byte carries into the next.
// The products are shifts and adds, which the compiler turns into vector code.
inline uint32_t Times210(uint32_t x) { return (x << 8) - (x << 5) - (x << 4) + (x << 1); }
// 16 + 4 + 2 + 1 = 23. The largest product, 255 * 23 = 5865, fits 16 bits, so blue cannot run into
// red when both are multiplied in one word.
inline uint32_t Times23(uint32_t x) { return (x << 4) + (x << 2) + (x << 1) + x; }

inline uint32_t Blend(uint32_t source, uint32_t destination)
{
    // The shift binds tighter than the mask, which then drops the fraction bits that red has moved
    // down towards blue. A layer byte of 100 over a frame byte of 200 gives 21000 >> 8 = 82 plus
    // 4600 >> 7 = 35, so 117.
    const uint32_t redBlue =
        (Times210(source & 0xFF00FFu) >> 8 & 0xFF00FFu) + (Times23(destination & 0xFF00FFu) >> 7 & 0xFF00FFu);
    const uint32_t green = (Times210(source & 0xFF00u) >> 8 & 0xFF00u) + (Times23(destination & 0xFF00u) >> 7 & 0xFF00u);
    // The top byte is taken from the frame and never blended.
    return (destination & 0xFF000000u) | redBlue | green;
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
    // The id is tested first, so GetPictureSize is not asked about an id outside the catalog. The
    // empty window makes a later ComposeWindow do nothing.
    if (id >= measure_pic::kCount || GetPictureSize(id, &width, &height) < 0) {
        window_ = {};
        return;
    }
    window_ = {row, column, width, height};
}

void _measure_draw::ComposeWindow(uint32_t* destination, int mode)
{
    // A scene without a screen ends here, because Frame gives null for it.
    if (destination == nullptr || window_.width <= 0 || window_.height <= 0)
        return;
    const int firstRow = std::max(window_.row, 0);
    const int endRow = std::min(window_.row + window_.height, kRows);
    const int firstColumn = std::max(window_.column, 0);
    const int endColumn = std::min(window_.column + window_.width, kColumns);
    // Needed before the cast below: a negative width would become a huge size_t. Rows need no such
    // test, as their loop simply does not run.
    if (firstColumn >= endColumn)
        return;
    const auto width = static_cast<size_t>(endColumn - firstColumn);
    for (int row = firstRow; row < endRow; ++row) {
        const size_t base = static_cast<size_t>(row) * kColumns + static_cast<size_t>(firstColumn);
        const uint32_t* source = layer_.data() + base;
        uint32_t* target = destination + base;
        if (mode != kBlendMode) {
            // Key pixels are copied like others, which is why StartWindow replaces them beforehand
            // when no blend is wanted.
            std::copy_n(source, width, target);
            continue;
        }
        // Branch-free, so that the compiler can work on several pixels at once.
        for (size_t i = 0; i < width; ++i) {
            const uint32_t blended = Blend(source[i], target[i]);
            // The key is compared without the top byte, so a key pixel counts as such whatever its
            // alpha.
            target[i] = (source[i] & 0xFFFFFFu) == measure_colour::kKey ? target[i] : blended;
        }
    }
}

void _measure_draw::StartWindow(const MeasureScene& scene, uint32_t id, int row, int column, bool blend)
{
    SetWindowToPicture(id, row, column);
    const PictureSlot* picture = id < measure_pic::kCount ? pictures_.Get(id) : nullptr;
    if (picture == nullptr || picture->pixels == nullptr)
        return;
    // A blend leaves the frame alone under key pixels; a copy takes them from the frame.
    const uint32_t* frame = blend ? nullptr : Frame(scene);
    const int firstRow = std::max(row, 0);
    const int endRow = std::min(row + static_cast<int>(picture->height), kRows);
    const int firstColumn = std::max(column, 0);
    const int endColumn = std::min(column + static_cast<int>(picture->width), kColumns);
    for (int r = firstRow; r < endRow; ++r) {
        // Taking column off the pointer lets the screen column index the picture line directly:
        // for a picture at column 70, line[70] is its first pixel. Clipping then needs only the
        // loop limits.
        const uint32_t* line = picture->pixels + static_cast<size_t>(r - row) * picture->width - column;
        const size_t base = static_cast<size_t>(r) * kColumns;
        for (int c = firstColumn; c < endColumn; ++c) {
            uint32_t pixel = line[c];
            if (pixel == kTransparentColor)
                pixel = frame != nullptr ? frame[base + static_cast<size_t>(c)] : measure_colour::kKey;
            layer_[base + static_cast<size_t>(c)] = pixel;
        }
    }
}

int _measure_draw::DrawBadge(const MeasureScene& scene, ChannelIndex channel, int row, int column)
{
    // A slot past the end of the table takes the last badge.
    const uint16_t badge = kMeasureBadges[std::min<size_t>(Slot(channel), kMeasureBadges.size() - 1)];
    StartWindow(scene, badge, row, column, false);
    ComposeWindow(Frame(scene), 0);
    // If the picture has no size the window is empty, and the given column comes back unchanged.
    return column + window_.width;
}
