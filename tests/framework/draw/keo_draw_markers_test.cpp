/*
 * Checks where the drawer puts the channel and trigger markers and which picture each gets. A case
 * writes positions or trigger pixels into the rig's inputs, or swaps the view, then calls
 * UpdateMarkers and reads the result back through Marker. The last test looks instead for the
 * drawn pictures on layer 1 after DrawPositionReadout.
 */
#include <gtest/gtest.h>

#include "readout_rig.h"

namespace {

struct MarkerAnswer {
    int16_t row;
    int16_t column;
    int16_t picture;
};

MarkerAnswer Marker(const keo_draw& drawer, int index)
{
    // GetMarker answers through references; with this zero start, a row or column of -1 must have
    // been written by it.
    MarkerAnswer answer{};
    drawer.GetMarker(index, answer.row, answer.column, answer.picture);
    return answer;
}

class MarkersTest : public ::testing::Test {
protected:
    ReadoutRig rig_;
};

TEST_F(MarkersTest, PositionCodesChooseTheStateAndRowInTheNormalLayout)
{
    struct Case {
        int position;
        int row;  // window centre 233, height 400
        int picture;
    };
    // One position step is 2 rows here, counted from 127, and the offset stops at 87 steps down
    // and 88 up. Position 30 is 97 steps down, so it is held at 87 * 2 = 174 with picture 194;
    // position 40 is exactly 87 down, lands on the same row and keeps picture 192.
    const Case cases[] = {
        {127, 228, 192}, {30, 228 + 174, 194}, {220, 228 - 176, 193}, {177, 228 - 100, 192}, {40, 228 + 174, 192},
    };
    for (const Case& c : cases) {
        rig_.vertical.ch[0].pos = c.position;
        rig_.drawer->UpdateMarkers();
        const MarkerAnswer marker = Marker(*rig_.drawer, 0);
        EXPECT_EQ(marker.row, c.row) << c.position;
        EXPECT_EQ(marker.column, 28) << c.position;
        EXPECT_EQ(marker.picture, c.picture) << c.position;
    }
}

TEST_F(MarkersTest, ZoomAndXyRowsAndTheXSourceOfXyMode)
{
    struct Case {
        bool xy;
        bool cursors;
        int position;
        int row;
        int column;
        int picture;  // CH1's
    };
    // A step is now 1.4 rows around 301 with the same limits, so 87 steps give 121.8, cut to 121.
    // In XY mode CH1's column follows its position as well, and with cursors on position 127 gives
    // 185 instead of 395.
    const Case cases[] = {
        {false, false, 177, 301 - 70, 28, 192},
        {true, false, 177, 301 - 70, static_cast<int>(1.4 * 50 + 395), 194},  // state 2 on screen
        {true, false, 30, 301 + 121, static_cast<int>(1.4 * -87 + 395), 208},  // below: state 3
        {true, false, 220, 301 - 123, static_cast<int>(1.4 * 88 + 395), 209},  // above: state 4
        {true, true, 127, 301, 185, 194},
    };
    for (const Case& c : cases) {
        KeoViewState view = rig_.drawer->View();
        view.zoom = 1;
        view.timeBaseMode = c.xy ? 1 : 0;
        view.cursorOn = c.cursors ? 1 : 0;
        rig_.drawer->SetView(view);
        rig_.vertical.ch[0].pos = c.position;
        rig_.vertical.ch[1].pos = 127;
        rig_.drawer->UpdateMarkers();
        const MarkerAnswer ch1 = Marker(*rig_.drawer, 0);
        EXPECT_EQ(ch1.row, c.row) << c.position;
        EXPECT_EQ(ch1.column, c.column) << c.position;
        EXPECT_EQ(ch1.picture, c.picture) << c.position;
        const MarkerAnswer ch2 = Marker(*rig_.drawer, 1);
        EXPECT_EQ(ch2.row, 301);
        // CH2 stays at position 127, so its row is fixed and its column depends on the mode alone.
        EXPECT_EQ(ch2.column, c.xy ? (c.cursors ? 28 : 235) : 28);
    }
}

TEST_F(MarkersTest, SplitMultiScopePutsCh2EightRowsLower)
{
    rig_.state->SetSourceWindow(1, 333, 200);
    rig_.drawer->UpdateMarkers();
    // The marker sits 5 rows above the window centre: 333 - 5 = 328.
    EXPECT_EQ(Marker(*rig_.drawer, 1).row, 328);
    KeoViewState view = rig_.drawer->View();
    view.multiScopeOn = 1;
    view.splitScreen = 1;
    rig_.drawer->SetView(view);
    rig_.drawer->UpdateMarkers();
    EXPECT_EQ(Marker(*rig_.drawer, 1).row, 336);
    EXPECT_EQ(Marker(*rig_.drawer, 0).row, 228);
}

TEST_F(MarkersTest, TriggerPixelsChooseTheTriggerMarker)
{
    struct Case {
        int pixel;
        int column;
        int picture;
    };
    // Between the limits the column is the pixel plus 45, as 13 gives 58 and 685 gives 730. Pixel
    // 5 would give 50 but is held at 62, and 700 would give 745 but is held at 736, each with a
    // picture of its own.
    const Case cases[] = {{5, 62, 211}, {700, 736, 212}, {300, 345, 210}, {13, 58, 210}, {685, 730, 210}};
    for (const Case& c : cases) {
        rig_.horizontal.trigPx[0] = c.pixel;
        rig_.drawer->UpdateMarkers();
        const MarkerAnswer marker = Marker(*rig_.drawer, 11);
        EXPECT_EQ(marker.row, 35) << c.pixel;
        EXPECT_EQ(marker.column, c.column) << c.pixel;
        EXPECT_EQ(marker.picture, c.picture) << c.pixel;
    }
}

TEST_F(MarkersTest, IndicesOutsideTheTableAnswerNoMarker)
{
    rig_.drawer->UpdateMarkers();
    for (int index : {15, -1, 1000, -32768}) {
        const MarkerAnswer marker = Marker(*rig_.drawer, index);
        EXPECT_EQ(marker.row, -1) << index;
        EXPECT_EQ(marker.column, -1) << index;
        EXPECT_EQ(marker.picture, 0) << index;
    }
}

TEST_F(MarkersTest, TriggerMarkersAreDrawnForShownSourcesUnlessTheViewHidesThem)
{
    rig_.horizontal.trigPx = {300, 100};
    rig_.drawer->UpdateMarkers();
    rig_.drawer->DrawPositionReadout();
    EXPECT_TRUE(rig_.PictureAt(1, 35, 345, 210));
    EXPECT_TRUE(rig_.PictureAt(1, 35, 145, 213));

    rig_.ClearLayers();
    KeoViewState view = rig_.drawer->View();
    view.zoom = 1;
    rig_.drawer->SetView(view);
    rig_.drawer->DrawPositionReadout();
    // Zoom moves the drawn marker 132 rows down without another UpdateMarkers.
    EXPECT_TRUE(rig_.PictureAt(1, 35 + 132, 345, 210));

    rig_.ClearLayers();
    view.fftView = 2;
    rig_.drawer->SetView(view);
    rig_.drawer->DrawPositionReadout();
    EXPECT_FALSE(rig_.PictureAt(1, 35, 345, 210));
}

}  // namespace
