/*
 * Backs the drawer with six layers in memory, each in its own vector between guard rows of a fixed
 * word. The drawer reaches a layer through the overridden GetBuffer, which skips the leading
 * guards, and the helpers use the same pointer. A test clears a layer, draws, and then asks
 * Changed which pixels differ or GuardsIntact whether anything was written just outside.
 */
#pragma once
// A drawer over layers that sit between guard rows, so a write before or after a layer shows.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "framework/draw/draw.h"

class GuardedLayers : public Draw {
public:
    static constexpr int kLayerCount = 6;
    static constexpr int kGuardRows = 4;
    static constexpr uint32_t kGuard = 0x5A5A5A5Au;

    GuardedLayers()
    {
        // The stores must be filled first, because Clear writes through pointers into them. They
        // are not resized later, so a buffer pointer stays valid for the object's lifetime.
        for (auto& store : stores_)
            store.assign(static_cast<size_t>((kRows + 2 * kGuardRows) * kColumns), kGuard);
        for (int layer = 0; layer < kLayerCount; ++layer)
            Clear(layer, 0);
    }

    uint32_t* GetBuffer(int16_t layer) override
    {
        // A layer number out of range gives null. The helpers below do not check for it, so they
        // need a layer from 0 to 5.
        if (layer < 0 || layer >= kLayerCount)
            return nullptr;
        return stores_[static_cast<size_t>(layer)].data() + kGuardRows * kColumns;
    }

    void Clear(int layer, uint32_t colour)
    {
        std::fill_n(GetBuffer(static_cast<int16_t>(layer)), kRows * kColumns, colour);
    }

    uint32_t At(int layer, int row, int col)
    {
        return GetBuffer(static_cast<int16_t>(layer))[row * kColumns + col];
    }

    bool GuardsIntact(int layer) const
    {
        const auto& store = stores_[static_cast<size_t>(layer)];
        const size_t guardWords = static_cast<size_t>(kGuardRows * kColumns);
        return std::all_of(store.begin(), store.begin() + static_cast<ptrdiff_t>(guardWords),
                           [](uint32_t word) { return word == kGuard; }) &&
               std::all_of(store.end() - static_cast<ptrdiff_t>(guardWords), store.end(),
                           [](uint32_t word) { return word == kGuard; });
    }

    // The (row, col) of every pixel of the layer that is not `background`.
    std::set<std::pair<int, int>> Changed(int layer, uint32_t background = 0)
    {
        // A pixel drawn in the background colour does not count as changed, so `background` should
        // be the colour the layer was cleared to.
        std::set<std::pair<int, int>> changed;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kColumns; ++col)
                if (At(layer, row, col) != background)
                    changed.emplace(row, col);
        return changed;
    }

    bool SameLayers(int a, int b)
    {
        return std::equal(GetBuffer(static_cast<int16_t>(a)), GetBuffer(static_cast<int16_t>(a)) + kRows * kColumns,
                          GetBuffer(static_cast<int16_t>(b)));
    }

private:
    std::array<std::vector<uint32_t>, kLayerCount> stores_;
};

using PixelSet = std::set<std::pair<int, int>>;

// Pixels of rows [row0, row1) x columns [col0, col1).
inline PixelSet Area(int row0, int row1, int col0, int col1)
{
    // The end row and column are left out: rows 2 to 4 by columns 0 to 3 give six pixels, and
    // equal bounds give an empty set.
    PixelSet pixels;
    for (int row = row0; row < row1; ++row)
        for (int col = col0; col < col1; ++col)
            pixels.emplace(row, col);
    return pixels;
}
