/*
 * Checks the drawer's buffers and small records without running a pass. The layer tests compare
 * the pointers that GetBuffer returns, whose meaning depends on the record target set beforehand,
 * so the order of SetRecordTarget and GetBuffer matters throughout. The other tests cover the
 * start state, the channel raster and palettes, the popup and keyboard records, and the clearing
 * of the shared raster.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "keo_draw_rig.h"

namespace {

// What a layer number resolves to, told apart by a marker pixel written into each buffer.
enum class Buffer { Back, Front, Base, Menu, Recording };

struct LayerCase {
    int16_t recordTarget;
    int16_t layer;
    Buffer expected;
};

class KeoDrawLayerTest : public ::testing::TestWithParam<LayerCase> {};

TEST_P(KeoDrawLayerTest, ResolvesToItsBuffer)
{
    KeoDrawRig rig;
    keo_draw& drawer = *rig.drawer;
    // Both frame indices start at 0, so layers 1 and 5 name the same frame until a flip.
    std::array<uint32_t*, 5> buffers{};
    // The frames and the base layer are looked up with target 0, because target 1 would give the
    // recording buffer for layers 1 and 2.
    drawer.SetRecordTarget(0);
    buffers[static_cast<size_t>(Buffer::Back)] = drawer.GetBuffer(1);
    buffers[static_cast<size_t>(Buffer::Front)] = drawer.GetBuffer(5);
    buffers[static_cast<size_t>(Buffer::Base)] = drawer.GetBuffer(2);
    buffers[static_cast<size_t>(Buffer::Menu)] = drawer.GetBuffer(4);
    drawer.SetRecordTarget(1);
    buffers[static_cast<size_t>(Buffer::Recording)] = drawer.GetBuffer(2);

    const LayerCase& c = GetParam();
    drawer.SetRecordTarget(c.recordTarget);
    EXPECT_EQ(drawer.GetBuffer(c.layer), buffers[static_cast<size_t>(c.expected)]);
}

// With target 0 the numbers 0, -1, 3 and 6 fall back to the back frame. Target 1 sends layers 1,
// 2, 3 and 6 to the recording buffer while 4 and 5 keep their own, and target 7 does the same as 1
// for layer 1.
INSTANTIATE_TEST_SUITE_P(
    Layers, KeoDrawLayerTest,
    ::testing::Values(LayerCase{0, 1, Buffer::Back}, LayerCase{0, 2, Buffer::Base}, LayerCase{0, 3, Buffer::Back},
                      LayerCase{0, 4, Buffer::Menu}, LayerCase{0, 5, Buffer::Front}, LayerCase{0, 6, Buffer::Back},
                      LayerCase{0, 0, Buffer::Back}, LayerCase{0, -1, Buffer::Back},
                      LayerCase{1, 1, Buffer::Recording}, LayerCase{1, 2, Buffer::Recording},
                      LayerCase{1, 3, Buffer::Recording}, LayerCase{1, 4, Buffer::Menu},
                      LayerCase{1, 5, Buffer::Front}, LayerCase{1, 6, Buffer::Recording},
                      LayerCase{7, 1, Buffer::Recording}));

TEST(KeoDrawTest, BuffersAreDistinctAndCleared)
{
    KeoDrawRig rig;
    keo_draw& drawer = *rig.drawer;
    // Layer 5 is left out, as it names the same frame as layer 1 before a flip and would fail the
    // comparison of pairs.
    std::vector<uint32_t*> seen{drawer.GetBuffer(1), drawer.GetBuffer(2), drawer.GetBuffer(4)};
    drawer.SetRecordTarget(1);
    seen.push_back(drawer.GetBuffer(1));
    for (size_t a = 0; a < seen.size(); ++a)
        for (size_t b = a + 1; b < seen.size(); ++b)
            EXPECT_NE(seen[a], seen[b]);
    // Back to target 0, so that layers 1 and 2 mean the frame and the base layer again for the
    // pixel checks.
    drawer.SetRecordTarget(0);
    for (int layer : {1, 2, 4})
        EXPECT_EQ(rig.At(layer, 479, 799), 0u);
    EXPECT_EQ(drawer.GridColour(), 0x00CCCCu);
    EXPECT_EQ(drawer.BackIndex(), 0);
    EXPECT_EQ(drawer.FrontIndex(), 0);
    // The frame after the back one, which no layer names before the first flip.
    EXPECT_NE(drawer.GetFrontFrame(), drawer.GetBuffer(1));
    // That frame is none of the buffers collected above, the recording buffer included.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), drawer.GetFrontFrame()), 0);
}

TEST(KeoDrawTest, ChannelBuffersOnlyForTwoChannels)
{
    KeoDrawRig rig;
    uint8_t* raster = nullptr;
    const uint32_t* palettes[2] = {nullptr, nullptr};
    for (int channel : {0, 1}) {
        EXPECT_EQ(rig.drawer->GetChannelBuffers(&raster, &palettes[channel], channel), 0);
        EXPECT_EQ(raster, DisplayRaster.data());
    }
    // Both channels share one raster and differ in their palettes.
    EXPECT_NE(palettes[0], palettes[1]);
    for (int channel : {-1, 2}) {
        // Starting from null shows that a refused channel leaves both output pointers as they
        // were.
        uint8_t* untouched = nullptr;
        const uint32_t* untouchedPalette = nullptr;
        EXPECT_EQ(rig.drawer->GetChannelBuffers(&untouched, &untouchedPalette, channel), -1);
        EXPECT_EQ(untouched, nullptr);
        EXPECT_EQ(untouchedPalette, nullptr);
    }
}

TEST(KeoDrawTest, WidgetRecordsClearTheirShownBytes)
{
    KeoDrawRig rig;
    keo_draw& drawer = *rig.drawer;
    // The four bytes read back as one word with the first byte lowest, giving 0x04030201. Clearing
    // the flag zeroes that first byte alone, so the word becomes 0x04030200.
    drawer.PopupState() = {1, 2, 3, 4};
    EXPECT_EQ(drawer.GetPopupFlags(), 0x04030201u);
    drawer.ClearPopupFlag();
    EXPECT_EQ(drawer.GetPopupFlags(), 0x04030200u);

    // Filling with 9 makes the one cleared byte, at offset 8, stand out from its neighbours.
    drawer.KeyboardRecord().fill(9);
    drawer.ClearKeyboardFlag();
    std::array<uint8_t, keo_draw::kKeyboardBytes> keyboard{};
    // Copies the record into the caller's array and returns 0; a null array is refused with -1.
    EXPECT_EQ(drawer.GetKeyboardState(keyboard.data()), 0);
    EXPECT_EQ(keyboard[8], 0);
    EXPECT_EQ(keyboard[7], 9);
    EXPECT_EQ(keyboard[249], 9);
    EXPECT_EQ(drawer.GetKeyboardState(nullptr), -1);
    EXPECT_EQ(drawer.GetMenuViewState(nullptr), -1);

    // The record is still full of 9s here, so finding nothing but zeros afterwards shows that Init
    // clears it.
    drawer.Init(nullptr, nullptr, nullptr);
    EXPECT_EQ(drawer.GetKeyboardState(keyboard.data()), 0);
    EXPECT_EQ(std::count(keyboard.begin(), keyboard.end(), 0), static_cast<long>(keyboard.size()));
}

TEST(KeoDrawTest, ClearWaveBufferEmptiesTheRaster)
{
    KeoDrawRig rig;
    // A nonzero fill makes the clearing visible, and the raster is left empty for later tests.
    DisplayRaster.fill(7);
    rig.drawer->ResetWaveBuffer();
    EXPECT_EQ(std::count(DisplayRaster.begin(), DisplayRaster.end(), 0), static_cast<long>(DisplayRaster.size()));
}

}  // namespace
