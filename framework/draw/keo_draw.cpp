// The drawer's buffers, its layer map and the records of the menu widgets.

#include "framework/draw/keo_draw.h"

#include <algorithm>

#include "core/util/le_bytes.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/screen_picture_catalog.h"
#include "framework/draw/widget_records.h"
#include "framework/fonts/font_store.h"
#include "framework/menu/menu_model.h"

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
    keyboard_.fill(0);
}

// While recording, layers 1 and 2 share one buffer, so what is drawn later covers what came
// earlier.
uint32_t* keo_draw::GetBuffer(int16_t layer)
{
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

// Frame keeps only the lowest bit of the index, so adding 1 picks the other frame: back index 1
// gives 2, which is frame 0.
uint32_t* keo_draw::GetFrontFrame() { return Frame(backIndex_ + 1); }

// Zero marks an empty cell, which the raster drawing skips.
void keo_draw::ClearWaveBuffer() { DisplayRaster.fill(0); }

// Both channels get the same raster and differ only in palette; a caller may pass null for an
// output it does not need.
int keo_draw::GetChannelBuffers(uint8_t** raster, const uint32_t** palette, int channel)
{
    if (channel < 0 || channel > 1)
        return -1;
    if (raster)
        *raster = DisplayRaster.data();
    if (palette)
        *palette = channelPalettes_[static_cast<size_t>(channel)].data();
    return 0;
}

void keo_draw::ClearPopupFlag()
{
    const std::lock_guard lock(recordMutex_);
    popup_[widget_record::kPopupShown] = 0;
}

void keo_draw::ClearKeyboardFlag()
{
    const std::lock_guard lock(recordMutex_);
    keyboard_[kKeyboardShownByte] = 0;
}

// The four bytes are read under one lock as a little-endian number, so a reader never sees a
// half-finished locked update.
uint32_t keo_draw::GetPopupFlags() const
{
    const std::lock_guard lock(recordMutex_);
    return LoadLe<uint32_t>(popup_, 0);
}

int keo_draw::GetKeyboardState(uint8_t* destination) const
{
    if (!destination)
        return -1;
    const std::lock_guard lock(recordMutex_);
    // Copies all 250 bytes; the destination must have room for them.
    std::copy(keyboard_.begin(), keyboard_.end(), destination);
    return 0;
}

int keo_draw::GetMenuViewState(uint8_t* destination, const MenuModel* menu) const
{
    if (!destination || !menu)
        return -1;
    MenuPopup popup{};
    // The model is asked before recordMutex_ is taken, so no menu code runs under that lock. A
    // negative state returns with the destination untouched.
    const int32_t state = menu->GetPopupInfo(popup);
    if (state < 0)
        return -1;
    std::array<uint8_t, kMenuViewBytes> copy{};
    {
        const std::lock_guard lock(recordMutex_);
        copy = menuView_;
    }
    // Only the local copy receives the pop-up state; menuView_ itself stays as the widgets wrote
    // it.
    StoreLe<uint16_t>(copy, widget_record::kViewPopupState, static_cast<uint16_t>(state));
    std::copy(copy.begin(), copy.end(), destination);
    return 0;
}
