#pragma once
// Small hand-made font files with glyphs whose every pixel a test can predict.

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "framework/fonts/font_format.h"

struct TestGlyph {
    uint16_t code;
    int8_t xOffset;
    int8_t top;
    int8_t advance;
    std::vector<std::array<uint8_t, 3>> pixels;  // {dx, dy, alpha}
};

struct TestFontFiles {
    std::vector<uint8_t> metrics;
    std::vector<uint8_t> bitmaps;
};

// Records up to the highest code; codes without a glyph are absent.
inline TestFontFiles BuildTestFont(const std::vector<TestGlyph>& glyphs)
{
    TestFontFiles files;
    size_t records = 0;
    for (const TestGlyph& glyph : glyphs)
        records = std::max<size_t>(records, glyph.code + size_t{1});
    files.metrics.resize(records * font_record::kSize);
    const auto recordBytes = [&](size_t index) {
        return std::span(files.metrics).subspan(index * font_record::kSize).first<font_record::kSize>();
    };
    for (size_t i = 0; i < records; ++i)
        WriteFontGlyphRecord(recordBytes(i), FontGlyphRecord{.code = AbsentGlyphCode(i)});
    for (const TestGlyph& glyph : glyphs) {
        FontGlyphRecord record{.code = glyph.code,
                               .xOffset = glyph.xOffset,
                               .top = glyph.top,
                               .advance = glyph.advance,
                               .pixelCount = static_cast<uint32_t>(glyph.pixels.size()),
                               .pixelOffset = static_cast<uint32_t>(files.bitmaps.size())};
        WriteFontGlyphRecord(recordBytes(glyph.code), record);
        for (const auto& pixel : glyph.pixels)
            files.bitmaps.insert(files.bitmaps.end(), pixel.begin(), pixel.end());
    }
    return files;
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same files for every size, narrow and full.
inline void WriteTestFont(const std::filesystem::path& dir, const std::vector<TestGlyph>& glyphs)
{
    const TestFontFiles files = BuildTestFont(glyphs);
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        WriteBytes(dir / FontMetricsFileName(size), files.metrics);
        WriteBytes(dir / FontBitmapFileName(size), files.bitmaps);
    }
}

// One fully covered pixel at the pen on the text's top row, so a glyph's place on the layer
// shows as that single pixel: top = the font's pixel size puts it at row - size + size = row.
inline TestGlyph DotGlyph(uint16_t code, int8_t advance, int8_t pixelSize)
{
    return {code, 0, pixelSize, advance, {{0, 0, 255}}};
}
