// The font files the build generated, and the generator's refusals.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "framework/draw/draw.h"
#include "framework/draw/guarded_layers.h"
#include "framework/fonts/font_format.h"
#include "framework/fonts/font_store.h"
#include "support/temp_dir.h"
#include "tools/font_charset.h"
#include "tools/glyph_raster.h"

namespace {

const std::filesystem::path kFontDir = SCOPE_HARMONY_FONT_DIR;

// A file that cannot be opened gives an empty vector rather than an error, so a test that needs
// content has to check the size or the bytes itself.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text sources the build scans, collected the same way.
std::map<char32_t, SourcePlace> SourceCharacters(std::vector<std::filesystem::path>* files = nullptr)
{
    std::map<char32_t, SourcePlace> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SCOPE_RESOURCES_DIR)) {
        const auto& path = entry.path();
        // The build files carry a .txt extension as well, so CMakeLists.txt has to be ruled out by
        // name before the extension test would let it in.
        const std::string extension = path.extension().string();
        if (!entry.is_regular_file() || path.filename() == "CMakeLists.txt" ||
            (extension != ".txt" && extension != ".tsv" && extension != ".csv"))
            continue;
        std::string error;
        // gtest's ASSERT macros cannot be used in a function that returns a value. A file that
        // fails is reported with the collector's message and the walk goes on.
        EXPECT_TRUE(CollectSourceCharacters(path, found, error)) << error;
        if (files)
            files->push_back(path);
    }
    return found;
}

TEST(FontFiles, RecordsAndPixelsStayInsideTheirFiles)
{
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        const std::string name = FontMetricsFileName(size);
        const std::vector<uint8_t> metrics = ReadBytes(kFontDir / name);
        const std::vector<uint8_t> bitmaps = ReadBytes(kFontDir / FontBitmapFileName(size));
        // Records are found by multiplying an index with the record size, so a file with a partial
        // record at its end stops the test here.
        ASSERT_EQ(metrics.size() % font_record::kSize, 0u) << name;
        const size_t records = metrics.size() / font_record::kSize;
        if (IsAsciiFontSize(size)) {
            EXPECT_EQ(records, kAsciiFontRecords) << name;
        }
        size_t present = 0;
        for (size_t index = 0; index < records; ++index) {
            const auto bytes = std::span(metrics).subspan(index * font_record::kSize).first<font_record::kSize>();
            const FontGlyphRecord record = ReadFontGlyphRecord(bytes);
            // A character's record sits at the index equal to its code, which lets the store look
            // it up without a search. Any other record must hold the absent marker for its index,
            // and its pixel fields are not looked at.
            if (record.code != index) {
                EXPECT_EQ(record.code, AbsentGlyphCode(index)) << name << " record " << index;
                continue;
            }
            ++present;
            // Both values are widened before the sum, because 32 bits could wrap: offset
            // 0xFFFFFFF0 plus six entries of 3 bytes would come out as 2 and seem to fit.
            const uint64_t end = uint64_t{record.pixelOffset} + uint64_t{record.pixelCount} * kFontPixelEntrySize;
            // This must be fatal, since the loop below indexes the bitmap bytes up to `end`
            // without another check.
            ASSERT_LE(end, bitmaps.size()) << name << " record " << index;
            // FontFace takes only the low 16 bits of the count, so a larger one would silently
            // lose pixels.
            EXPECT_LE(record.pixelCount, 0xFFFFu) << name << " record " << index;
            // Each entry is column, row and coverage. The first two must lie in the glyph's own
            // box, and a coverage of zero would be an entry that draws nothing.
            for (uint64_t at = record.pixelOffset; at < end; at += kFontPixelEntrySize) {
                EXPECT_LT(bitmaps[at], record.width) << name << " record " << index;
                EXPECT_LT(bitmaps[at + 1], record.rows) << name << " record " << index;
                EXPECT_GT(bitmaps[at + 2], 0) << name << " record " << index;
            }
        }
        // The last record of a full file is a character it holds.
        EXPECT_GT(present, 180u) << name;
        if (!IsAsciiFontSize(size)) {
            // The code is the first field of a record, so reading at one record size before the
            // end gets the last one's code. It equals its index only when a real glyph is stored
            // there, which rules out a tail of absent records.
            EXPECT_EQ(LoadLe<uint16_t>(metrics, metrics.size() - font_record::kSize), records - 1) << name;
        }
    }
}

class LoadedFonts : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so the tests below can rely on both
    // loads having succeeded.
    void SetUp() override
    {
        ASSERT_EQ(fonts_.LoadAsciiFonts(kFontDir), 0);
        ASSERT_EQ(fonts_.LoadFonts(kFontDir), 0);
        drawer_.SetFontStore(&fonts_);
    }
    // Measures one character as a string of its own; a negative width means that the font lacks
    // it. The cast keeps 16 bits, so codes above U+FFFF must not be passed.
    int WideWidth(char32_t code) const
    {
        const char16_t text[] = {static_cast<char16_t>(code), u'\0'};
        return drawer_.TextWidth(Draw::kWideText, text);
    }

    FontStore fonts_;
    GuardedLayers drawer_;
};

TEST_F(LoadedFonts, EveryPrintableLatin1ByteInEveryNarrowSize)
{
    for (int size = 0; size < kNarrowFontSizes; ++size) {
        fonts_.SetFontSize(size);
        for (const CodeRange& range : kAsciiFontRanges)
            for (char32_t code = range.first; code <= range.last; ++code) {
                // Narrow text is one Latin-1 byte per character, not UTF-8, so 0xB5 goes in as a
                // single byte even where char is signed.
                const char text[] = {static_cast<char>(code), '\0'};
                EXPECT_GE(drawer_.TextWidth(Draw::kNarrowText, text), 0) << "size " << size << " byte " << CodePointName(code);
            }
        // The loop above accepts a width of zero, so this check makes sure that the size has a
        // visible letter with a real advance.
        EXPECT_GT(drawer_.TextWidth(Draw::kNarrowText, "M"), 0) << size;
    }
}

TEST_F(LoadedFonts, TheWesternRangesAndEverySourceCharacterInEveryWideSize)
{
    const GlyphRaster western(SCOPE_WESTERN_FONT_FILE, 0, 14);
    const GlyphRaster cjk(SCOPE_CJK_FONT_FILE, 0, 14);
    ASSERT_TRUE(western.Ok() && cjk.Ok());
    const auto sources = SourceCharacters();
    for (int size = 0; size < kWideFontSizes; ++size) {
        fonts_.SetWideFontSize(size);
        int held = 0;
        for (const CodeRange& range : kWesternFontRanges)
            for (char32_t code = range.first; code <= range.last; ++code) {
                const bool inAFont = western.HasGlyph(code) || cjk.HasGlyph(code);
                // The comparison works both ways: a character that either source font has must be
                // held, and one that neither has must be reported missing.
                EXPECT_EQ(WideWidth(code) >= 0, inAFont) << "size " << size << " " << CodePointName(code);
                held += inAFont;
            }
        // If the source fonts could supply nothing, the equality above would still hold for each
        // code; the count rules that out.
        EXPECT_GT(held, 900) << size;
        for (const auto& [code, place] : sources)
            EXPECT_GE(WideWidth(code), 0) << place.file << ":" << place.line << " " << CodePointName(code);
    }
}

// Runs the generator; its exit status, and what it printed in `output`.
int RunFontgen(const std::filesystem::path& outDir, const std::vector<std::filesystem::path>& sources,
               std::string& output)
{
    TempDir scratch;
    const auto log = scratch.Path() / "fontgen.log";
    // Each path is put in single quotes so that the shell keeps one with spaces as a single
    // argument.
    std::string command = std::string("'") + SCOPE_FONTGEN + "' --output '" + outDir.string() + "' --western '" +
                          SCOPE_WESTERN_FONT_FILE + "' --cjk '" + SCOPE_CJK_FONT_FILE + "'";
    for (const auto& source : sources)
        command += " '" + source.string() + "'";
    command += " > '" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::vector<uint8_t> bytes = ReadBytes(log);
    output.assign(bytes.begin(), bytes.end());
    // A run that did not exit normally gives -1, so a crash cannot be mistaken for the refusal
    // status 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FontGenerator, RefusesASourceCharacterItCannotStore)
{
    struct Case {
        std::string name;
        std::string bytes;
        std::string named;
    };
    // The bytes CD B8 decode to U+0378 and F0 9F 98 80 to U+1F600. FC and DF are Latin-1 letters,
    // which do not form valid UTF-8. That literal is split before the "e" because a hex escape
    // would otherwise take it as another digit.
    const Case cases[] = {
        {"in no font", "Kanal \xCD\xB8\n", "U+0378"},
        {"above U+FFFF", "ok\nok \xF0\x9F\x98\x80\n", "U+1F600"},
        {"not UTF-8", "Gr\xFC\xDF" "e\n", "not UTF-8"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const auto source = dir.Path() / "Message.tsv";
        std::ofstream(source, std::ios::binary) << c.bytes;
        std::string output;
        EXPECT_EQ(RunFontgen(dir.Path() / "HarmonyFont", {source}, output), 1) << c.name;
        EXPECT_NE(output.find(source.string()), std::string::npos) << c.name << ": " << output;
        EXPECT_NE(output.find(c.named), std::string::npos) << c.name << ": " << output;
        // A refusal must leave no output folder behind, so that a failed run cannot pass for a
        // finished one.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "HarmonyFont")) << c.name;
    }
}

TEST(FontGenerator, ReproducesTheBuildsFilesByteForByte)
{
    TempDir dir;
    std::vector<std::filesystem::path> sources;
    // Only the list of paths is wanted here; the returned map is dropped.
    SourceCharacters(&sources);
    std::string output;
    ASSERT_EQ(RunFontgen(dir.Path(), sources, output), 0) << output;
    for (int size = 0; size < kNarrowFontSizes; ++size)
        for (const std::string& name : {FontMetricsFileName(size), FontBitmapFileName(size)})
            EXPECT_EQ(ReadBytes(dir.Path() / name), ReadBytes(kFontDir / name)) << name;
}

TEST(FontGenerator, CharactersOfTheSourcesJoinTheFullFiles)
{
    TempDir dir;
    const auto source = dir.Path() / "Menu.tsv";
    // The text begins with a byte order mark, EF BB BF. The Chinese column holds E9 80 9A and E9
    // 81 93, which are U+901A and U+9053.
    std::ofstream(source, std::ios::binary) << "\xEF\xBB\xBFkey\tEnglish\tChinese\nch1\tChannel\t\xE9\x80\x9A\xE9\x81\x93\n";
    std::string output;
    ASSERT_EQ(RunFontgen(dir.Path() / "out", {source}, output), 0) << output;
    FontStore fonts;
    ASSERT_EQ(fonts.LoadFonts(dir.Path() / "out"), 0);
    for (int size = 0; size < kWideFontSizes; ++size) {
        const FontFace* face = fonts.WideFace(size);
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->Find(0x901A) && face->Find(0x9053)) << size;
        // The byte order mark is not text and must not become a glyph. U+9054, the neighbour of a
        // listed character, shows that only characters in the sources are added and not the block
        // around them.
        EXPECT_FALSE(face->Find(0xFEFF)) << size;
        EXPECT_FALSE(face->Find(0x9054)) << size;
    }
}

}  // namespace
