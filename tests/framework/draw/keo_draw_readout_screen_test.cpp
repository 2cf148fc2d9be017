// The readouts on whole screens composed by DrawScreen, read from the frame on screen.

#include <gtest/gtest.h>

#include "menu_widget_rig.h"

namespace {

namespace sf = state_field;

constexpr uint32_t kText = 0xE6E6E6;

class ReadoutScreenTest : public ::testing::Test {
protected:
    // CH1 on at 1 V/div, DC, 10X, position 127; CH2 on at 500 mV/div, AC; 1 ms/div; Auto depth
    // 7000; edge trigger on CH1, rising, level code 150; stopped; the counter on.
    void SetKnownInstrumentState()
    {
        rig_.vertical.ch[0].scale = {1.0, 2};
        rig_.vertical.ch[0].probe = 4;
        rig_.vertical.ch[1].scale = {500.0, 1};
        rig_.vertical.ch[1].coupling = 1;
        rig_.vertical.ch[1].pos = 100;
        rig_.horizontal.timebase = {21, 21};
        rig_.horizontal.autoDepth = 7000;
        rig_.horizontal.trigPx = {350, 350};
        rig_.trigger.drawCode[1] = 150;
        rig_.Put(sf::kSourceOnMask, uint16_t{3});
        rig_.Put(sf::kAcqOnMask, uint16_t{3});
        rig_.Put(sf::kChOnCount, int16_t{2});
        rig_.state->SetMemDepth(0);
        rig_.state->SetRunStatus(0, run_status::kStop);
        rig_.state->SetCymometerOn(1);
        rig_.state->SetMenuTimeout(3);  // the column never hides by itself
        rig_.state->RequestRedraw();
    }

    uint32_t Shown(int row, int col) { return rig_.At(5, row, col); }

    MenuWidgetRig rig_;
};

TEST_F(ReadoutScreenTest, AKnownInstrumentStateShowsItsReadouts)
{
    SetKnownInstrumentState();
    ASSERT_TRUE(rig_.Pass());
    const auto [first, last] = rig_.InkColumns(5, 5, 25, 60, 240, kText);
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 148, 6);
    EXPECT_TRUE(rig_.PictureAt(5, 2, 4, 20));
    EXPECT_TRUE(rig_.PictureAt(5, 455, 40, 57));
    EXPECT_TRUE(rig_.HasInk(5, 449, 477, 62, 200, 0xFFCC00));
    EXPECT_TRUE(rig_.PictureAt(5, 455, 212, 56));
    EXPECT_TRUE(rig_.PictureAt(5, 9, 613, 82, 32 - 5));
    EXPECT_TRUE(rig_.PictureAt(5, 228, 28, 192));
    EXPECT_EQ(rig_.drawer->LevelMarkerPosition(), (std::pair<int, int>{28, 653}));
    EXPECT_TRUE(rig_.HasInk(5, 28, 48, 653, 667, kText));

    rig_.state->ToggleMenuShown();
    rig_.state->RequestRedraw();
    ASSERT_TRUE(rig_.Pass());
    EXPECT_EQ(rig_.drawer->LevelMarkerPosition(), (std::pair<int, int>{28, 733}));
    EXPECT_TRUE(rig_.HasInk(5, 28, 48, 733, 760, kText));
}

}  // namespace
