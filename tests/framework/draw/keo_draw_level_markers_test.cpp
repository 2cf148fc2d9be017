/*
 * Trigger level codes are fed to DrawLevelMarkers, and the glyph, the level line and the level
 * text it leaves in layer 1 are checked. The line depends on what the previous call saw, so most
 * tests draw twice with different codes. How long line and text stay is measured on the rig's own
 * clock, which the tests move forward by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "readout_rig.h"

namespace {

namespace sf = state_field;

constexpr uint32_t kCh1Colour = 0xFFCC00;

class LevelMarkersTest : public ::testing::Test {
protected:
    // One pass, then a changed level in a second one, so the line shows.
    void PassWithChange(int16_t from, int16_t to)
    {
        rig_.trigger.drawCode[1] = from;
        rig_.drawer->DrawLevelMarkers();
        // The first pass has left its own glyph, and clearing it lets the checks see the second
        // pass alone.
        rig_.ClearLayers();
        rig_.trigger.drawCode[1] = to;
        rig_.drawer->DrawLevelMarkers();
    }

    // Pixels of row `row` between the line's ends in the colour.
    int LinePixels(int row, uint32_t colour)
    {
        int count = 0;
        // The line fills columns 53 to 652, which is 600 pixels and ends just before the glyph at
        // column 653.
        for (int col = 53; col < 653; ++col)
            count += rig_.At(1, row, col) == colour ? 1 : 0;
        return count;
    }

    ReadoutRig rig_;
};

TEST_F(LevelMarkersTest, CodesAreClampedAndTheGlyphMovesWithTheMenu)
{
    // Codes are held between -100 and 100. Here 150 becomes 100 and the row is (117 - 100) * 2 - 6
    // = 28. The glyph stands at column 653 beside an open menu and at 733 without one.
    rig_.trigger.drawCode[1] = 150;
    rig_.drawer->DrawLevelMarkers();
    EXPECT_EQ(rig_.drawer->LevelMarkerPosition(), (std::pair<int, int>{28, 653}));
    EXPECT_TRUE(rig_.HasInk(1, 28, 48, 653, 700, 0xE6E6E6));

    rig_.SetView([](KeoViewState& view) { view.menuShown = 0; });
    rig_.trigger.drawCode[1] = -150;
    rig_.drawer->DrawLevelMarkers();
    EXPECT_EQ(rig_.drawer->LevelMarkerPosition(), (std::pair<int, int>{(117 + 100) * 2 - 6, 733}));
}

TEST_F(LevelMarkersTest, TheLineShowsForThreeSecondsAfterAChange)
{
    PassWithChange(0, 10);
    const int lineRow = (117 - 10) * 2 - 1;
    EXPECT_EQ(LinePixels(lineRow, kCh1Colour), 600);

    rig_.clock.Advance(2900);
    rig_.ClearLayers();
    rig_.drawer->DrawLevelMarkers();
    EXPECT_EQ(LinePixels(lineRow, kCh1Colour), 600);

    // Together with the 2900 ms above this makes 3100 ms since the change, just past the limit of
    // 3000.
    rig_.clock.Advance(200);
    rig_.ClearLayers();
    rig_.drawer->DrawLevelMarkers();
    EXPECT_EQ(LinePixels(lineRow, kCh1Colour), 0);
}

TEST_F(LevelMarkersTest, NoLineWithoutAChange)
{
    // Neither the first level seen nor its repetition counts as a change.
    PassWithChange(10, 10);
    EXPECT_EQ(LinePixels((117 - 10) * 2 - 1, kCh1Colour), 0);
}

TEST_F(LevelMarkersTest, SolidOrDashedByTypeAndSelection)
{
    struct Case {
        int16_t type;
        int16_t selection;
        bool solid;
        bool blackDashes;
    };
    const Case cases[] = {
        {0, 0, true, false}, {0, 1, false, true}, {0, 2, false, true}, {3, 2, true, true}, {4, 1, true, true},
    };
    for (const Case& c : cases) {
        rig_.Put(sf::kTrigType, c.type);
        rig_.Put(sf::kTrigLevelSel, c.selection);
        // Five seconds let the line of the previous case run out, so what is measured belongs to
        // the new change.
        rig_.clock.Advance(5000);
        PassWithChange(0, c.type == 0 ? 20 : 40);
        const int lineRow = (117 - (c.type == 0 ? 20 : 40)) * 2 - 1;
        const int drawn = LinePixels(lineRow, kCh1Colour);
        // A dashed line covers a part of the 600 columns, somewhere between 200 and 400.
        if (c.solid)
            EXPECT_EQ(drawn, 600) << c.type << " " << c.selection;
        else
            EXPECT_TRUE(drawn > 200 && drawn < 400) << c.type << " " << c.selection << ": " << drawn;
        rig_.ClearLayers();
        // Black dashes could not be told from an empty layer, so the row below the line is first
        // filled with a colour that is almost black. Pixels that are 0 afterwards were drawn. The
        // clock has not moved since the change, so the line is still due.
        for (int col = 53; col < 653; ++col)
            rig_.drawer->GetBuffer(1)[(lineRow + 1) * keo_draw::kColumns + col] = 0x010101;
        rig_.drawer->DrawLevelMarkers();
        EXPECT_EQ(LinePixels(lineRow + 1, 0) > 0, c.blackDashes) << c.type << " " << c.selection;
    }
}

TEST_F(LevelMarkersTest, TheRequestedLevelTextShowsOnItsBoxAndIsClearedAfterThreeSeconds)
{
    rig_.trigger.volts[1] = 1.5f;
    rig_.state->SetTrigLevelActive();
    PassWithChange(0, 30);
    const int row = (117 - 30) * 2;
    EXPECT_TRUE(rig_.HasInk(1, row, row + 19, 53, 200, 0xE6E6E6));
    // Exactly 3000 ms is already enough: the next draw withdraws the request for the text.
    rig_.clock.Advance(3000);
    rig_.drawer->DrawLevelMarkers();
    EXPECT_EQ(rig_.state->GetTrigLevelActive(), 0);
}

TEST_F(LevelMarkersTest, NothingIsDrawnWhereLevelsDoNotApply)
{
    const std::vector<std::function<void(ReadoutRig&)>> hiders{
        [](ReadoutRig& r) { r.SetView([](KeoViewState& v) { v.fftView = 2; }); },
        [](ReadoutRig& r) { r.SetView([](KeoViewState& v) { v.timeBaseMode = 1; }); },
        [](ReadoutRig& r) { r.state->SetTrigSource(2); },
        [](ReadoutRig& r) { r.Put(sf::kTrigCoupling, int16_t{1}); },
        [](ReadoutRig& r) { r.Put(sf::kTrigCoupling, int16_t{3}); },
        [](ReadoutRig& r) { r.Put(sf::kIndependentMode, int16_t{1}); },
    };
    for (size_t i = 0; i < hiders.size(); ++i) {
        // Each condition gets a rig of its own, so that it must hide the markers without help from
        // an earlier one.
        ReadoutRig rig;
        hiders[i](rig);
        rig.trigger.drawCode[1] = 0;
        rig.drawer->DrawLevelMarkers();
        // Columns 600 to 799 take in both places where the glyph can stand, 653 and 733.
        EXPECT_FALSE(rig.HasInk(1, 0, keo_draw::kRows, 600, 800, 0xE6E6E6)) << "case " << i;
    }
}

}  // namespace
