#pragma once
// A whole screen of pixels standing in for the screen's frame in the cursor layer's tests.

#include <cstdint>
#include <vector>

#include "framework/draw/draw.h"
#include "framework/fonts/font_store.h"

// One 800 x 480 layer answering every layer number, as the screen's frame does.
class ScreenLayer final : public Draw {
public:
    explicit ScreenLayer(FontStore* fonts) { SetFontStore(fonts); }
    uint32_t* GetBuffer(int16_t) override { return pixels.data(); }
    uint32_t At(int row, int col) const { return pixels[static_cast<size_t>(row) * kColumns + col]; }
    bool AnyIn(int row0, int row1, int col0, int col1, uint32_t colour) const
    {
        for (int row = row0; row < row1; ++row)
            for (int col = col0; col < col1; ++col)
                if (At(row, col) == colour)
                    return true;
        return false;
    }
    // Text is blended: any lit pixel counts.
    bool AnyLitIn(int row0, int row1, int col0, int col1) const
    {
        for (int row = row0; row < row1; ++row)
            for (int col = col0; col < col1; ++col)
                if (At(row, col) != 0)
                    return true;
        return false;
    }
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(kRows) * kColumns, 0);
};
