/*
 * Opens one font face through FreeType and turns single code points into 8-bit coverage bitmaps.
 * The constructor stops at the first step that fails and leaves a message, and HasGlyph and Render
 * test for that message before they touch the face. FreeType renders into the face's one glyph
 * slot, so Render copies the pixels out before the next call overwrites them.
 */
#include "tools/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

struct GlyphRaster::Handles {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    ~Handles()
    {
        // The face goes before the library, because FT_Done_FreeType also destroys the faces it
        // still owns and the face would then be released twice.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

GlyphRaster::GlyphRaster(const std::string& fontPath, int faceIndex, int pixelSize)
    : handles_(std::make_unique<Handles>())
{
    if (FT_Init_FreeType(&handles_->library) != 0) {
        error_ = "cannot start FreeType";
        return;
    }
    if (FT_New_Face(handles_->library, fontPath.c_str(), faceIndex, &handles_->face) != 0) {
        handles_->face = nullptr;
        error_ = "cannot open font " + fontPath + " face " + std::to_string(faceIndex);
        return;
    }
    if (FT_Set_Pixel_Sizes(handles_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        error_ = "font " + fontPath + " has no " + std::to_string(pixelSize) + " px size";
}

GlyphRaster::~GlyphRaster() = default;

bool GlyphRaster::HasGlyph(char32_t code) const
{
    return Ok() && FT_Get_Char_Index(handles_->face, code) != 0;
}

bool GlyphRaster::Render(char32_t code, RenderedGlyph& out) const
{
    if (!HasGlyph(code))
        return false;
    FT_Face face = handles_->face;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_RENDER) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A blank glyph such as a space has no rows and passes whatever its pixel mode.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0)
        return false;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // The advance is in 1/64 pixel, and adding 32 rounds it to the nearest pixel: 415 gives 6, 416
    // gives 7.
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    out.width = static_cast<int>(bitmap.width);
    out.rows = static_cast<int>(bitmap.rows);
    out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
    for (int row = 0; row < out.rows; ++row) {
        const unsigned char* line = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
        for (int col = 0; col < out.width; ++col)
            out.coverage[static_cast<size_t>(row * out.width + col)] = line[col];
    }
    return true;
}
