/*
 * Draws small bitmap files onto a guarded layer and checks which pixels change, with what colours,
 * and what the calls return. One fixture writes pictures to files, puts their catalog into an
 * image cache and binds the cache to the drawing object, so pictures are drawn by id; the other
 * passes a path to a whole-screen file directly. Both clear the layer to a known background first,
 * because a changed pixel is one that differs from it. Pictures that can't be used must give -1
 * and leave the layer as it was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

#include "framework/draw/bmp_layout.h"
#include "framework/draw/image_cache.h"
#include "guarded_layers.h"
#include "picture_files.h"

namespace {

constexpr int kLayer = 1;
constexpr uint32_t kBackground = 0x00203040;

// The values index the picture files. Nothing is written for kMissing, so its entry has no picture
// behind it, and kFlat is a bitmap with no rows.
enum PictureId { kSolid = 0, kAllKey, kHalfKey, kMissing, kFlat };

class DrawPictures : public ::testing::Test {
protected:
    DrawPictures() : files_(5)
    {
        files_.Write(kSolid, SolidPicture(4, 3, 0xC08040));
        files_.Write(kAllKey, SolidPicture(5, 5, 0xFFFFFF));
        // The key is given as a position: the colour of the pixel there is the transparent one.
        // Here the whole picture has that colour, so nothing of it shows.
        files_.Entry(kAllKey).keyRow = 0;
        files_.Entry(kAllKey).keyColumn = 0;
        // Left column white (the key), the rest red.
        TestPicture half = SolidPicture(3, 2, 0xFF0000);
        // In a picture 3 pixels wide, indexes 0 and 3 begin the two rows. The key position set
        // below, row 1 and column 0, is one of these white pixels.
        half.pixels[0] = half.pixels[3] = 0xFFFFFF;
        files_.Write(kHalfKey, half);
        files_.Entry(kHalfKey).keyRow = 1;
        files_.Entry(kHalfKey).keyColumn = 0;
        files_.WriteBytes(kFlat, EncodeBmp24(6, 0, {}));
        cache_.SetCatalog(files_.Catalog());
        draw_.SetImageCache(&cache_);
        draw_.Clear(kLayer, kBackground);
    }

    // Members are destroyed in reverse order, so the drawing object goes before the cache it
    // points to, and the cache before the files.
    PictureFiles files_;
    ImageCache cache_;
    GuardedLayers draw_;
};

TEST_F(DrawPictures, ClipsToTheLayer)
{
    struct Case {
        int row;
        int col;
        PixelSet expected;
    };
    // The picture is 4 columns by 3 rows. At (-2, -3) only its last pixel lands on the layer, at
    // (0, 0); at row -3 or column -4 it has just left it.
    const Case cases[] = {
        {10, 20, Area(10, 13, 20, 24)},
        {-2, -3, Area(0, 1, 0, 1)},
        {-1, 100, Area(0, 2, 100, 104)},
        {200, -2, Area(200, 203, 0, 2)},
        {478, 797, Area(478, 480, 797, 800)},
        {479, 799, Area(479, 480, 799, 800)},
        {480, 10, {}},
        {10, 800, {}},
        {-3, 10, {}},
        {10, -4, {}},
        {INT_MIN, INT_MIN, {}},
        {INT_MAX, INT_MAX, {}},
        {INT_MAX - 1, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.row << ", " << c.col);
        draw_.Clear(kLayer, kBackground);
        // The result is the column after the picture even when nothing is visible. The sum is made
        // in 64 bits because INT_MAX + 4 would overflow an int; the cast then wraps it to
        // -2147483645.
        EXPECT_EQ(draw_.DrawPicture(c.row, c.col, kSolid, kLayer), static_cast<int>(int64_t{c.col} + 4));
        EXPECT_EQ(draw_.Changed(kLayer, kBackground), c.expected);
        EXPECT_TRUE(draw_.GuardsIntact(kLayer));
    }
}

TEST_F(DrawPictures, KeyPixelsAreTransparent)
{
    // Transparent pixels still count towards the width: 0 + 5 and 100 + 5.
    EXPECT_EQ(draw_.DrawPicture(0, 0, kAllKey, kLayer), 5);
    EXPECT_EQ(draw_.DrawPictureBlend(100, 100, kAllKey, kLayer), 105);
    EXPECT_TRUE(draw_.Changed(kLayer, kBackground).empty());

    EXPECT_EQ(draw_.DrawPicture(50, 60, kHalfKey, kLayer), 63);
    EXPECT_EQ(draw_.Changed(kLayer, kBackground), Area(50, 52, 61, 63));
    EXPECT_EQ(draw_.At(kLayer, 50, 61), 0xFF0000u);
}

TEST_F(DrawPictures, BlendMixesPictureAndLayer)
{
    draw_.Clear(kLayer, 0x00FF8000);
    draw_.DrawPictureBlend(0, 0, kSolid, kLayer);
    // Picture 0xC08040 over 0xFF8000: (p * 210 >> 8) + (o * 23 >> 7) per channel.
    const uint32_t red = (0xC0 * 210 >> 8) + (0xFF * 23 >> 7);
    const uint32_t green = (0x80 * 210 >> 8) + (0x80 * 23 >> 7);
    const uint32_t blue = (0x40 * 210 >> 8) + (0x00 * 23 >> 7);
    EXPECT_EQ(draw_.At(kLayer, 2, 3), red << 16 | green << 8 | blue);
}

TEST_F(DrawPictures, UnavailablePicturesDrawNothing)
{
    // No picture has this size, so the 4 and 3 checked below must come from the successful call.
    int width = -7;
    int height = -7;
    EXPECT_EQ(draw_.DrawPicture(0, 0, kMissing, kLayer), -1);
    EXPECT_EQ(draw_.DrawPicture(0, 0, kFlat, kLayer), -1);
    // Id 400 lies far beyond the five entries of the catalog.
    EXPECT_EQ(draw_.DrawPictureBlend(0, 0, 400, kLayer), -1);
    EXPECT_EQ(draw_.GetPictureSize(kMissing, &width, &height), -1);
    EXPECT_EQ(draw_.GetPictureSize(kSolid, nullptr, &height), -1);
    EXPECT_EQ(draw_.GetPictureSize(kSolid, &width, &height), 0);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);

    GuardedLayers unbound;
    EXPECT_EQ(unbound.DrawPicture(0, 0, kSolid, kLayer), -1);
    EXPECT_EQ(unbound.GetPictureSize(kSolid, &width, &height), -1);
    EXPECT_TRUE(draw_.Changed(kLayer, kBackground).empty());
}

class DrawBmpFile : public ::testing::Test {
protected:
    // A whole-screen picture whose pixel (r, c) is distinct: the placement shows in every pixel.
    DrawBmpFile() : files_(2)
    {
        screen_ = NumberedPicture(bmp::kScreenWidth, bmp::kScreenHeight);
        files_.Write(0, screen_);
        // One row shorter than the screen, for the test that expects a refusal.
        files_.Write(1, NumberedPicture(bmp::kScreenWidth, bmp::kScreenHeight - 1));
        draw_.Clear(kLayer, kBackground);
    }
    uint32_t Screen(int row, int col) const
    {
        return screen_.pixels[static_cast<size_t>(row * bmp::kScreenWidth + col)];
    }

    PictureFiles files_;
    TestPicture screen_;
    GuardedLayers draw_;
};

TEST_F(DrawBmpFile, CopiesTheWholeScreen)
{
    ASSERT_EQ(draw_.DrawBmpFile(0, 0, files_.Path(0).c_str(), kLayer), 0);
    // The samples include the corners, so flipped or shifted rows and columns would show.
    for (int row : {0, 1, 240, 479})
        for (int col : {0, 3, 799})
            EXPECT_EQ(draw_.At(kLayer, row, col), Screen(row, col)) << row << ", " << col;
    EXPECT_TRUE(draw_.GuardsIntact(kLayer));
}

TEST_F(DrawBmpFile, ClipsWhenPlacedOffTheOrigin)
{
    struct Case {
        int row;
        int col;
    };
    // At (-30, -700) layer pixel (0, 0) shows picture pixel (30, 700), while layer column 321
    // would need picture column 1021 and keeps the background. The last case moves the picture
    // wholly off the layer, yet the call still returns 0.
    for (const Case& c : {Case{100, 250}, Case{-30, -700}, Case{479, 799}, Case{INT_MAX, INT_MIN}}) {
        SCOPED_TRACE(testing::Message() << "at " << c.row << ", " << c.col);
        draw_.Clear(kLayer, kBackground);
        ASSERT_EQ(draw_.DrawBmpFile(c.row, c.col, files_.Path(0).c_str(), kLayer), 0);
        EXPECT_TRUE(draw_.GuardsIntact(kLayer));
        for (int row : {0, 123, 479}) {
            for (int col : {0, 321, 799}) {
                // Widened before subtracting, since 0 - INT_MIN does not fit an int.
                const int64_t r = int64_t{row} - c.row;
                const int64_t k = int64_t{col} - c.col;
                const bool inside = r >= 0 && r < bmp::kScreenHeight && k >= 0 && k < bmp::kScreenWidth;
                EXPECT_EQ(draw_.At(kLayer, row, col),
                          inside ? Screen(static_cast<int>(r), static_cast<int>(k)) : kBackground)
                    << row << ", " << col;
            }
        }
    }
}

TEST_F(DrawBmpFile, RefusesOtherFiles)
{
    EXPECT_EQ(draw_.DrawBmpFile(0, 0, files_.Path(1).c_str(), kLayer), -1) << "one row short";
    EXPECT_EQ(draw_.DrawBmpFile(0, 0, (files_.Path(0) + ".missing").c_str(), kLayer), -1);
    EXPECT_EQ(draw_.DrawBmpFile(0, 0, nullptr, kLayer), -1);
    EXPECT_TRUE(draw_.Changed(kLayer, kBackground).empty());
}

}  // namespace
