#pragma once
// FreeType rasterisation of single glyphs, shared by the build-time generators (the font
// generator and the picture generator's labels); library scope_tool_support.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One glyph rendered to 8-bit coverage: `rows` x `width` bytes, top row first.
struct RenderedGlyph {
    int left = 0;     // columns from the pen to the bitmap's first column
    int top = 0;      // rows from the baseline up to the bitmap's first row
    int advance = 0;  // pen movement in whole pixels
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;

    uint8_t At(int row, int col) const { return coverage[static_cast<size_t>(row * width + col)]; }
};

// One face of a font file at one pixel size. Not for use by several threads at once.
class GlyphRaster {
public:
    // Check Ok() afterwards; Error() names the file and what failed.
    GlyphRaster(const std::string& fontPath, int faceIndex, int pixelSize);
    ~GlyphRaster();
    GlyphRaster(const GlyphRaster&) = delete;
    GlyphRaster& operator=(const GlyphRaster&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }

    // True when the face maps the code point to a glyph of its own (not the missing-glyph box).
    bool HasGlyph(char32_t code) const;
    // False when the face lacks the glyph or FreeType fails to render it.
    bool Render(char32_t code, RenderedGlyph& out) const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
    std::string error_;
};
