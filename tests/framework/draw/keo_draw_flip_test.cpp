/*
 * A keo_draw drawer is run against a fake framebuffer that records pans, vertical syncs and the
 * bytes of its two pages. The tests paint the composing layer, call Flip, FlushRect or
 * DrawProgressBar, and then compare the device pixels and the page indices. OpenFrameBuffer has to
 * succeed before anything reaches the device, and its result depends on the panel geometry.
 * Positions are given as row before column, and device pixels take the page number first.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_framebuffer.h"
#include "framework/draw/image_cache.h"
#include "keo_draw_rig.h"
#include "picture_files.h"

namespace {

void Paint(keo_draw& drawer, uint32_t colour)
{
    // The layer has to be fetched anew for each paint, because a flip turns the buffer composed so
    // far into the front frame and a different one is composed next.
    uint32_t* frame = drawer.GetBuffer(1);
    std::fill(frame, frame + keo_draw::kPixels, colour);
}

TEST(KeoDrawFlipTest, NothingHappensBeforeTheFramebufferIsOpen)
{
    KeoDrawRig rig;
    rig.drawer->Flip();
    rig.drawer->FlushRect(0, 0, 800, 480);
    EXPECT_EQ(rig.drawer->BackIndex(), 0);
    EXPECT_EQ(rig.drawer->FrontIndex(), 0);
}

TEST(KeoDrawFlipTest, FlipsAlternatePagesAndShowWhatWasComposed)
{
    KeoDrawRig rig;
    FakeFramebuffer device;
    keo_draw& drawer = *rig.drawer;
    ASSERT_EQ(drawer.OpenFrameBuffer(&device), 0);
    EXPECT_EQ(device.Pixel(1, 479, 799), 0u);
    // On pass 1 the picture lands on page 0, the pan goes to row 0, and the indices become back 1
    // and front 0. On pass 2 it lands on page 1 with a pan to row 480, and the indices become back
    // 0 and front 1. The colour n differs in each pass, so a stale page would show.
    for (uint32_t n = 1; n <= 5; ++n) {
        // This pointer must be taken before the flip, since afterwards the same buffer is found as
        // the front frame and as layer 5.
        uint32_t* composed = drawer.GetBuffer(1);
        Paint(drawer, n);
        drawer.Flip();
        EXPECT_EQ(drawer.BackIndex(), static_cast<int>(n % 2));
        EXPECT_EQ(drawer.FrontIndex(), static_cast<int>((n - 1) % 2));
        EXPECT_EQ(drawer.GetFrontFrame(), composed);
        EXPECT_EQ(drawer.GetBuffer(5), composed);
        EXPECT_EQ(device.pans.back(), 480 * ((n - 1) % 2));
        EXPECT_EQ(device.Pixel(static_cast<int>((n - 1) % 2), 479, 799), n);
    }
    // Five flips wait for five vertical syncs, one for each.
    EXPECT_EQ(device.vsyncs, 5);
}

TEST(KeoDrawFlipTest, AFailingPanIsReportedAndTheIndicesStillAdvance)
{
    KeoDrawRig rig;
    FakeFramebuffer device;
    // The failure concerns panning alone, so opening the device still returns 0.
    device.panFails = true;
    ASSERT_EQ(rig.drawer->OpenFrameBuffer(&device), 0);
    testing::internal::CaptureStderr();
    rig.drawer->Flip();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("ioctl() / FBIOPAN_DISPLAY"), std::string::npos);
    EXPECT_EQ(rig.drawer->BackIndex(), 1);
    EXPECT_EQ(rig.drawer->FrontIndex(), 0);
}

struct GeometryCase {
    const char* name;
    uint32_t xres;
    uint32_t bitsPerPixel;
    uint32_t lineLength;
    // The largest virtual height the fake device grants. Two pages of 480 rows need 960.
    uint32_t maxYresVirtual;
    // The expected result of OpenFrameBuffer: 0 when the panel can be used, -1 when it is refused.
    int opened;
    size_t pans;  // after one flip
};

class KeoDrawGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(KeoDrawGeometryTest, FlipsOnlyOntoPagesThatExist)
{
    const GeometryCase& c = GetParam();
    KeoDrawRig rig;
    FakeFramebuffer device;
    device.variable.xres = c.xres;
    device.variable.bitsPerPixel = c.bitsPerPixel;
    device.fixed.lineLength = c.lineLength;
    // There is memory for two pages in each case, so with a limit of 480 it is the virtual height
    // that rules out the second page.
    device.fixed.smemLen = 2 * 480 * c.lineLength;
    device.maxYresVirtual = c.maxYresVirtual;
    testing::internal::CaptureStderr();
    EXPECT_EQ(rig.drawer->OpenFrameBuffer(&device), c.opened);
    // The capture has to be ended even though its text is not checked, because a second capture
    // cannot start while one is running.
    testing::internal::GetCapturedStderr();
    Paint(*rig.drawer, 0x123456);
    rig.drawer->Flip();
    EXPECT_EQ(device.pans.size(), c.pans);
    if (c.opened == 0) {
        // With the second page refused, the picture still reaches page 0; it is copied there
        // without a pan.
        EXPECT_EQ(device.Pixel(0, 479, 799), 0x123456u);
        // The bytes between the end of a row and the next row's start are not ours.
        if (c.lineLength > 3200) {
            // A row holds 800 * 4 = 3200 bytes. With a line length of 3328 the next 128 bytes are
            // padding, and a copy that ignored the line length would write into them.
            EXPECT_EQ(device.memory[3200], 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, KeoDrawGeometryTest,
    ::testing::Values(GeometryCase{"TwoPages", 800, 32, 3200, 960, 0, 1},
                      GeometryCase{"DoubledHeightRefused", 800, 32, 3200, 480, 0, 0},
                      GeometryCase{"WiderPanel", 1024, 32, 4096, 960, -1, 0},
                      GeometryCase{"SixteenBits", 800, 16, 1600, 960, -1, 0},
                      GeometryCase{"PaddedRows", 800, 32, 3328, 960, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeoDrawFlipTest, FlushRectCopiesOneRectangleWithoutSwapping)
{
    KeoDrawRig rig;
    FakeFramebuffer device;
    keo_draw& drawer = *rig.drawer;
    ASSERT_EQ(drawer.OpenFrameBuffer(&device), 0);
    drawer.Flip();  // back 1, front 0
    Paint(drawer, 0x00AA00);
    // The arguments are row, column, width and height, so this covers rows 10 and 11 and columns
    // 20 to 22. The checks below look at both corners and at the first pixel beyond each edge.
    drawer.FlushRect(10, 20, 3, 2);
    EXPECT_EQ(drawer.BackIndex(), 1);
    EXPECT_EQ(device.Pixel(1, 10, 20), 0x00AA00u);
    EXPECT_EQ(device.Pixel(1, 11, 22), 0x00AA00u);
    EXPECT_EQ(device.Pixel(1, 12, 20), 0u);
    EXPECT_EQ(device.Pixel(1, 10, 23), 0u);
    // The rectangle is also copied into the front frame, layer 5, so that it agrees with the
    // device there and stays unchanged elsewhere.
    EXPECT_EQ(rig.At(5, 11, 22), 0x00AA00u);
    EXPECT_EQ(rig.At(5, 10, 23), 0u);
    // The flip before panned to row 0, so this pan to row 480 comes from the flush: it shows page
    // 1 while the indices keep their values.
    EXPECT_EQ(device.pans.back(), 480u);
    // A rectangle reaching off the screen copies only its visible part.
    drawer.FlushRect(470, 790, 100, 100);
    EXPECT_EQ(device.Pixel(1, 479, 799), 0x00AA00u);
}

struct ProgressCase {
    const char* name;
    int16_t before;
    int mode;
    int value;
    int16_t steps;
};

class KeoDrawProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(KeoDrawProgressTest, DrawsTheCountedSteps)
{
    const ProgressCase& c = GetParam();
    // The bar uses picture ids 165 and 166, so the catalog needs 167 entries.
    PictureFiles files(167);
    files.Write(165, SolidPicture(364, 16, 0x111111));
    files.Write(166, SolidPicture(8, 10, 0x00FF00));
    ImageCache cache;
    KeoDrawRig rig;
    keo_draw& drawer = *rig.drawer;
    drawer.Init(nullptr, &cache, nullptr);
    cache.SetCatalog(files.Catalog());
    FakeFramebuffer device;
    ASSERT_EQ(drawer.OpenFrameBuffer(&device), 0);

    // The counter is a global that outlives the drawer, so each case sets its own starting value.
    ProgressCounter = c.before;
    drawer.DrawProgressBar(100, 200, c.mode, c.value);
    EXPECT_EQ(ProgressCounter, c.steps);
    for (int step = 1; step <= 40; ++step) {
        // Steps are 8 pixels wide and 9 apart, starting 2 pixels inside the bar: step 1 begins at
        // column 202 and step 40 at column 553. They cover rows 103 to 112 of a bar that begins at
        // row 100.
        const int col = 200 + 2 + 9 * (step - 1);
        const uint32_t expected = step <= c.steps ? 0x00FF00u : 0x111111u;
        EXPECT_EQ(device.Pixel(0, 103, col), expected) << "step " << step;
        EXPECT_EQ(device.Pixel(0, 112, col + 7), expected) << "step " << step;
    }
    EXPECT_EQ(device.Pixel(0, 100, 200), 0x111111u);
    EXPECT_EQ(device.Pixel(0, 115, 563), 0x111111u);
    EXPECT_EQ(device.Pixel(0, 116, 200), 0u);
}

// Mode 1 empties the bar, mode 2 adds to the count and mode 3 sets it, while mode 4 leaves it
// alone. The result is held between 0 and 40, so 0 + 50 gives 40 and -5 gives 0.
INSTANTIATE_TEST_SUITE_P(Modes, KeoDrawProgressTest,
                         ::testing::Values(ProgressCase{"AddPastTheEnd", 0, 2, 50, 40},
                                           ProgressCase{"AddToSome", 5, 2, 3, 8},
                                           ProgressCase{"SetNegative", 12, 3, -5, 0},
                                           ProgressCase{"Set", 0, 3, 17, 17},
                                           ProgressCase{"Empty", 30, 1, 9, 0},
                                           ProgressCase{"OtherModeKeeps", 6, 4, 9, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
