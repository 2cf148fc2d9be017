// The drawer's buffers, its layer map and the records of the menu widgets.

#include "framework/keo_draw.h"

#include <algorithm>
#include <cstring>

#include "framework/font_store.h"
#include "framework/image_cache.h"
#include "framework/screen_picture_catalog.h"

std::array<uint8_t, kDisplayRasterColumns * kDisplayRasterRows> DisplayRaster{};
int16_t ProgressCounter = 0;

keo_draw::keo_draw(int semKey)
    : lock_(semKey),
      frames_{std::vector<uint32_t>(kPixels, 0), std::vector<uint32_t>(kPixels, 0)},
      baseLayer_(kPixels, 0),
      menuLayer_(kPixels, 0),
      recording_(kPixels)
{
}

void keo_draw::Init(FontStore* fonts, ImageCache* images, const void* slot5)
{
    SetFontStore(fonts);
    SetImageCache(images);
    pictures_ = images;
    if (pictures_)
        pictures_->SetCatalog(kScreenPictureCatalog.data());
    slot5_ = slot5;
    recordTarget_ = 0;
    // Of the widget records only this one is cleared; popup_ and menuView_ keep their contents.
    keyboard_.fill(0);
}

uint32_t* keo_draw::GetBuffer(int16_t layer)
{
    // A record target diverts layer 2 and the default layers but not 4 or 5, so while it is set
    // layers 1 and 2 share one buffer.
    switch (layer) {
    case 2:
        return recordTarget_ ? recording_.data() : baseLayer_.data();
    case 4:
        return menuLayer_.data();
    case 5:
        return Frame(frontIndex_);
    default:
        return recordTarget_ ? recording_.data() : Frame(backIndex_);
    }
}

// Frame keeps only the lowest bit of the index, so back index 1 gives 2 & 1 = 0, the other frame.
uint32_t* keo_draw::GetFrontFrame() { return Frame(backIndex_ + 1); }

void keo_draw::ClearWaveBuffer() { DisplayRaster.fill(0); }

int keo_draw::GetChannelBuffers(uint8_t** raster, const uint32_t** palette, int channel)
{
    // Checked before either output is written. A null output is skipped, so a caller can ask for
    // just one of them.
    if (channel < 0 || channel > 1)
        return -1;
    if (raster)
        *raster = DisplayRaster.data();
    if (palette)
        *palette = channelPalettes_[static_cast<size_t>(channel)].data();
    return 0;
}

uint32_t keo_draw::GetPopupFlags() const
{
    uint32_t flags = 0;
    // Copied in memory order, so popup_[0], the byte ClearPopupFlag zeroes, is the lowest byte of
    // the result on a little-endian machine.
    std::memcpy(&flags, popup_.data(), sizeof flags);
    return flags;
}

int keo_draw::GetKeyboardState(uint8_t* destination) const
{
    if (!destination)
        return -1;
    // The destination needs room for all 250 bytes of the record.
    std::copy(keyboard_.begin(), keyboard_.end(), destination);
    return 0;
}

int keo_draw::GetMenuViewState(uint8_t* destination) const
{
    if (!destination)
        return -1;
    // Writes 82 bytes, whatever the size of the destination.
    std::copy(menuView_.begin(), menuView_.end(), destination);
    return 0;
}
