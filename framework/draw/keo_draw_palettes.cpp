// The grid colour, the raster palettes and the colours of the sources.

#include <algorithm>
#include <array>

#include "core/state/source_ids.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/keo_draw.h"

namespace {

constexpr uint32_t kGradingPicture = 170;
constexpr uint32_t kInvertedGradingPicture = 171;
constexpr uint32_t kCh1GradientPicture = 172;
constexpr uint32_t kCh2GradientPicture = 173;

constexpr std::array<uint32_t, 11> kSourceColours = {0xFFCC00, 0x00CCCC, 0x009900, 0xAC04E4, 0xFF0000, 0xB0B000,
                                                     0x00A4A4, 0x009C00, 0x9C009C, 0x000003, 0x000006};
constexpr std::array<uint32_t, 11> kVectorColours = {0xFFCC00, 0x00CCCC, 0x000000, 0xFF0000, 0x01F801, 0xE6E6E6,
                                                     0xB0B000, 0x00A4A4, 0x000000, 0x555555, 0x555555};
constexpr uint32_t kFftMathColour = 0x0066CC;

}  // namespace

// Sets a grey whose three components are each twice the level: 100 gives 0xC8C8C8. Levels below 1
// give black and those from 128 on give white.
void keo_draw::SetGridBrightness(int level)
{
    // Doubling in 64 bits keeps an extreme level from overflowing.
    const int64_t intensity = 2 * int64_t{level};
    gridColour_ = intensity < 1 ? 0u : intensity >= 255 ? 0xFFFFFFu : static_cast<uint32_t>(level) * 0x020202u;
}

// Returns the pixels of a picture for use as a palette, or null if it is missing or holds fewer
// than kPaletteEntries pixels. The pointer leads into the picture's own pixels, and the callers
// here copy from it at once.
const uint32_t* keo_draw::PaletteColours(uint32_t picture)
{
    const PictureSlot* slot = pictures_ ? pictures_->Get(picture) : nullptr;
    // A row shorter than a palette would be read past its end.
    if (!slot || !slot->pixels || slot->width * slot->height < kPaletteEntries)
        return nullptr;
    return slot->pixels;
}

// Rebuilds both channel palettes from their gradient pictures. A level outside 0 to 100 or a
// missing picture changes neither, so the two channels can't end up at different levels.
void keo_draw::SetWaveBrightness(int level)
{
    if (level < 0 || level > 100)
        return;
    const uint32_t* ch1 = PaletteColours(kCh1GradientPicture);
    const uint32_t* ch2 = PaletteColours(kCh2GradientPicture);
    if (!ch1 || !ch2)
        return;
    // Level 40 gives 0, where the palettes are plain copies of the gradients. Higher levels raise
    // the start and lower ones cut off the end.
    const int d = std::min(level + 10, 99) - 50;
    // The steps of 5.12 taken in hundredths, so the truncations are exact.
    const int offset = d > 0 ? d * 512 / 100 : 0;
    // At level 100 the offset is 250 and the scale 6, so entry 255 reads pixel 255. At level 0 the
    // scale is 51 and entry 255 reads pixel 50.
    const int scale = d > 0 ? 256 - offset : (25600 + d * 512) / 100;
    for (int i = 0; i < kPaletteEntries; ++i) {
        const int entry = i * scale / 256 + offset;
        channelPalettes_[0][static_cast<size_t>(i)] = ch1[entry];
        channelPalettes_[1][static_cast<size_t>(i)] = ch2[entry];
    }
}

// Gives both channels the same colours and so replaces what SetWaveBrightness has set. Set 0 takes
// the normal grading and any other number the inverted one, and a missing picture leaves the
// palettes alone.
void keo_draw::LoadTracePalettes(int set)
{
    const uint32_t* colours = PaletteColours(set == 0 ? kGradingPicture : kInvertedGradingPicture);
    if (!colours)
        return;
    for (Palette& palette : channelPalettes_)
        std::copy(colours, colours + kPaletteEntries, palette.begin());
}

// The auxiliary palette takes the normal grading whichever set the channels use.
void keo_draw::LoadAuxPalette()
{
    const uint32_t* colours = PaletteColours(kGradingPicture);
    if (colours)
        std::copy(colours, colours + kPaletteEntries, auxPalette_.begin());
}

// An index outside the table gets the first colour, so callers needn't check the range.
uint32_t keo_draw::SourceColor(int index)
{
    if (index < 0 || index >= static_cast<int>(kSourceColours.size()))
        return kSourceColours[0];
    return kSourceColours[static_cast<size_t>(index)];
}

// A spectrum has its own colour, tested before the table because the maths entry there serves the
// other maths traces. Sources outside the table get the first colour.
uint32_t keo_draw::VectorColour(int source) const
{
    if (source == source_id::kMath && view_.mathIsFft)
        return kFftMathColour;
    if (source < 0 || source >= static_cast<int>(kVectorColours.size()))
        return kVectorColours[0];
    return kVectorColours[static_cast<size_t>(source)];
}
