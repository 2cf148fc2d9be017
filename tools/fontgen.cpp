// fontgen: writes the bitmap fonts of Data/HarmonyFont/ from a Western and a CJK outline font.
//
//   fontgen --output DIR --western FONT --cjk FONT [--cjk-face N] [TEXT-SOURCE...]
//
// Every character of the text sources must be in one of the fonts and at most U+FFFF, or
// nothing is written and the first offending character is named.

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/fonts/font_format.h"
#include "platform/atomic_file.h"
#include "tools/font_charset.h"
#include "tools/font_file_builder.h"
#include "tools/glyph_raster.h"

namespace {

// The parsed command line. The output directory and both fonts are required; the face index
// applies only to the CJK font, and the list of sources may be empty.
struct Options {
    std::filesystem::path output;
    std::string westernFont;
    std::string cjkFont;
    int cjkFace = 0;
    std::vector<std::filesystem::path> sources;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option in last place has no value, so it matches none of the value branches and ends
        // at the "--" test, which rejects it. Unknown options end there too; anything else is
        // taken as a text source.
        const bool hasValue = i + 1 < argc;
        if (arg == "--output" && hasValue)
            options.output = argv[++i];
        else if (arg == "--western" && hasValue)
            options.westernFont = argv[++i];
        else if (arg == "--cjk" && hasValue)
            options.cjkFont = argv[++i];
        else if (arg == "--cjk-face" && hasValue)
            options.cjkFace = std::atoi(argv[++i]);
        else if (arg.starts_with("--"))
            return false;
        else
            options.sources.emplace_back(arg);
    }
    return !options.output.empty() && !options.westernFont.empty() && !options.cjkFont.empty();
}

// The two faces at one pixel size; the Western one is preferred.
struct SizeRasters {
    // Both pointers must be set before For is called, since it uses them unchecked.
    std::unique_ptr<GlyphRaster> western;
    std::unique_ptr<GlyphRaster> cjk;

    // Returns a borrowed pointer that lives as long as this object, or null when neither face has
    // the character. A character present in both comes from the Western face.
    const GlyphRaster* For(char32_t code) const
    {
        if (western->HasGlyph(code))
            return western.get();
        if (cjk->HasGlyph(code))
            return cjk.get();
        return nullptr;
    }
};

// Returns false so that a caller can report an error and leave with one return statement.
bool Fail(const std::string& message)
{
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    return false;
}

// The characters of every source, each checked against the fonts.
bool CollectSources(const Options& options, const SizeRasters& rasters, std::map<char32_t, SourcePlace>& found)
{
    // All sources are read before any character is checked, so an unreadable or badly encoded file
    // is reported ahead of a missing glyph.
    for (const auto& source : options.sources) {
        std::string error;
        if (!CollectSourceCharacters(source, found, error))
            return Fail(error);
    }
    // The map is ordered by code, so the character named is the offending one with the lowest
    // code, which need not come first in the text.
    for (const auto& [code, place] : found) {
        const std::string where = place.file + ":" + std::to_string(place.line) + ": character " + CodePointName(code);
        if (code > 0xFFFF)
            return Fail(where + " lies above U+FFFF, which the font files cannot hold");
        if (!rasters.For(code))
            return Fail(where + " is in no font (" + options.westernFont + ", " + options.cjkFont + ")");
    }
    return true;
}

// The rendered glyphs of the codes a font has, from the ranges and the extra characters.
template <size_t N>
bool RenderGlyphs(const SizeRasters& rasters, const std::array<CodeRange, N>& ranges,
                  const std::map<char32_t, SourcePlace>& extra, std::map<char32_t, RenderedGlyph>& glyphs)
{
    // Returns false only when rendering fails. A code in neither font counts as success, because
    // the fixed ranges may have gaps; source characters were already checked by CollectSources. A
    // code found both in a range and in the sources is rendered once.
    const auto add = [&](char32_t code) {
        const GlyphRaster* raster = rasters.For(code);
        if (!raster || glyphs.contains(code))
            return true;
        RenderedGlyph glyph;
        if (!raster->Render(code, glyph))
            return Fail("FreeType cannot render " + CodePointName(code));
        glyphs.emplace(code, std::move(glyph));
        return true;
    };
    // The last code of a range is included, hence the <= in the loop.
    for (const CodeRange& range : ranges)
        for (char32_t code = range.first; code <= range.last; ++code)
            if (!add(code))
                return false;
    for (const auto& entry : extra)
        if (!add(entry.first))
            return false;
    return true;
}

bool WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::string error;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Fail runs only when the write failed, and its false becomes the result.
    return WriteFileAtomically(file, view, error) || Fail(error);
}

bool Generate(const Options& options)
{
    std::vector<SizeRasters> rasters;
    // A raster is tied to one pixel size, so both fonts are opened anew for each size. All of them
    // must open before any text is read.
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        const int pixels = kFontPixelSizes[static_cast<size_t>(size)];
        SizeRasters pair{std::make_unique<GlyphRaster>(options.westernFont, 0, pixels),
                         std::make_unique<GlyphRaster>(options.cjkFont, options.cjkFace, pixels)};
        for (const GlyphRaster* raster : {pair.western.get(), pair.cjk.get()})
            if (!raster->Ok())
                return Fail(raster->Error());
        // The unique pointers can only be moved. The raw pointers of the loop above are not used
        // after this.
        rasters.push_back(std::move(pair));
    }
    std::map<char32_t, SourcePlace> sourceCharacters;
    // One size is enough for this check: every entry is made from the same two font files, and
    // only the pixel size differs.
    if (!CollectSources(options, rasters.front(), sourceCharacters))
        return false;

    // Everything is built before anything is written, so a failure leaves the old files.
    std::vector<FontFiles> files(kNarrowFontSizes);
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        const auto& sizeRasters = rasters[static_cast<size_t>(size)];
        std::map<char32_t, RenderedGlyph> glyphs;
        // ASCII sizes get their fixed ranges and no source characters; the other sizes get the
        // wider ranges and everything found in the sources.
        const bool rendered = IsAsciiFontSize(size) ? RenderGlyphs(sizeRasters, kAsciiFontRanges, {}, glyphs)
                                                    : RenderGlyphs(sizeRasters, kWesternFontRanges, sourceCharacters, glyphs);
        if (!rendered)
            return false;
        // Records are indexed by code, so the table must reach one past the highest glyph: if that
        // is U+9FA5, or 40869, there are 40870 records. The map has to hold at least one glyph
        // here. The source check and the fixed ranges keep codes within U+FFFF, so the count is at
        // most 65536.
        const size_t records = IsAsciiFontSize(size) ? kAsciiFontRecords : size_t{glyphs.rbegin()->first} + 1;
        std::string error;
        if (!BuildFontFiles(glyphs, records, files[static_cast<size_t>(size)], error))
            return Fail(FontMetricsFileName(size) + ": " + error);
    }
    std::error_code dirError;
    // A directory that already exists is not an error here.
    std::filesystem::create_directories(options.output, dirError);
    if (dirError)
        return Fail(options.output.string() + ": " + dirError.message());
    // Files are replaced one at a time, metrics before bitmaps. A failed write ends the run, and
    // the files written before it stay replaced.
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        const FontFiles& pair = files[static_cast<size_t>(size)];
        if (!WriteBytes(options.output / FontMetricsFileName(size), pair.metrics) ||
            !WriteBytes(options.output / FontBitmapFileName(size), pair.bitmaps))
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    // Exit code 2 means a wrong command line, 1 a failure that Fail has already reported, and 0
    // success.
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: fontgen --output DIR --western FONT --cjk FONT [--cjk-face N] [TEXT-SOURCE...]\n");
        return 2;
    }
    return Generate(options) ? 0 : 1;
}
