#pragma once
// The contents of one font size's two files, and the glyph lookup over them. A character whose
// record or pixel entries lie outside the files counts as missing, so damaged files never lead
// to a read outside them.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

struct FontGlyph {
    int xOffset = 0;
    int top = 0;
    int advance = 0;
    std::span<const uint8_t> entries;  // pixel entries of 3 bytes {dx, dy, alpha}
};

class FontFace {
public:
    FontFace(std::vector<uint8_t> metrics, std::vector<uint8_t> bitmaps)
        : metrics_(std::move(metrics)), bitmaps_(std::move(bitmaps))
    {
    }

    // Nothing when the font lacks the character.
    std::optional<FontGlyph> Find(uint32_t code) const;

private:
    std::vector<uint8_t> metrics_;
    std::vector<uint8_t> bitmaps_;
};
