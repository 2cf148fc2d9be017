#pragma once
// A rectangle of 0x00RRGGBB pixels to draw into (a layer or a picture), row-major. Drawing goes
// through Contains so that no coordinate, however far off, touches memory outside it.

#include <cstddef>
#include <cstdint>

struct PixelSurface {
    uint32_t* pixels = nullptr;  // null: nothing to draw into
    int width = 0;
    int height = 0;

    bool Contains(int row, int col) const
    {
        return pixels != nullptr && row >= 0 && row < height && col >= 0 && col < width;
    }
    // Only for a position that Contains accepts.
    uint32_t& At(int row, int col) const
    {
        return pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)];
    }
};

// Positions begin .. end - 1 of a run, cut to 0 .. limit - 1; empty when begin >= end.
struct Span {
    int begin;
    int end;
};

constexpr Span ClipSpan(int begin, int end, int limit)
{
    const int first = begin < 0 ? 0 : begin;
    const int last = end > limit ? limit : end;
    return {first, last < first ? first : last};
}
