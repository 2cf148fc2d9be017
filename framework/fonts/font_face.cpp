/*
 * The character code serves directly as the record index, and both the record and its pixel range
 * are checked against the file sizes before a glyph is returned.
 */
#include "framework/fonts/font_face.h"

#include "framework/fonts/font_format.h"

std::optional<FontGlyph> FontFace::Find(uint32_t code) const
{
    const uint64_t recordStart = uint64_t{code} * font_record::kSize;
    if (recordStart + font_record::kSize > metrics_.size())
        return std::nullopt;
    const auto recordBytes = std::span<const uint8_t>(metrics_).subspan(recordStart).first<font_record::kSize>();
    const FontGlyphRecord record = ReadFontGlyphRecord(recordBytes);
    if (record.code != code)
        return std::nullopt;
    const uint64_t entryBytes = uint64_t{record.pixelCount & 0xFFFFu} * kFontPixelEntrySize;
    if (record.pixelOffset + entryBytes > bitmaps_.size())
        return std::nullopt;
    // The entries are a view into bitmaps_, not a copy, so they must not outlive this FontFace.
    return FontGlyph{record.xOffset, record.top, record.advance,
                     std::span<const uint8_t>(bitmaps_).subspan(record.pixelOffset, entryBytes)};
}
