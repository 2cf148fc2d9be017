/*
 * Small bitmap files are written to disk through PictureFiles, and an ImageCache that was given
 * their catalog must return the right pixels or refuse them. A test edits the catalog entries
 * first and calls SetCatalog next; after that Get returns a slot or null, and Load returns 0 or
 * -1. Between them the tests cover colour keys, row padding, damaged headers, the limits of width
 * and height, ids without a picture, and a file that appears after a failed load.
 */
#include "framework/draw/image_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/util/le_bytes.h"
#include "framework/draw/bmp_layout.h"
#include "picture_files.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

std::vector<uint32_t> SlotPixels(const PictureSlot& slot)
{
    return {slot.pixels, slot.pixels + static_cast<size_t>(slot.width) * slot.height};
}

// The pixels are taken by value, so a case can pass its picture's own pixels here and still store
// that picture unkeyed for the file.
std::vector<uint32_t> Keyed(std::vector<uint32_t> pixels, uint32_t key)
{
    for (uint32_t& pixel : pixels)
        if (pixel == key)
            pixel = kTransparentColor;
    return pixels;
}

TEST(ImageCache, LoadsPicturesWithTheirKeys)
{
    // A white key: every white pixel, wherever it is, becomes the transparent colour.
    TestPicture white = NumberedPicture(3, 2);
    // In a 3-wide picture these are the two upper corners and the middle of the lower row. The
    // case's key, row 0 from the bottom and column 1, names index 1 * 3 + 1 = 4, so the two
    // corners become transparent by colour and not by position.
    white.pixels[0] = white.pixels[2] = white.pixels[4] = kWhite;
    // The key row counts from the bottom of the file: stored row 2 of a 3-row picture is its top.
    TestPicture bottomUp = SolidPicture(2, 3, 0x654321);
    // Index 0 is the top left pixel, which key row 2 and column 0 must find. Counted from the top,
    // row 2 would give 0x654321 and key out the other five pixels instead.
    bottomUp.pixels[0] = 0x123456;

    struct Case {
        const char* name;
        TestPicture picture;
        uint32_t keyRow;
        uint32_t keyColumn;
        std::vector<uint32_t> expected;
    };
    // Rows of a 24-bit bitmap are padded to a multiple of 4 bytes. Width 3 needs 9 bytes and gets
    // 3 more, width 5 needs 15 and gets 1, width 7 needs 21 and gets 3, and width 8 fills 24
    // exactly. A reader that forgot the padding would shift each row after the first.
    const std::vector<Case> cases = {
        {"white key", white, 0, 1, Keyed(white.pixels, kWhite)},
        {"key row counted bottom-up", bottomUp, 2, 0, Keyed(bottomUp.pixels, 0x123456)},
        {"width 3, padded rows", NumberedPicture(3, 4), kNoPictureKey, kNoPictureKey, NumberedPicture(3, 4).pixels},
        {"width 5, padded rows", NumberedPicture(5, 3), kNoPictureKey, kNoPictureKey, NumberedPicture(5, 3).pixels},
        {"width 7, padded rows", NumberedPicture(7, 2), kNoPictureKey, kNoPictureKey, NumberedPicture(7, 2).pixels},
        {"width 8, no padding", NumberedPicture(8, 2), kNoPictureKey, kNoPictureKey, NumberedPicture(8, 2).pixels},
    };
    // The index of a case is also its picture id, so the file, the catalog entry and the expected
    // pixels stay matched.
    PictureFiles files(static_cast<int>(cases.size()));
    for (size_t id = 0; id < cases.size(); ++id) {
        files.Write(static_cast<int>(id), cases[id].picture);
        files.Entry(static_cast<int>(id)).keyRow = cases[id].keyRow;
        files.Entry(static_cast<int>(id)).keyColumn = cases[id].keyColumn;
    }
    ImageCache cache;
    ASSERT_EQ(cache.SetCatalog(files.Catalog()), 0);
    for (size_t id = 0; id < cases.size(); ++id) {
        SCOPED_TRACE(cases[id].name);
        const PictureSlot* slot = cache.Get(static_cast<uint32_t>(id));
        ASSERT_NE(slot, nullptr);
        ASSERT_NE(slot->pixels, nullptr);
        EXPECT_EQ(slot->width, cases[id].picture.width);
        EXPECT_EQ(slot->height, cases[id].picture.height);
        EXPECT_EQ(SlotPixels(*slot), cases[id].expected);
    }
}

// Header fields patched after encoding a good 4 x 2 picture.
void PatchU16(std::string& bytes, size_t offset, uint16_t value)
{
    StoreLe<uint16_t>(std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), offset, value);
}
// Negative sizes are passed as two's complement: 0xFFFFFFFF is stored for -1 and 0xFFFFFFFE for
// -2.
void PatchU32(std::string& bytes, size_t offset, uint32_t value)
{
    StoreLe<uint32_t>(std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), offset, value);
}

TEST(ImageCache, RefusesFilesItCannotTrust)
{
    struct Case {
        const char* name;
        std::function<void(std::string&)> patch;
        uint32_t keyRow = kNoPictureKey;
    };
    // Each case spoils one thing in a picture that would otherwise load, so a refusal can be
    // traced to that one check. Several sit right at a limit: one byte short of a header, one byte
    // over the screen file size, width 65536 against a maximum of 65535, and key row 2 in a
    // picture whose rows are 0 and 1.
    const std::vector<Case> cases = {
        {"truncated", [](std::string& b) { b.pop_back(); }},
        {"header only", [](std::string& b) { b.resize(bmp::kHeaderSize - 1); }},
        {"width -1", [](std::string& b) { PatchU32(b, bmp::kWidthOffset, 0xFFFFFFFF); }},
        {"width 0", [](std::string& b) { PatchU32(b, bmp::kWidthOffset, 0); }},
        {"width 65536", [](std::string& b) { PatchU32(b, bmp::kWidthOffset, 65536); }},
        {"height -2 (top-down)", [](std::string& b) { PatchU32(b, bmp::kHeightOffset, 0xFFFFFFFE); }},
        {"no BM", [](std::string& b) { b[0] = 'X'; }},
        {"16 bits a pixel", [](std::string& b) { PatchU16(b, bmp::kBitCountOffset, 16); }},
        {"compressed", [](std::string& b) { PatchU32(b, bmp::kCompressionOffset, 3); }},
        {"key row outside", [](std::string&) {}, 2},
        {"larger than a screen", [](std::string& b) { b.resize(bmp::kScreenFileSize + 1); }},
    };
    PictureFiles files(static_cast<int>(cases.size()));
    for (size_t id = 0; id < cases.size(); ++id) {
        std::string bytes = EncodeBmp24(4, 2, NumberedPicture(4, 2).pixels);
        cases[id].patch(bytes);
        files.WriteBytes(static_cast<int>(id), bytes);
        files.Entry(static_cast<int>(id)).keyRow = cases[id].keyRow;
        // Column 0 exists in a 4-wide picture, so in the key case the row alone is out of range.
        files.Entry(static_cast<int>(id)).keyColumn = 0;
    }
    ImageCache cache;
    ASSERT_EQ(cache.SetCatalog(files.Catalog()), 0);
    for (size_t id = 0; id < cases.size(); ++id) {
        SCOPED_TRACE(cases[id].name);
        EXPECT_EQ(cache.Get(static_cast<uint32_t>(id)), nullptr);
        EXPECT_EQ(cache.Load(static_cast<uint32_t>(id)), -1);
    }
}

TEST(ImageCache, AcceptsTheLargestWidth)
{
    PictureFiles files(1);
    // One row keeps the file small while the width is at its limit. 65535 still fits an unsigned
    // 16-bit number, but a signed one would turn it into -1.
    files.Write(0, SolidPicture(bmp::kMaxWidth, 1, 0x336699));
    ImageCache cache;
    cache.SetCatalog(files.Catalog());
    const PictureSlot* slot = cache.Get(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->width, 65535);
    EXPECT_EQ(slot->pixels[65534], 0x336699u);
}

TEST(ImageCache, HeightZeroIsLoadedWithoutPixels)
{
    PictureFiles files(1);
    // Height 0 counts as a successful load, unlike width 0. Code that draws must therefore check
    // the slot's pixels as well as the slot itself.
    files.WriteBytes(0, EncodeBmp24(5, 0, {}));
    ImageCache cache;
    cache.SetCatalog(files.Catalog());
    EXPECT_EQ(cache.Load(0), 0);
    const PictureSlot* slot = cache.Get(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->height, 0);
    EXPECT_EQ(slot->pixels, nullptr);
}

TEST(ImageCache, RefusesIdsOutsideTheCatalogAndWithoutOne)
{
    PictureFiles files(2);
    files.Write(0, SolidPicture(2, 2, 0x010203));
    files.Write(1, SolidPicture(2, 2, 0x010203));
    files.Entry(1).path = "";  // no artwork yet

    ImageCache cache;
    EXPECT_EQ(cache.Get(0), nullptr) << "no catalog";
    EXPECT_EQ(cache.Load(0), -1);
    // A null catalog is refused with -1, and the cache still accepts a real one afterwards.
    EXPECT_EQ(cache.SetCatalog(nullptr), -1);
    ASSERT_EQ(cache.SetCatalog(files.Catalog()), 0);
    EXPECT_NE(cache.Get(0), nullptr);
    EXPECT_EQ(cache.Get(1), nullptr) << "empty path";
    EXPECT_EQ(cache.Get(2), nullptr) << "past the end row";
    EXPECT_EQ(cache.Get(ImageCache::kSlotCount), nullptr);
    EXPECT_EQ(cache.Load(ImageCache::kSlotCount), -1);
}

TEST(ImageCache, MissingFileIsTriedAgainAndLoadedPixelsStay)
{
    PictureFiles files(1);
    ImageCache cache;
    cache.SetCatalog(files.Catalog());
    // A failed load must not be remembered: the same id succeeds below once the file exists, with
    // no new SetCatalog call.
    EXPECT_EQ(cache.Get(0), nullptr);

    files.Write(0, SolidPicture(3, 3, 0x0000FF));
    const PictureSlot* slot = cache.Get(0);
    ASSERT_NE(slot, nullptr);
    const uint32_t* pixels = slot->pixels;
    EXPECT_EQ(pixels[8], 0x0000FFu);

    // A loaded picture is never read again: other threads may be drawing its pixels.
    files.Write(0, SolidPicture(4, 4, 0xFF0000));
    // Load reports success for a picture that is already held, although the file now has another
    // size and colour. The slot and pixel pointers handed out earlier stay valid and keep the 3 x
    // 3 content.
    EXPECT_EQ(cache.Load(0), 0);
    EXPECT_EQ(cache.Get(0), slot);
    EXPECT_EQ(slot->pixels, pixels);
    EXPECT_EQ(slot->width, 3);
    EXPECT_EQ(pixels[8], 0x0000FFu);
}

}  // namespace
