/*
 * Runs whole screen passes through a rig that brings its own clock, display, prompts and state,
 * and checks which pixels end up where. A test sets state or writes straight into a layer, asks
 * for a redraw or marks the wave dirty, calls Pass and reads pixels back by layer number. Pass
 * returns whether the frame flipped, and a test that reads the screen asserts the flip first,
 * since layer 5 is the front frame. Table tests that change modes or menu state build a local rig
 * for each case, so that no case inherits the state of the one before. DisplayRaster is shared by
 * the rigs and is emptied after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "keo_screen_rig.h"

namespace {

constexpr uint32_t kGrid = 0x808080;
constexpr uint32_t kPromptBox = 0x22252C;
// Filled into the whole menu layer, so that a screen pixel of this colour tells it was copied from
// there.
constexpr uint32_t kMenuMarker = 0x0A0B0C;
constexpr uint32_t kFactoryGreen = 0x01F801;

class KeoDrawScreenTest : public ::testing::Test {
protected:
    // The raster is a global that outlives the rig, so a cell set by one test would still be there
    // for the next.
    ~KeoDrawScreenTest() override { DisplayRaster.fill(0); }

    keo_draw& drawer() { return *rig_.drawer; }
    uint32_t Shown(int row, int col) { return rig_.At(5, row, col); }
    void FillMenuLayer()
    {
        uint32_t* menu = drawer().GetBuffer(4);
        std::fill(menu, menu + keo_draw::kPixels, kMenuMarker);
    }
    // Whether any pixel of the rectangle of a layer shows text of the colour.
    bool AnyPixel(int layer, int row0, int row1, int col0, int col1, uint32_t colour)
    {
        // The end row and column are exclusive: a check from 384 to 411 covers rows 384 to 410.
        for (int row = row0; row < row1; ++row)
            for (int col = col0; col < col1; ++col)
                if (TextColoured(rig_.At(layer, row, col), colour))
                    return true;
        return false;
    }

    KeoScreenRig rig_;
};

TEST_F(KeoDrawScreenTest, PassesWithoutNewsDrawTwiceASecond)
{
    struct Step {
        int64_t advanceMs;
        bool waveDirty;
        bool flips;
    };
    // The stamp of the idle refresh stays at 700 through the wave-dirty pass at 750.
    const std::vector<Step> steps = {{0, false, true},   {100, false, false}, {600, false, true},
                                     {50, true, true},   {410, false, false}, {50, false, true},
                                     {100, true, true},  {100, false, false}};
    // The steps fall at 0, 100, 700, 750, 1160, 1210, 1310 and 1410 ms. At 1160 only 460 ms have
    // gone since the stamp of 700, so nothing flips; at 1210 it is 510 ms and the idle refresh
    // comes. Had the dirty pass moved the stamp to 750, 1210 would be too early.
    for (size_t i = 0; i < steps.size(); ++i) {
        rig_.clock.Advance(steps[i].advanceMs);
        if (steps[i].waveDirty)
            drawer().SetWaveDirty();
        EXPECT_EQ(rig_.Pass(), steps[i].flips) << "step " << i;
        // The pass uses up the dirty mark, so one mark cannot bring a second flip.
        EXPECT_EQ(drawer().WaveDirty(), 0) << "step " << i;
    }
}

TEST_F(KeoDrawScreenTest, RedrawRequestRebuildsTheBaseLayerOnce)
{
    uint32_t* base = drawer().GetBuffer(2);
    // A stray pixel put straight into the base layer; it is gone afterwards if the rebuild starts
    // from an empty layer.
    base[300 * keo_draw::kColumns + 222] = 0x123456;
    rig_.state->RequestRedraw();
    ASSERT_TRUE(rig_.Pass());
    EXPECT_EQ(rig_.state->IsRedrawRequested(), 0);
    EXPECT_EQ(rig_.At(2, 300, 222), 0u);
    EXPECT_EQ(Shown(300, 222), 0u);

    // Between requests every pass starts from the base layer as it stands.
    base[300 * keo_draw::kColumns + 222] = 0x123456;
    // No redraw is requested this time. The dirty mark alone makes the pass draw, so the stray
    // pixel has to survive and reach the screen.
    drawer().SetWaveDirty();
    ASSERT_TRUE(rig_.Pass());
    EXPECT_EQ(Shown(300, 222), 0x123456u);
    EXPECT_EQ(Shown(33, 400), kGrid);
}

TEST_F(KeoDrawScreenTest, PromptStaysFiveWholeSecondsOfItsClock)
{
    // Starting 200 ms into a second shows that whole seconds are counted: five full seconds from
    // 3200 would last until 8200, but second 3 plus 5 ends the prompt at 8000.
    rig_.clock.Advance(3200);
    rig_.prompts.Show(10);
    struct Step {
        int64_t atMs;
        bool shown;
    };
    for (const Step step : {Step{3200, true}, Step{4000, true}, Step{7999, true}, Step{8000, false}}) {
        // Turns the absolute times of the table into advances, which needs them in rising order.
        rig_.clock.Advance(step.atMs - rig_.clock.NowMs());
        // The passes at 7999 and 8000 are 1 ms apart, too close for the idle refresh, so without
        // the mark the second would not flip.
        drawer().SetWaveDirty();
        ASSERT_TRUE(rig_.Pass());
        EXPECT_EQ(Shown(381, 400) == kPromptBox, step.shown) << step.atMs;
        EXPECT_EQ(rig_.prompts.GetId() == 10, step.shown) << step.atMs;
    }
}

TEST_F(KeoDrawScreenTest, PromptTextSitsInTheBoxFromRow384)
{
    rig_.LoadFonts();
    rig_.prompts.Show(10);
    ASSERT_TRUE(rig_.Pass());
    EXPECT_EQ(Shown(381, 400), kPromptBox);
    EXPECT_TRUE(AnyPixel(5, 384, 411, 300, 500, 0xE6E6E6));
    // The rows between the top of the box and the text must hold no text colour.
    EXPECT_FALSE(AnyPixel(5, 370, 384, 300, 500, 0xE6E6E6));
}

TEST_F(KeoDrawScreenTest, RecordingPassLeavesTheScreenAlone)
{
    drawer().SetWaveDirty();
    ASSERT_TRUE(rig_.Pass());
    // Both are copies, so they keep the picture from before the recording pass for the comparison
    // below.
    const std::vector<uint8_t> page = rig_.display.memory;
    const std::vector<uint32_t> front(drawer().GetFrontFrame(), drawer().GetFrontFrame() + keo_draw::kPixels);
    // Written before the record target is set, because layer 2 then names the recording buffer.
    // The change also makes a pass that did reach the screen visible; otherwise it could draw the
    // same picture again unnoticed.
    drawer().GetBuffer(2)[300 * keo_draw::kColumns + 222] = 0x123456;

    drawer().SetRecordTarget(1);
    drawer().SetWaveDirty();
    // The wave is dirty, yet the pass reports no flip, because it draws into the recording.
    EXPECT_FALSE(rig_.Pass());
    EXPECT_EQ(rig_.display.memory, page);
    EXPECT_TRUE(std::equal(front.begin(), front.end(), drawer().GetFrontFrame()));
    // The recording holds the graticule area of the base layer and the graticule.
    EXPECT_EQ(rig_.At(1, 300, 222), 0x123456u);
    EXPECT_EQ(rig_.At(1, 33, 400), kGrid);
}

TEST_F(KeoDrawScreenTest, FactoryModesLabelTheScreen)
{
    struct Case {
        int16_t mode;
        bool labelled;
        bool graticuleAndPrompt;
    };
    for (const Case c : {Case{0, false, true}, Case{1, true, true}, Case{3, true, false}, Case{4, false, true}}) {
        KeoScreenRig rig;
        rig.LoadFonts();
        rig.ShowCh1Raster();
        // Raster row 110, column 352 lands on the screen at row 33 + 2 * 110 = 253 and column 50 +
        // 352 = 402, where it is looked up below.
        DisplayRaster[110 * kDisplayRasterColumns + 352] = 200;
        rig.state->SetFactoryMode(c.mode);
        // The menu starts hidden, so one toggle shows it.
        rig.state->ToggleMenuShown();
        uint32_t* menu = rig.drawer->GetBuffer(4);
        std::fill(menu, menu + keo_draw::kPixels, kMenuMarker);
        rig.prompts.Show(10);
        rig.state->RequestRedraw();
        ASSERT_TRUE(rig.Pass());

        EXPECT_EQ(rig.At(5, 253, 402), Ch1Entry(200)) << c.mode;
        EXPECT_EQ(rig.At(5, 2, 667), kMenuMarker) << c.mode;
        // Mode 3 drops the graticule and the prompt box together, while the raster cell and the
        // menu column checked above stay.
        EXPECT_EQ(rig.At(5, 33, 400) == kGrid, c.graticuleAndPrompt) << c.mode;
        EXPECT_EQ(rig.At(5, 381, 400) == kPromptBox, c.graticuleAndPrompt) << c.mode;
        bool green = false;
        for (int row = 430; row < 452 && !green; ++row)
            for (int col = 560; col < 700 && !green; ++col)
                green = TextColoured(rig.At(5, row, col), kFactoryGreen);
        EXPECT_EQ(green, c.labelled) << c.mode;
    }
}

TEST_F(KeoDrawScreenTest, MenuColumnComesFromTheMenuLayerWhileShown)
{
    struct Case {
        bool shown;
        bool videoBusy;
        bool copied;
    };
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        KeoScreenRig rig;
        if (c.shown)
            rig.state->ToggleMenuShown();
        // A busy video keeps the menu column off the screen even while the menu is shown.
        if (c.videoBusy)
            rig.state->SetVideoBusy();
        uint32_t* menu = rig.drawer->GetBuffer(4);
        std::fill(menu, menu + keo_draw::kPixels, kMenuMarker);
        rig.state->RequestRedraw();
        ASSERT_TRUE(rig.Pass());
        EXPECT_EQ(rig.At(5, 2, 667) == kMenuMarker, c.copied);
        EXPECT_EQ(rig.At(5, 479, 798) == kMenuMarker, c.copied);
        // The copy covers rows 2 to 479 and columns 667 to 798. These three pixels lie just
        // outside its top, left and right edges.
        EXPECT_NE(rig.At(5, 1, 667), kMenuMarker);
        EXPECT_NE(rig.At(5, 2, 666), kMenuMarker);
        EXPECT_NE(rig.At(5, 2, 799), kMenuMarker);
    }
}

TEST_F(KeoDrawScreenTest, ShutdownPromptFlipsPowersOffAndEndsThePass)
{
    // With the menu shown and its layer filled, an ordinary pass would copy the marker, which
    // gives the check for its absence below a meaning.
    rig_.state->ToggleMenuShown();
    FillMenuLayer();
    rig_.state->RequestRedraw();
    rig_.prompts.Show(47);
    ASSERT_TRUE(rig_.Pass());
    EXPECT_EQ(rig_.powerOffs, 1);
    // One pan for one flip: the pass ends with the shutdown screen and does not flip again.
    EXPECT_EQ(rig_.display.pans.size(), 1u);
    // Nothing after the shutdown screen: no menu column, no prompt box.
    EXPECT_NE(Shown(2, 667), kMenuMarker);
    EXPECT_NE(Shown(381, 400), kPromptBox);
}

TEST_F(KeoDrawScreenTest, ViewStateFollowsTheSystemState)
{
    namespace sf = state_field;
    struct Case {
        int16_t mathType;
        uint16_t sources;
        uint64_t functions;
        int16_t fftView;
        int16_t counterColumn;
    };
    // The first three cases vary math type and sources: the stored view 2 is taken with type 1 and
    // bit 0x8 set, and becomes 0 when either is missing. The last three vary the function bits:
    // 0x2000 together with 0x800 moves the counter box from 500 to 520, while 0x2000 or 0x1000
    // alone leaves it.
    const std::vector<Case> cases = {{1, 0x8, 0, 2, 500},      {1, 0x1, 0, 0, 500},      {0, 0x8, 0, 0, 500},
                                     {0, 0, 0x2000 | 0x800, 0, 520}, {0, 0, 0x2000, 0, 500}, {0, 0, 0x1000, 0, 500}};
    for (const Case& c : cases) {
        KeoScreenRig rig;
        rig.state->SetMathType(c.mathType);
        rig.Put(sf::kSourceOnMask, c.sources);
        // The stored word is 2 in each case, so a view of 0 comes from the math type or the
        // sources and not from this field.
        rig.Put(sf::kFftWords.At(2), uint16_t{2});
        rig.state->SetFuncActive(c.functions);
        rig.drawer->LoadViewState();
        EXPECT_EQ(rig.drawer->View().fftView, c.fftView) << c.mathType << " " << c.sources;
        EXPECT_EQ(rig.drawer->View().counterBoxColumn, c.counterColumn) << c.functions;
    }
}

}  // namespace
