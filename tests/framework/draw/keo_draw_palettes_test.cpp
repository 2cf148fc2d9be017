/*
 * Checks how the drawer builds its trace, auxiliary and grid colours. Pictures 170 to 173 are
 * replaced by gradients whose entries name both the picture and the index, so one palette entry
 * read through Entry shows which picture was used and how the index was mapped. The last two tests
 * use a bare rig, since grid, source and vector colours are checked without pictures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/draw/image_cache.h"
#include "keo_draw_rig.h"
#include "picture_files.h"

namespace {

// Palette pictures whose entry i encodes i and the picture, so every lookup shows its index.
TestPicture Gradient(uint32_t tag)
{
    TestPicture picture{256, 1, {}};
    for (uint32_t i = 0; i < 256; ++i)
        picture.pixels.push_back(tag << 16 | i);
    return picture;
}

class KeoDrawPaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (uint32_t id = 170; id <= 173; ++id)
            files_.Write(static_cast<int>(id), Gradient(id - 169));
        rig_.drawer->Init(nullptr, &cache_, nullptr);
        cache_.SetCatalog(files_.Catalog());
    }

    uint32_t Entry(int channel, int index)
    {
        uint8_t* raster = nullptr;
        const uint32_t* palette = nullptr;
        rig_.drawer->GetChannelBuffers(&raster, &palette, channel);
        // The palette is fetched anew on each call, so a change made by the drawer since the last
        // lookup is seen.
        return palette[index];
    }

    PictureFiles files_{174};
    ImageCache cache_;
    KeoDrawRig rig_;
};

struct BrightnessCase {
    int level;
    int index;
    uint32_t gradientIndex;
};

TEST_F(KeoDrawPaletteTest, WaveBrightnessMapsIntoTheGradients)
{
    // Above level 40 an offset lifts the dark end and the scale shrinks to 256 less that offset,
    // so the top stays at 255. At level 50, index 200 gives 200 * 205 / 256 = 160, plus 51 = 211.
    // Below 40 the scale alone dims: at level 0, index 100 gives 100 * 51 / 256 = 19.
    const BrightnessCase cases[] = {
        {40, 0, 0},   {40, 200, 200}, {40, 255, 255},  // identity
        {50, 200, 211},                                // offset 51, scale 205/256
        {0, 255, 50}, {0, 100, 19},                    // scale 51/256, no offset
        {100, 0, 250}, {100, 255, 255},                // offset 250, scale 6/256
        {89, 255, 255},                                // k capped at 99
    };
    for (const BrightnessCase& c : cases) {
        rig_.drawer->SetWaveBrightness(c.level);
        EXPECT_EQ(Entry(0, c.index), 3u << 16 | c.gradientIndex) << "level " << c.level << " index " << c.index;
        EXPECT_EQ(Entry(1, c.index), 4u << 16 | c.gradientIndex) << "level " << c.level << " index " << c.index;
    }
}

TEST_F(KeoDrawPaletteTest, OutOfRangeBrightnessAndMissingPicturesChangeNothing)
{
    rig_.drawer->SetWaveBrightness(40);
    for (int level : {101, -1})
        rig_.drawer->SetWaveBrightness(level);
    for (int id : {171, 173})
        files_.WriteBytes(id, "not a picture");
    // A new cache has not decoded the good pictures yet, so it has to read the spoilt files.
    ImageCache fresh;
    rig_.drawer->Init(nullptr, &fresh, nullptr);
    fresh.SetCatalog(files_.Catalog());
    rig_.drawer->SetWaveBrightness(50);
    rig_.drawer->LoadTracePalettes(1);
    // Still the level 40 result from picture 172. That picture is intact, yet level 50 did not
    // give 211, because CH2's picture failed and neither palette is replaced unless both load.
    EXPECT_EQ(Entry(0, 200), 3u << 16 | 200);
}

TEST_F(KeoDrawPaletteTest, TracePalettesComeFromTheChosenSet)
{
    // Set 0 between the others, so that an ignored set would keep its colours and show.
    const std::vector<std::pair<int, uint32_t>> sets = {{0, 1}, {1, 2}, {0, 1}, {2, 2}, {0, 1}, {-1, 2}};
    for (const auto& [set, tag] : sets) {
        rig_.drawer->LoadTracePalettes(set);
        EXPECT_EQ(Entry(0, 7), tag << 16 | 7) << "set " << set;
        EXPECT_EQ(Entry(1, 7), tag << 16 | 7) << "set " << set;
    }
    rig_.drawer->LoadAuxPalette();
    EXPECT_EQ(rig_.drawer->AuxPalette()[9], 1u << 16 | 9);
}

TEST(KeoDrawGridColourTest, GreyFollowsTheLevel)
{
    KeoDrawRig rig;
    // Each colour part is twice the level, held between 0 and 255: 64 gives 0x80, 127 gives 0xFE,
    // and 128 would give 256 but stops at 0xFF.
    const std::vector<std::pair<int, uint32_t>> levels = {
        {0, 0}, {-3, 0}, {1, 0x020202}, {64, 0x808080}, {127, 0xFEFEFE}, {128, 0xFFFFFF}, {200, 0xFFFFFF}};
    for (const auto& [level, colour] : levels) {
        rig.drawer->SetGridBrightness(level);
        EXPECT_EQ(rig.drawer->GridColour(), colour) << "level " << level;
    }
}

TEST(KeoDrawColourTest, SourceAndVectorTables)
{
    KeoDrawRig rig;
    EXPECT_EQ(keo_draw::SourceColor(3), 0xAC04E4u);
    EXPECT_EQ(keo_draw::SourceColor(10), 0x000006u);
    // Indices past either end of the table fall back to one colour.
    EXPECT_EQ(keo_draw::SourceColor(11), 0xFFCC00u);
    EXPECT_EQ(keo_draw::SourceColor(-1), 0xFFCC00u);
    EXPECT_EQ(rig.drawer->VectorColour(3), 0xFF0000u);
    EXPECT_EQ(rig.drawer->VectorColour(4), 0x01F801u);
    KeoViewState view;
    view.mathIsFft = 1;
    rig.drawer->SetView(view);
    // The FFT flag changes the colour of index 3 and leaves index 4 as it was.
    EXPECT_EQ(rig.drawer->VectorColour(3), 0x0066CCu);
    EXPECT_EQ(rig.drawer->VectorColour(4), 0x01F801u);
}

}  // namespace
