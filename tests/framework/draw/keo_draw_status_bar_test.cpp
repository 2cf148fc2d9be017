/*
 * Checks the status bar, the channel readouts, the trigger box, the memory bar and the counter box
 * by calling one draw method at a time. Each test fills the rig's settings or state fields, draws,
 * and then looks for a numbered picture at a place or for ink of a colour inside a rectangle. No
 * pass runs here, so earlier drawing stays on the layer until a test clears it, which it must do
 * wherever leftovers could satisfy or spoil the next check.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text/timebase_texts.h"
#include "readout_rig.h"

namespace {

namespace sf = state_field;

constexpr uint32_t kText = 0xE6E6E6;
constexpr uint32_t kCh1Colour = 0xFFCC00;

class StatusBarTest : public ::testing::Test {
protected:
    ReadoutRig rig_;
};

TEST_F(StatusBarTest, RunStatusPictures)
{
    struct Case {
        int16_t status;
        uint16_t channels;
        uint32_t picture;
    };
    // Status 2 depends on the channels: picture 21 with one on, 16 with none. Status 3 and 4 keep
    // 18 and 20 either way, and status 6 shows the same picture as 0. The layer is not cleared in
    // between, so each picture has to cover the one before.
    const Case cases[] = {
        {0, 1, 15}, {1, 1, 16}, {2, 1, 21}, {3, 1, 18}, {4, 1, 20}, {5, 1, 19}, {8, 1, 18}, {6, 1, 15},
        {4, 0, 20}, {3, 0, 18}, {2, 0, 16},
    };
    for (const Case& c : cases) {
        rig_.state->SetRunStatus(0, c.status);
        rig_.Put(sf::kSourceOnMask, c.channels);
        rig_.drawer->DrawRunStatus();
        EXPECT_TRUE(rig_.PictureAt(1, 2, 4, c.picture)) << c.status << " " << c.channels;
    }
}

TEST_F(StatusBarTest, TimeBaseIsCentredOnColumn148AndBecomesTheKnobHint)
{
    rig_.horizontal.timebase[0] = 21;
    rig_.drawer->DrawAcquisitionBox();
    EXPECT_EQ(rig_.drawer->KnobHintTimebaseText(), "1.00ms ");
    const auto [first, last] = rig_.InkColumns(2, 5, 25, 60, 240, kText);
    ASSERT_GE(first, 0);
    // The trailing space leaves no ink, so the middle of the ink may lie a little beside the
    // middle of the text; hence the tolerance of 6 columns.
    EXPECT_NEAR((first + last) / 2.0, 148, 6);
    EXPECT_FALSE(rig_.PictureAt(2, 3, 78, 27));

    // In zoom the window's time base takes the place of the main one, in the box as well as in the
    // hint text, and picture 27 appears beside it.
    rig_.SetView([](KeoViewState& view) { view.zoom = 1; });
    rig_.horizontal.windowTimebase[0] = 12;
    rig_.drawer->DrawAcquisitionBox();
    EXPECT_EQ(rig_.drawer->KnobHintTimebaseText(), std::string(TimebaseTextOf(12)) + " ");
    EXPECT_TRUE(rig_.PictureAt(2, 3, 78, 27));
}

TEST_F(StatusBarTest, AnIndexOutsideTheTableDrawsNoTimeBase)
{
    // This index has no text. The box leaves out the time base and still goes on to its other
    // readouts.
    rig_.horizontal.timebase[0] = 42;
    rig_.drawer->DrawAcquisitionBox();
    EXPECT_FALSE(rig_.HasInk(2, 5, 25, 60, 240, kText));
    EXPECT_TRUE(rig_.HasInk(2, 0, 30, 480, 600, kText));  // depth and rate still shown
}

TEST_F(StatusBarTest, ScaleAndProbeShareARowOnlyWhenTheyFit)
{
    struct Case {
        int probe;
        float custom;
        std::string joined;
    };
    // Probe 8 takes its factor from customProbe, here 0.0005, written with five decimals. That
    // makes the second text too wide for the limit of 110 columns.
    const Case cases[] = {{3, 1, "500.00mV 1X"}, {8, 0.0005f, "500.00mV 0.00050X"}};
    for (const Case& c : cases) {
        rig_.ClearLayers();
        rig_.vertical.ch[0].probe = c.probe;
        rig_.vertical.ch[0].customProbe = c.custom;
        rig_.vertical.ch[0].scale = {500.0, 1};
        // The width must be measured in the size the readout uses, or the expectation would not
        // match the layout.
        rig_.drawer->SetFontSize(2);
        const bool fits = rig_.drawer->TextWidth(Draw::kNarrowText, c.joined.c_str()) <= 110;
        rig_.drawer->DrawChannelReadouts();
        // A text that fits stands on one middle row and leaves the bands above (449 to 456) and
        // below (470 to 476) empty. Otherwise scale and probe stand one over the other and both
        // bands have ink.
        EXPECT_EQ(rig_.HasInk(2, 449, 457, 62, 200, kCh1Colour), !fits) << c.joined;
        EXPECT_EQ(rig_.HasInk(2, 470, 477, 62, 200, kCh1Colour), !fits) << c.joined;
        EXPECT_TRUE(rig_.HasInk(2, 449, 477, 62, 200, kCh1Colour)) << c.joined;
        EXPECT_TRUE(rig_.PictureAt(2, 455, 40, 57));
    }
    // One case of each kind, or the table proves nothing.
    rig_.drawer->SetFontSize(2);
    EXPECT_LE(rig_.drawer->TextWidth(Draw::kNarrowText, cases[0].joined.c_str()), 110);
    EXPECT_GT(rig_.drawer->TextWidth(Draw::kNarrowText, cases[1].joined.c_str()), 110);
}

TEST_F(StatusBarTest, CouplingPicturesAndTheActiveScaleHint)
{
    rig_.vertical.ch[1].coupling = 1;
    rig_.vertical.ch[1].scale = {500.0, 1};
    // The hint takes the scale of the active channel, so channel 1 is made active after its scale
    // is set.
    rig_.state->SetActiveCh(1);
    rig_.drawer->DrawChannelReadouts();
    EXPECT_TRUE(rig_.PictureAt(2, 455, 40, 57));
    EXPECT_TRUE(rig_.PictureAt(2, 455, 212, 56));
    EXPECT_EQ(rig_.drawer->KnobHintScaleText(), "500.00mV");

    rig_.ClearLayers();
    rig_.vertical.ch[0].coupling = 3;
    rig_.drawer->DrawChannelReadouts();
    // A coupling without a picture leaves the place empty instead of showing one of the others.
    for (uint32_t picture : {56u, 57u, 58u})
        EXPECT_FALSE(rig_.PictureAt(2, 455, 40, picture));
}

TEST_F(StatusBarTest, TriggerBoxSourcePictures)
{
    struct Case {
        int16_t type;
        int source;
        int storedIndex;  // into the trigger page's source list
        uint32_t picture;
    };
    // With type 0 and source 0 the stored index decides between 82 (index 0) and 87 (index 3).
    // Source 5 shows 82 like source 0, and type 1 with source 2 gives 86 although the stored index
    // is 0.
    const Case cases[] = {{0, 0, 0, 82}, {0, 1, 1, 83}, {0, 5, 0, 82}, {0, 0, 3, 87}, {1, 2, 0, 86}};
    for (const Case& c : cases) {
        rig_.ClearLayers();
        rig_.Put(sf::kTrigType, c.type);
        rig_.trigger.source = c.source;
        rig_.state->SetTrigSource(c.storedIndex);
        rig_.drawer->DrawTriggerBox();
        // The type mark starts 5 columns before the picture's end.
        EXPECT_TRUE(rig_.PictureAt(2, 9, 613, c.picture, 32 - 5)) << c.source << " " << c.storedIndex;
    }
}

TEST_F(StatusBarTest, TwoSourceTypesShowBothSourcePictures)
{
    rig_.Put(sf::kTrigType, int16_t{6});
    rig_.trigger.subSource = {1, 0};
    rig_.drawer->DrawTriggerBox();
    // The second picture begins 10 columns before the end of the first, at 613 + 22 = 635, so just
    // 22 columns of the first can be compared.
    EXPECT_TRUE(rig_.PictureAt(2, 9, 613, 83, 32 - 10));
    EXPECT_TRUE(rig_.PictureAt(2, 9, 613 + 32 - 10, 82, 32 - 5));
}

TEST_F(StatusBarTest, TheLevelIsShownInTheSourceColourExceptForSourceFour)
{
    rig_.trigger.volts[1] = 1.25f;
    rig_.drawer->DrawTriggerBox();
    EXPECT_TRUE(rig_.HasInk(2, 7, 30, 640, 800, kCh1Colour));

    // Without this the level drawn in the channel colour above would still be found by the next
    // check.
    rig_.ClearLayers();
    rig_.trigger.source = 4;
    rig_.drawer->DrawTriggerBox();
    EXPECT_FALSE(rig_.HasInk(2, 0, 34, 613, 800, kCh1Colour));
    EXPECT_TRUE(rig_.HasInk(2, 7, 30, 613, 800, kText));
}

TEST_F(StatusBarTest, MemoryBarPointerAndWindow)
{
    // Counted from column 327, a window from 40 to 100 starts at column 367, so ink is expected
    // from there and none in columns 327 to 359.
    rig_.horizontal.marks = {70, 0, 40, 100};
    rig_.drawer->DrawMemoryBar();
    EXPECT_TRUE(rig_.PictureAt(2, 4, 391, 28));
    EXPECT_TRUE(rig_.HasInk(2, 16, 27, 367, 426, kText));
    EXPECT_FALSE(rig_.HasInk(2, 16, 27, 327, 360, kText));

    rig_.ClearLayers();
    // The trigger position is still 70, but the flag replaces the pointer with picture 29 at the
    // left end of the bar.
    rig_.horizontal.marks.triggerOutside = 1;
    rig_.drawer->DrawMemoryBar();
    EXPECT_TRUE(rig_.PictureAt(2, 4, 326, 29));

    rig_.ClearLayers();
    // The marks stay as they were, so the missing pointer is due to the independent mode alone.
    rig_.Put(sf::kIndependentMode, int16_t{1});
    rig_.drawer->DrawMemoryBar();
    EXPECT_FALSE(rig_.PictureAt(2, 4, 326, 29));
}

TEST_F(StatusBarTest, CounterBoxOnlyWhileTheCounterIsOn)
{
    rig_.drawer->DrawCounterBox();
    // The same place and rows are checked again with the counter on, which shows that this absence
    // is not a matter of looking in the wrong spot.
    EXPECT_FALSE(rig_.PictureAt(1, 45, 500, 167, 0, 6));
    rig_.state->SetCymometerOn(1);
    rig_.drawer->DrawCounterBox();
    // Its texts start 6 rows down.
    EXPECT_TRUE(rig_.PictureAt(1, 45, 500, 167, 0, 6));
    EXPECT_TRUE(rig_.HasInk(1, 51, 65, 508, 540, kCh1Colour));

    rig_.ClearLayers();
    // With the menu hidden the box moves 65 columns to the right, from 500 to 565.
    rig_.SetView([](KeoViewState& view) { view.menuShown = 0; });
    rig_.drawer->DrawCounterBox();
    EXPECT_TRUE(rig_.PictureAt(1, 45, 565, 167, 0, 6));
}

}  // namespace
