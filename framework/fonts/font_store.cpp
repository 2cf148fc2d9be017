/*
 * Hands out font faces by size and keeps the current narrow and wide sizes in two independent
 * atomics. The Select calls translate a logical id through a table and store a size for any id,
 * while the Set calls store a size directly or leave the old one. The two loaders cover adjoining
 * half-open ranges that meet at kFirstFullFontSize, so no size belongs to both.
 */
#include "framework/fonts/font_store.h"

namespace {

// Narrow size of each logical font id.
constexpr std::array<int16_t, 16> kFontIdSizes{1, 2, 2, 3, 4, 4, 5, 4, 3, 2, 2, 2, 1, 2, 4, 4};
constexpr int16_t kOtherFontIdSize = 2;
// Wide size of each logical wide font id.
constexpr std::array<int16_t, 4> kWideFontIdSizes{0, 0, 1, 2};
constexpr int16_t kOtherWideFontIdSize = 1;

}  // namespace

FontStore::FontStore()
{
    const auto& source = IconGlyphSource();
    for (size_t i = 0; i < kIconGlyphCount; ++i)
        iconGlyphs_[i] = MeasureIconGlyph(source[i]);
}

void FontStore::SelectFont(int id)
{
    // Id 6 gives size 5; ids -1 and 16 give size 2.
    const bool listed = id >= 0 && id < static_cast<int>(kFontIdSizes.size());
    narrowSize_.store(listed ? kFontIdSizes[static_cast<size_t>(id)] : kOtherFontIdSize, std::memory_order_relaxed);
}

void FontStore::SelectWideFont(int id)
{
    // The table stops at wide size 2; size 3 is reached through SetWideFontSize.
    const bool listed = id >= 0 && id < static_cast<int>(kWideFontIdSizes.size());
    wideSize_.store(listed ? kWideFontIdSizes[static_cast<size_t>(id)] : kOtherWideFontIdSize,
                    std::memory_order_relaxed);
}

void FontStore::SetFontSize(int size)
{
    if (size >= 0 && size < kNarrowFontSizes)
        narrowSize_.store(static_cast<int16_t>(size), std::memory_order_relaxed);
}

void FontStore::SetWideFontSize(int size)
{
    if (size >= 0 && size < kWideFontSizes)
        wideSize_.store(static_cast<int16_t>(size), std::memory_order_relaxed);
}

const FontFace* FontStore::NarrowFace(int size) const
{
    if (size < 0 || size >= kNarrowFontSizes)
        return nullptr;
    // Acquire order, since the caller goes on to read the face behind the pointer, which another
    // thread may have just filled.
    return published_[static_cast<size_t>(size)].load(std::memory_order_acquire);
}

int FontStore::LoadAsciiFonts(const std::filesystem::path& directory)
{
    return LoadRange(directory, 0, kFirstFullFontSize);
}

int FontStore::LoadFonts(const std::filesystem::path& directory)
{
    return LoadRange(directory, kFirstFullFontSize, kNarrowFontSizes);
}
