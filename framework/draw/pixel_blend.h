#pragma once
// The colour mixing rules of drawing, per red, green and blue channel of 0x00RRGGBB pixels.

#include <cstdint>

namespace pixel_blend_detail {
template <typename Mix>
constexpr uint32_t PerChannel(uint32_t old, uint32_t colour, Mix mix)
{
    uint32_t out = old & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (mix(old >> shift & 0xFFu, colour >> shift & 0xFFu) & 0xFFu) << shift;
    return out;
}
}  // namespace pixel_blend_detail

// Anti-aliased text: coverage `alpha` of the colour over the old pixel; the alpha byte becomes
// 0xFF. A pixel without coverage stays as it was.
constexpr uint32_t BlendTextPixel(uint32_t old, uint32_t colour, uint32_t alpha)
{
    if (alpha == 0)
        return old;
    return 0xFF000000u | pixel_blend_detail::PerChannel(old, colour, [alpha](uint32_t o, uint32_t c) {
               return ((255 - alpha) * o + alpha * c) >> 8;
           });
}

// Translucent shading of a rectangle.
constexpr uint32_t ShadePixel(uint32_t old, uint32_t colour)
{
    return pixel_blend_detail::PerChannel(old, colour,
                                          [](uint32_t o, uint32_t c) { return (o * 106 >> 8) + (c * 150 >> 8); });
}

// Blended pictures and blended icon glyphs.
constexpr uint32_t BlendPicturePixel(uint32_t old, uint32_t colour)
{
    return pixel_blend_detail::PerChannel(old, colour,
                                          [](uint32_t o, uint32_t c) { return (c * 210 >> 8) + (o * 23 >> 7); });
}
