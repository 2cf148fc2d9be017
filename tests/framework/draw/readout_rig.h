#pragma once
// A screen drawer with the generated fonts and pictures, bound to a system state and to fakes
// of the vertical system, the horizontal system and the trigger control.

#include <algorithm>
#include <string>

#include "framework/draw/image_cache.h"
#include "keo_screen_rig.h"
#include "support/build_picture_catalog.h"
#include "support/readout_fakes.h"
#include "support/text_colour.h"

struct ReadoutRig : KeoScreenRig {
    ReadoutRig()
    {
        LoadFonts();
        drawer->Init(&fonts, &pictures, nullptr);
        pictures.SetCatalog(catalog.Rows());
        drawer->SetReadoutInputs({&vertical, &horizontal, &trigger, nullptr, nullptr});
        KeoViewState view;
        view.sourceMask = 0b11;
        view.menuShown = 1;
        drawer->SetView(view);
        clock.Advance(100000);
    }

    void SetView(void (*change)(KeoViewState&))
    {
        KeoViewState view = drawer->View();
        change(view);
        drawer->SetView(view);
    }

    // Every pixel of the picture (of its first `rows` rows and `columns` columns, where text is
    // drawn over the rest) but its key colour stands on the layer at (row, col).
    bool PictureAt(int layer, int row, int col, uint32_t id, int columns = 0, int rows = 0)
    {
        const PictureSlot* slot = pictures.Get(id);
        if (slot == nullptr || slot->pixels == nullptr)
            return false;
        for (int r = 0; r < (rows > 0 ? rows : slot->height); ++r)
            for (int c = 0; c < (columns > 0 ? columns : slot->width); ++c) {
                const uint32_t pixel = slot->pixels[r * slot->width + c];
                if (pixel != kTransparentColor && At(layer, row + r, col + c) != pixel)
                    return false;
            }
        return true;
    }

    // First and last column in rows [row0, row1) whose pixel carries the text colour; -1, -1
    // when none does.
    std::pair<int, int> InkColumns(int layer, int row0, int row1, int col0, int col1, uint32_t colour)
    {
        std::pair<int, int> ink{-1, -1};
        for (int r = std::max(row0, 0); r < std::min(row1, keo_draw::kRows); ++r)
            for (int c = std::max(col0, 0); c < std::min(col1, keo_draw::kColumns); ++c)
                if (TextColoured(At(layer, r, c), colour)) {
                    ink.first = ink.first < 0 ? c : std::min(ink.first, c);
                    ink.second = std::max(ink.second, c);
                }
        return ink;
    }

    bool HasInk(int layer, int row0, int row1, int col0, int col1, uint32_t colour)
    {
        return InkColumns(layer, row0, row1, col0, col1, colour).first >= 0;
    }

    // Some pixel in rows [row0, row1) x columns [col0, col1) differs from the background.
    bool Drawn(int layer, int row0, int row1, int col0, int col1, uint32_t background = 0)
    {
        for (int r = row0; r < row1; ++r)
            for (int c = col0; c < col1; ++c)
                if (At(layer, r, c) != background)
                    return true;
        return false;
    }

    // Layers 1, 2 and 4 back to black.
    void ClearLayers()
    {
        for (int layer : {1, 2, 4})
            std::fill_n(drawer->GetBuffer(static_cast<int16_t>(layer)), keo_draw::kPixels, 0u);
    }

    BuildPictureCatalog catalog;
    ImageCache pictures;
    FakeVertical vertical;
    FakeHorizontal horizontal;
    FakeTrigger trigger;
};
