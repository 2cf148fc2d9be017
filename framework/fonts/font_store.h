#pragma once
// The one process-wide glyph store that every drawer is bound to: the eight font sizes read
// from Data/HarmonyFont/, the current narrow and wide sizes, and the icon glyphs.
//
// The font loader thread reads the files while other threads already draw text, so each size
// is published, atomically and once, after both of its files are read; until then its
// characters count as missing. A published size is never replaced or freed while the store lives.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>

#include "framework/fonts/font_face.h"
#include "framework/fonts/font_format.h"
#include "framework/fonts/icon_glyphs.h"

class FontStore {
public:
    FontStore();
    FontStore(const FontStore&) = delete;
    FontStore& operator=(const FontStore&) = delete;

    // Narrow size by logical font id 0..15 (other ids select size 2).
    void SelectFont(int id);
    // Wide size by logical id 0..3 (other ids select size 1).
    void SelectWideFont(int id);
    // 0..7 and 0..3; other values are ignored.
    void SetFontSize(int size);
    void SetWideFontSize(int size);
    int FontSize() const { return narrowSize_.load(std::memory_order_relaxed); }
    int WideFontSize() const { return wideSize_.load(std::memory_order_relaxed); }

    // Read the four Ascii pairs (sizes 0..3) / the four full pairs (sizes 4..7, also the
    // wide sizes) from `directory`. The first file that cannot be read stops the loading and
    // leaves that size and the later ones empty; 0 when all were read, else -1. Nothing is
    // printed. Sizes already published are kept as they are.
    int LoadAsciiFonts(const std::filesystem::path& directory = kFontDirectory);
    int LoadFonts(const std::filesystem::path& directory = kFontDirectory);

    // The published face of narrow size 0..7; null while it is not loaded.
    const FontFace* NarrowFace(int size) const;
    // Wide size 0..3 draws with narrow size 4..7.
    const FontFace* WideFace(int size) const { return NarrowFace(kFirstFullFontSize + size); }
    static int NarrowPixelSize(int size) { return kFontPixelSizes[static_cast<size_t>(size)]; }
    static int WidePixelSize(int size) { return NarrowPixelSize(kFirstFullFontSize + size); }

    // The icon glyphs with their measured widths and heights.
    std::span<const IconGlyph, kIconGlyphCount> IconGlyphs() const { return iconGlyphs_; }

private:
    int LoadRange(const std::filesystem::path& directory, int firstSize, int endSize);

    // Atomic: any thread may select sizes while others draw.
    std::atomic<int16_t> narrowSize_{4};
    std::atomic<int16_t> wideSize_{0};
    // Written under loadMutex_ before its pointer is published; read through published_ only.
    std::array<std::unique_ptr<const FontFace>, kNarrowFontSizes> faces_;
    std::array<std::atomic<const FontFace*>, kNarrowFontSizes> published_{};
    std::mutex loadMutex_;
    // Set in the constructor, read-only afterwards.
    std::array<IconGlyph, kIconGlyphCount> iconGlyphs_;
};
