/*
 * Packs rendered glyphs into a metrics table indexed by character code and a stream of bitmap
 * bytes. Every record is first written as absent, then each glyph overwrites its own and appends
 * its visible pixels. On failure the output may be half filled and should not be used.
 */
#include "tools/font_file_builder.h"

#include <limits>
#include <span>

#include "framework/fonts/font_format.h"
#include "tools/font_charset.h"

namespace {

// Compares as int before any narrowing, so -1 is refused for uint8_t and 128 for int8_t.
template <typename Field>
bool Fits(int value)
{
    return value >= std::numeric_limits<Field>::min() && value <= std::numeric_limits<Field>::max();
}

}  // namespace

bool BuildFontFiles(const std::map<char32_t, RenderedGlyph>& glyphs, size_t recordCount, FontFiles& out,
                    std::string& error)
{
    out.metrics.assign(recordCount * font_record::kSize, 0);
    out.bitmaps.clear();
    for (size_t index = 0; index < recordCount; ++index) {
        FontGlyphRecord absent;
        absent.code = AbsentGlyphCode(index);
        WriteFontGlyphRecord(std::span(out.metrics).subspan(index * font_record::kSize).first<font_record::kSize>(),
                             absent);
    }
    for (const auto& [code, glyph] : glyphs) {
        if (code >= recordCount) {
            error = CodePointName(code) + " lies past the " + std::to_string(recordCount) + " records";
            return false;
        }
        // Has to come before the casts below, which would silently change a value out of range.
        if (!Fits<int8_t>(glyph.left) || !Fits<int8_t>(glyph.top) || !Fits<int8_t>(glyph.advance) ||
            !Fits<uint8_t>(glyph.width) || !Fits<uint8_t>(glyph.rows)) {
            error = CodePointName(code) + " is too large for the font record";
            return false;
        }
        FontGlyphRecord record;
        record.code = static_cast<uint16_t>(code);
        record.xOffset = static_cast<int8_t>(glyph.left);
        record.width = static_cast<uint8_t>(glyph.width);
        record.rows = static_cast<uint8_t>(glyph.rows);
        record.top = static_cast<int8_t>(glyph.top);
        record.advance = static_cast<int8_t>(glyph.advance);
        // A byte offset, taken before this glyph's pixels are appended. Each pixel takes 3 bytes,
        // so after a first glyph of 10 pixels the next one starts at 30.
        record.pixelOffset = static_cast<uint32_t>(out.bitmaps.size());
        for (int row = 0; row < glyph.rows; ++row)
            for (int col = 0; col < glyph.width; ++col) {
                const uint8_t alpha = glyph.At(row, col);
                // Fully transparent pixels are not stored, so a blank glyph has a count of 0 but
                // keeps its advance.
                if (alpha == 0)
                    continue;
                out.bitmaps.insert(out.bitmaps.end(), {static_cast<uint8_t>(col), static_cast<uint8_t>(row), alpha});
                ++record.pixelCount;
            }
        // Testing the size after appending also ensures that the next glyph's offset fits in 32
        // bits.
        if (record.pixelCount > 0xFFFF || out.bitmaps.size() > std::numeric_limits<uint32_t>::max()) {
            error = CodePointName(code) + " has too many pixels for the font files";
            return false;
        }
        WriteFontGlyphRecord(std::span(out.metrics).subspan(code * font_record::kSize).first<font_record::kSize>(),
                             record);
    }
    return true;
}
