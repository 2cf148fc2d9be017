#pragma once
// Rendered glyphs laid out as one font size's pair of files (framework/fonts/font_format.h).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/glyph_raster.h"

struct FontFiles {
    std::vector<uint8_t> metrics;
    std::vector<uint8_t> bitmaps;
};

// `recordCount` records, one for each code below it: the glyph's own record where `glyphs`
// holds the code, an absent record elsewhere. False with `error` set when a code lies past
// the records or a glyph does not fit the record's fields.
bool BuildFontFiles(const std::map<char32_t, RenderedGlyph>& glyphs, size_t recordCount, FontFiles& out,
                    std::string& error);
