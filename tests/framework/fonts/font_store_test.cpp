// Loading, publishing and bounds of the font store.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "framework/fonts/font_face.h"
#include "text_fixture.h"

namespace {

TEST(FontStore, StartsWithSizeFourAndWideZeroAndNoFonts)
{
    FontStore fonts;
    EXPECT_EQ(fonts.FontSize(), 4);
    EXPECT_EQ(fonts.WideFontSize(), 0);
    for (int size = 0; size < kNarrowFontSizes; ++size)
        EXPECT_EQ(fonts.NarrowFace(size), nullptr);
    // The sizes run from 0 to 7, so -1 and 8 are the nearest values outside. Both must give null
    // rather than read past the table.
    EXPECT_EQ(fonts.NarrowFace(-1), nullptr);
    EXPECT_EQ(fonts.NarrowFace(8), nullptr);
}

TEST(FontStore, LoadingStopsAtTheFirstFileItCannotRead)
{
    struct Case {
        std::string missing;
        int asciiResult;
        int fullResult;
        std::array<bool, kNarrowFontSizes> published;
    };
    // The narrow sizes come from two loaders: the ASCII files fill sizes 0 to 3 and the full files
    // 4 to 7, each in rising order. Losing the 12px file, size 2, therefore keeps 0 and 1, drops 2
    // and 3, and leaves the full sizes untouched. Losing the full 16px file, size 5, keeps only
    // size 4 of its group.
    const Case cases[] = {
        {"", 0, 0, {true, true, true, true, true, true, true, true}},
        {"12px_Ascii_CharMessage.dat", -1, 0, {true, true, false, false, true, true, true, true}},
        {"10px_Ascii_CharBitMaps.dat", -1, 0, {false, false, false, false, true, true, true, true}},
        {"16px_CharBitMaps.dat", 0, -1, {true, true, true, true, true, false, false, false}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteTestFont(dir.Path(), {DotGlyph('a', 5, 14)});
        if (!c.missing.empty())
            std::filesystem::remove(dir.Path() / c.missing);
        FontStore fonts;
        EXPECT_EQ(fonts.LoadAsciiFonts(dir.Path()), c.asciiResult) << c.missing;
        EXPECT_EQ(fonts.LoadFonts(dir.Path()), c.fullResult) << c.missing;
        for (int size = 0; size < kNarrowFontSizes; ++size)
            EXPECT_EQ(fonts.NarrowFace(size) != nullptr, c.published[static_cast<size_t>(size)])
                << c.missing << " size " << size;

        // Once the file is back, a second load fills the rest and keeps what was published.
        const FontFace* first = fonts.NarrowFace(4);
        WriteTestFont(dir.Path(), {DotGlyph('a', 5, 14)});
        EXPECT_EQ(fonts.LoadAsciiFonts(dir.Path()), 0);
        EXPECT_EQ(fonts.LoadFonts(dir.Path()), 0);
        // Size 4 is published in each of the cases above, so `first` is a real face. The same
        // pointer must come back after the reload, because a drawing thread may still be using it.
        EXPECT_EQ(fonts.NarrowFace(4), first);
        for (int size = 0; size < kNarrowFontSizes; ++size)
            EXPECT_NE(fonts.NarrowFace(size), nullptr);
    }
}

TEST(FontFace, CharactersOutsideTheFilesAreMissing)
{
    // 'a' has two pixel entries at the start of the bitmap file.
    const TestFontFiles good = BuildTestFont({{'a', 1, 2, 3, {{0, 0, 9}, {1, 1, 8}}}});
    // Byte offset of the record for 'a', used by the cases that overwrite one of its fields.
    const size_t record = size_t{'a'} * font_record::kSize;
    struct Case {
        std::string name;
        std::function<void(TestFontFiles&)> damage;
        uint32_t code;
        size_t entries;  // 0: missing
    };
    // The metrics end with the record for 'a', so 'b' is the first code past them, while 'Z' lies
    // below and has an absent record. Dropping one metrics byte cuts the record for 'a'; dropping
    // one bitmap byte leaves 5 of the 6 that its two entries need. A count of 0x10001 has 1 in its
    // low 16 bits, so one entry remains.
    const Case cases[] = {
        {"intact", [](TestFontFiles&) {}, 'a', 2},
        {"code past the metrics file", [](TestFontFiles&) {}, 'b', 0},
        {"code far past the metrics file", [](TestFontFiles&) {}, 0xFFFFFFFF, 0},
        {"absent record", [](TestFontFiles&) {}, 'Z', 0},
        {"record cut short", [](TestFontFiles& f) { f.metrics.pop_back(); }, 'a', 0},
        {"pixels cut short", [](TestFontFiles& f) { f.bitmaps.pop_back(); }, 'a', 0},
        {"pixel offset far past the file",
         [&](TestFontFiles& f) { StoreLe<uint32_t>(f.metrics, record + font_record::kPixelOffset, 0xFFFFFFF0); }, 'a', 0},
        {"only the low 16 bits of the count",
         [&](TestFontFiles& f) { StoreLe<uint32_t>(f.metrics, record + font_record::kPixelCount, 0x10001); }, 'a', 1},
    };
    for (const Case& c : cases) {
        TestFontFiles files = good;
        c.damage(files);
        const FontFace face(files.metrics, files.bitmaps);
        const auto glyph = face.Find(c.code);
        EXPECT_EQ(glyph.has_value(), c.entries > 0) << c.name;
        // The entries are a span of bytes, so two pixels of 3 bytes give a size of 6.
        if (glyph && c.entries > 0) {
            EXPECT_EQ(glyph->entries.size(), c.entries * kFontPixelEntrySize) << c.name;
            EXPECT_EQ(glyph->xOffset, 1) << c.name;
            EXPECT_EQ(glyph->top, 2) << c.name;
            EXPECT_EQ(glyph->advance, 3) << c.name;
        }
    }
}

// The font loader thread publishes the sizes while the main thread already draws text.
TEST_F(TextTest, FontsArePublishedWhileAnotherThreadDraws)
{
    WriteTestFont(dir_.Path(), DotFont(u"ab", 6, 14));
    layers_.SetFontStore(&fonts_);
    std::atomic<int> attempts{0};
    std::atomic<bool> loaded{false};
    // A plain int is enough: the drawer thread writes it and this thread reads it only after join.
    int lastResult = -1;
    std::thread drawer([&] {
        // Results inside the loop are ignored, because a size that is not published yet may
        // rightly fail to draw.
        while (!loaded.load()) {
            layers_.DrawText(0, 0, "ab", kInk, kLayer);
            layers_.DrawWideText(30, 0, u"ab", kInk, kLayer);
            fonts_.SetFontSize(attempts % 2 == 0 ? 4 : 5);
            ++attempts;
        }
        lastResult = layers_.DrawWideText(60, 0, u"ab", kInk, kLayer);
    });
    // Waits for one full round on the empty store, so that loading begins while the other thread
    // is already drawing.
    while (attempts.load() == 0)
        std::this_thread::yield();
    const int ascii = fonts_.LoadAsciiFonts(dir_.Path());
    const int full = fonts_.LoadFonts(dir_.Path());
    // The flag is set and the thread joined before any check. Leaving the test with the thread
    // still joinable would end the whole program.
    loaded.store(true);
    drawer.join();
    EXPECT_EQ(ascii, 0);
    EXPECT_EQ(full, 0);
    // Two glyphs with an advance of 6, drawn from column 0, end at 12.
    EXPECT_EQ(lastResult, 12);
}

}  // namespace
