// The pictures the build generated into its Data/PicResource/, read back with stb_image and
// through ImageCache, checked against the catalog they were drawn from.

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/util/le_bytes.h"
#include "framework/draw/bmp_layout.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/number_pad_layout.h"
#include "framework/draw/screen_picture_catalog.h"
#include "math/overlay/math_picture_catalog.h"
#include "measure/cursor/cursor_pic_catalog.h"
#include "measure/draw/measure_pic_catalog.h"
#include "support/build_picture_catalog.h"
#include "support/temp_dir.h"

// Handed to posix_spawn so that the generator inherits this process's environment.
extern char** environ;

namespace {

// The paths in the catalogs are relative to this directory.
const std::filesystem::path kBuildRoot = SCOPE_BINARY_DIR;

struct StbImage {
    int width = 0;
    int height = 0;
    // The pixels come from stb's allocator, so they must go back through stbi_image_free. Null
    // means that the file could not be read.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> data{nullptr, stbi_image_free};

    // Rows run from the top, with three bytes per pixel and no padding: in a picture 10 wide, row
    // 2, column 3 starts at byte (20 + 3) * 3 = 69. Nothing checks the bounds or a null `data`.
    uint32_t Pixel(int row, int col) const
    {
        const stbi_uc* p = data.get() + (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col)) * 3;
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[2]};
    }
};

StbImage ReadWithStb(const std::filesystem::path& file)
{
    StbImage image;
    int channels = 0;
    // The final 3 makes stb convert to RGB whatever the file holds; `channels` receives the file's
    // own count and is not used further.
    image.data.reset(stbi_load(file.c_str(), &image.width, &image.height, &channels, 3));
    return image;
}

// A file that cannot be opened yields an empty string.
std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Leaves out the end marker and entries with an empty path. The pointers refer to the static
// catalog and stay valid.
std::vector<const PictureCatalogEntry*> DrawnPictures()
{
    std::vector<const PictureCatalogEntry*> drawn;
    for (const PictureCatalogEntry& entry : kScreenPictureCatalog)
        if (entry.id != kPictureCatalogEnd && entry.path[0] != '\0')
            drawn.push_back(&entry);
    return drawn;
}

// Each id must equal its index, which is what lets PaletteRow and the number pad test pick an
// entry by id directly. The end marker sits right after the last picture.
TEST(GeneratedPictures, CatalogCoversEveryIdOnce)
{
    for (size_t id = 0; id < kScreenPictureCount; ++id)
        EXPECT_EQ(kScreenPictureCatalog[id].id, id);
    EXPECT_EQ(kScreenPictureCatalog[kScreenPictureCount].id, kPictureCatalogEnd);
    // Pictures whose artwork comes with the screens that draw them.
    for (uint16_t id : {1, 3, 7, 9, 11, 13, 17, 177, 263, 265, 325, 338})
        EXPECT_STREQ(kScreenPictureCatalog[id].path, "") << id;
}

TEST(GeneratedPictures, CatalogAndFilesAgreeBothWays)
{
    // Both sets hold paths that start with kBuildRoot, so plain path equality is enough to compare
    // them. A failed insert reveals a path that is named twice.
    std::set<std::filesystem::path> catalogued;
    for (const PictureCatalogEntry* entry : DrawnPictures())
        EXPECT_TRUE(catalogued.insert(kBuildRoot / entry->path).second) << entry->path << " twice";
    // The Measure overlay's catalog names one icon file twice (RMS and ACRMS share it).
    for (const PictureCatalogEntry& entry : MeasurePicCatalog)
        if (entry.id != kPictureCatalogEnd)
            catalogued.insert(kBuildRoot / entry.path);
    // These two catalogs may repeat neither a path of their own nor one that is already in the
    // set.
    for (const auto catalog : {std::span<const PictureCatalogEntry>(kMathPictures),
                               std::span<const PictureCatalogEntry>(CursorPicCatalog)}) {
        for (const PictureCatalogEntry& entry : catalog) {
            if (entry.id != kPictureCatalogEnd) {
                EXPECT_TRUE(catalogued.insert(kBuildRoot / entry.path).second) << entry.path << " twice";
            }
        }
    }
    std::set<std::filesystem::path> generated;
    for (const auto& item : std::filesystem::recursive_directory_iterator(kBuildRoot / "Data/PicResource"))
        if (item.is_regular_file())
            generated.insert(item.path());
    // Fails for a catalogued picture that was not generated as well as for a generated file that
    // no catalog names.
    EXPECT_EQ(generated, catalogued);

    ImageCache cache;
    BuildPictureCatalog catalog;
    cache.SetCatalog(catalog.Rows());
    // An entry without a path has to come back from the cache as null, not as an empty picture.
    for (const PictureCatalogEntry& entry : kScreenPictureCatalog) {
        if (entry.id != kPictureCatalogEnd && entry.path[0] == '\0') {
            EXPECT_EQ(cache.Get(entry.id), nullptr) << entry.id;
        }
    }
}

// Each picture is decoded twice, by stb and by the cache. Stb's pixels serve as the reference, and
// the one permitted difference is that the key colour turns into kTransparentColor.
TEST(GeneratedPictures, ReadBackWithTheirSizeAndPixels)
{
    ImageCache cache;
    BuildPictureCatalog catalog;
    cache.SetCatalog(catalog.Rows());
    for (const PictureCatalogEntry* entry : DrawnPictures()) {
        SCOPED_TRACE(entry->path);
        const std::filesystem::path file = kBuildRoot / entry->path;
        const std::string bytes = ReadBytes(file);
        const std::span header(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Stops here on a short or missing file, before the header fields below are read.
        ASSERT_GE(bytes.size(), bmp::kHeaderSize);
        EXPECT_EQ(LoadLe<uint32_t>(header, bmp::kDataOffsetOffset), bmp::kHeaderSize);
        EXPECT_EQ(LoadLe<uint32_t>(header, bmp::kInfoSizeOffset), bmp::kInfoHeaderSize);
        // Header plus padded rows must account for the whole file, with no bytes left over.
        EXPECT_EQ(bytes.size(), bmp::kHeaderSize + bmp::RowStride(entry->width) * entry->height);

        const StbImage image = ReadWithStb(file);
        ASSERT_NE(image.data, nullptr) << stbi_failure_reason();
        ASSERT_EQ(image.width, entry->width);
        ASSERT_EQ(image.height, entry->height);

        const PictureSlot* slot = cache.Get(entry->id);
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(slot->width, entry->width);
        ASSERT_EQ(slot->height, entry->height);
        const bool keyed = HasPictureKey(*entry);
        // The key's row counts from the bottom, as BMP rows are usually stored, while stb counts
        // from the top. In a picture 40 rows high, key row 0 is stb row 39.
        const uint32_t key = keyed ? image.Pixel(image.height - 1 - static_cast<int>(entry->keyRow),
                                                 static_cast<int>(entry->keyColumn))
                                   : 0;
        // Counting keeps a broken picture to one failure message instead of one per pixel.
        int mismatches = 0;
        int transparent = 0;
        for (int row = 0; row < image.height; ++row) {
            for (int col = 0; col < image.width; ++col) {
                const uint32_t stb = image.Pixel(row, col);
                // Any pixel of the key colour becomes transparent, wherever it lies in the
                // picture.
                const uint32_t expected = keyed && stb == key ? kTransparentColor : stb;
                const uint32_t cached = slot->pixels[row * slot->width + col];
                mismatches += cached != expected ? 1 : 0;
                transparent += cached == kTransparentColor ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
        // A keyed picture shows something and lets something through; no other has holes.
        if (keyed) {
            EXPECT_GT(transparent, 0);
            EXPECT_LT(transparent, image.width * image.height);
        } else {
            // This also rules out artwork that happens to use kTransparentColor as an ordinary
            // colour.
            EXPECT_EQ(transparent, 0);
        }
    }
}

// Reads the top row of a palette picture. An unreadable file gives an empty row, so callers assert
// the size before they index it.
std::vector<uint32_t> PaletteRow(uint16_t id)
{
    const StbImage image = ReadWithStb(kBuildRoot / kScreenPictureCatalog[id].path);
    std::vector<uint32_t> row;
    for (int col = 0; image.data && col < image.width; ++col)
        row.push_back(image.Pixel(0, col));
    return row;
}

// Shift 16 selects red, 8 green and 0 blue.
int Channel(uint32_t colour, int shift)
{
    return static_cast<int>((colour >> shift) & 0xFF);
}

// The weights add up to 1000, so white gives 255000. Staying in integers keeps comparisons between
// neighbours exact.
int Brightness(uint32_t colour)
{
    return 299 * Channel(colour, 16) + 587 * Channel(colour, 8) + 114 * Channel(colour, 0);
}

TEST(GeneratedPictures, ChannelGradientsRiseToTheChannelColours)
{
    struct Case {
        uint16_t id;
        uint32_t end;
    };
    for (const Case& c : {Case{172, 0xFFCC00}, Case{173, 0x00CCCC}}) {
        SCOPED_TRACE(c.id);
        const std::vector<uint32_t> palette = PaletteRow(c.id);
        ASSERT_EQ(palette.size(), 256u);
        EXPECT_EQ(palette.front(), 0x000000u);
        EXPECT_EQ(palette.back(), c.end);
        for (size_t i = 1; i < palette.size(); ++i) {
            // 0xCC has fewer steps than the palette has entries, so neighbours may be equal.
            EXPECT_GE(Brightness(palette[i]), Brightness(palette[i - 1])) << i;
            // Same hue: every channel is the end colour's channel scaled by one factor.
            for (int shift : {16, 8, 0}) {
                const double scaled = Channel(c.end, shift) * static_cast<double>(i) / 255.0;
                // Rounding to the nearest integer can be off by 0.5, and the rest is slack for
                // floating point. Entry 128 of a channel ending at 0xCC, or 204, scales to 102.4
                // and is stored as 102.
                EXPECT_NEAR(Channel(palette[i], shift), scaled, 0.51) << i;
            }
        }
    }
}

TEST(GeneratedPictures, GradingPalettesRunDarkToBrightThroughSeveralHues)
{
    const std::vector<uint32_t> grading = PaletteRow(170);
    const std::vector<uint32_t> inverted = PaletteRow(171);
    ASSERT_EQ(grading.size(), 256u);
    ASSERT_EQ(inverted.size(), 256u);
    EXPECT_EQ(grading.front(), 0x000000u);
    // The second palette is the first read backwards, so the brightness and hue checks below need
    // to look at just one of them.
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(inverted[i], grading[255 - i]) << i;
    for (size_t i = 1; i < 256; ++i)
        EXPECT_GE(Brightness(grading[i]), Brightness(grading[i - 1])) << i;
    // Brightness is scaled by 1000, so the last entry must be brighter than 240 out of 255.
    EXPECT_GT(Brightness(grading.back()), 240 * 1000);
    // The dominant channel moves from blue through red to a red-and-green yellow.
    EXPECT_GT(Channel(grading[45], 0), Channel(grading[45], 16));
    EXPECT_GT(Channel(grading[140], 16), Channel(grading[140], 0));
    EXPECT_GT(Channel(grading[140], 16), Channel(grading[140], 8));
    EXPECT_GT(Channel(grading[230], 8), Channel(grading[230], 0) + 100);
}

TEST(GeneratedPictures, NumberPadButtonsSitWhereClicksFindThem)
{
    const StbImage pad = ReadWithStb(kBuildRoot / kScreenPictureCatalog[169].path);
    ASSERT_NE(pad.data, nullptr);
    // Between the columns of buttons the panel shows.
    const uint32_t panel = pad.Pixel(100, 166);
    // At the middle of each side, the outermost pixel of the button must differ from the panel and
    // the pixel just beyond must match it. A button at x 10 with width 40 therefore covers columns
    // 10 to 49. The midpoints say nothing about the corners.
    for (const NumberPadButton& b : kNumberPadButtons) {
        SCOPED_TRACE(b.label);
        const int midRow = b.y + b.height / 2;
        const int midCol = b.x + b.width / 2;
        EXPECT_NE(pad.Pixel(midRow, b.x), panel);
        EXPECT_NE(pad.Pixel(midRow, b.x + b.width - 1), panel);
        EXPECT_NE(pad.Pixel(b.y, midCol), panel);
        EXPECT_NE(pad.Pixel(b.y + b.height - 1, midCol), panel);
        EXPECT_EQ(pad.Pixel(midRow, b.x - 1), panel);
        EXPECT_EQ(pad.Pixel(midRow, b.x + b.width), panel);
        EXPECT_EQ(pad.Pixel(b.y - 1, midCol), panel);
        // A button that reaches the bottom edge has no row beneath it, and Pixel would read past
        // the image.
        if (b.y + b.height < pad.height) {
            EXPECT_EQ(pad.Pixel(b.y + b.height, midCol), panel);
        }
    }
}

TEST(GeneratedPictures, ShutdownScreenIsAWholeScreenBmp)
{
    const std::filesystem::path logo = kBuildRoot / "Logo/Logo.bmp";
    EXPECT_EQ(std::filesystem::file_size(logo), bmp::kScreenFileSize);
    const StbImage image = ReadWithStb(logo);
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.width, bmp::kScreenWidth);
    EXPECT_EQ(image.height, bmp::kScreenHeight);
}

// Runs a program to its end and returns its exit code, or -1 when it cannot be started, cannot be
// waited for or ends through a signal. The first argument is used as a path, since posix_spawn
// does not search PATH.
int RunProgram(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    // The interface asks for char* although the strings are not meant to be changed. The pointers
    // stay valid because `arguments` outlives the call.
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The generator must be deterministic: a second run into an empty directory has to match the
// build's files byte for byte.
TEST(GeneratedPictures, SecondRunWritesTheSameBytes)
{
    TempDir again;
    const std::filesystem::path logo = again.Path() / "Logo.bmp";
    ASSERT_EQ(RunProgram({SCOPE_PICTURE_GENERATOR, again.Path().string(), logo.string(), SCOPE_FONT_DIR}), 0);
    // Comparing inside EXPECT_TRUE keeps the raw bytes of both files out of a failure message.
    for (const PictureCatalogEntry* entry : DrawnPictures())
        EXPECT_TRUE(ReadBytes(again.Path() / entry->path) == ReadBytes(kBuildRoot / entry->path)) << entry->path;
    EXPECT_TRUE(ReadBytes(logo) == ReadBytes(kBuildRoot / "Logo/Logo.bmp"));
}

}  // namespace
