// Palette rows behind the raster traces: 256 colours, entry 0 first.

#include <array>

#include "tools/picture_art.h"
#include "tools/picture_style.h"

namespace {

// The colour-grading ramp: from black through deep blue, violet, red and orange to pale
// yellow, so that brightness and hue both tell how often a cell was hit.
struct RampStop {
    int index;
    uint32_t colour;
};

constexpr std::array<RampStop, 7> kGradingRamp{{
    {0, 0x000000},
    {40, 0x0C1A78},
    {90, 0x6A1FB0},
    {140, 0xD02C6A},
    {190, 0xF5782A},
    {230, 0xFFD23C},
    {255, 0xFFF8C8},
}};

uint32_t Lerp(uint32_t from, uint32_t to, int step, int steps)
{
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((from >> shift) & 0xFF);
        const int b = static_cast<int>((to >> shift) & 0xFF);
        out |= static_cast<uint32_t>((a * (steps - step) + b * step + steps / 2) / steps) << shift;
    }
    return out;
}

uint32_t GradingColour(int index)
{
    for (size_t i = 1; i < kGradingRamp.size(); ++i) {
        const RampStop& low = kGradingRamp[i - 1];
        const RampStop& high = kGradingRamp[i];
        if (index <= high.index)
            return Lerp(low.colour, high.colour, index - low.index, high.index - low.index);
    }
    return kGradingRamp.back().colour;
}

void DrawGrading(Canvas& canvas, bool reversed)
{
    for (int i = 0; i < 256; ++i)
        canvas.Set(0, i, GradingColour(reversed ? 255 - i : i));
}

// Black rising to the channel colour at entry 255, one hue throughout.
void DrawChannelGradient(Canvas& canvas, uint32_t channelColour)
{
    for (int i = 0; i < 256; ++i)
        canvas.Set(0, i, Lerp(0x000000, channelColour, i, 255));
}

// clang-format off
constexpr PictureArt kPaletteArt[] = {
    {170, [](Canvas& c) { DrawGrading(c, false); }},
    {171, [](Canvas& c) { DrawGrading(c, true); }},
    {172, [](Canvas& c) { DrawChannelGradient(c, style::kCh1); }},
    {173, [](Canvas& c) { DrawChannelGradient(c, style::kCh2); }},
};
// clang-format on

}  // namespace

std::span<const PictureArt> PaletteArt()
{
    return kPaletteArt;
}
