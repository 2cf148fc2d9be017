/*
 * Exercises the zoom window, the memory bar and the scrolling that keeps the screen inside the
 * record. The zoom tests acquire at 200 us/div, latch those settings and switch zoom on, then move
 * the window or change its time base and read the start back from the register log. The memory bar
 * and scrolling tests skip the acquisition and write limits and screen positions straight into the
 * record fields, so the arithmetic can be followed with round numbers. Prompts report a refused or
 * limited move.
 */
#include <gtest/gtest.h>

#include "xsystem_rig.h"

namespace hf = horizontal_field;
namespace sf = state_field;

namespace {

constexpr int64_t kCentre = 35'000'000;

// A running 200 us/div acquisition with the zoom window switched on.
class ZoomWindow : public ::testing::Test {
protected:
    // The settings are latched before zoom goes on, because the window is placed relative to the
    // acquired time base. The writes of SetZoom are kept for the register test.
    void SetUp() override
    {
        x.LoadCentred();
        x.ApplyIndex(19);
        x.xsystem.LatchAcqSettings(0);
        x.SetState(sf::kZoomOn, int16_t{1});
        const size_t first = x.rig.board.WriteCount();
        x.xsystem.SetZoom(1);
        zoomOn = x.rig.board.WritesSince(first);
    }
    // Returns the window's first sample from registers 144 and 146, or -1 when the pair was not
    // written. Moves add up over successive calls.
    int64_t WindowStartAfter(int step)
    {
        const size_t first = x.rig.board.WriteCount();
        x.xsystem.ApplyZoomWindow(0, step);
        return LastPair(x.rig.board.WritesSince(first), 144, 146).value_or(-1);
    }
    XsystemRig x;
    RegWrites zoomOn;
};

}  // namespace

TEST_F(ZoomWindow, SwitchingOnSetsTheZoomRegisters)
{
    const RegWrites expected = {{130, 1}, {120, 0}};
    // The two writes must follow each other directly, in this order, but may stand anywhere in the
    // log.
    EXPECT_NE(std::search(zoomOn.begin(), zoomOn.end(), expected.begin(), expected.end()), zoomOn.end());
    EXPECT_EQ(x.xsystem.GetWindowTimebaseIndex(0), 18);
    // 100 us/div shows half the time of 200 us/div, so the window covers 350 of the 700 pixels,
    // centred from 175 to 525.
    EXPECT_FLOAT_EQ(x.xsystem.GetWindowWidthPx(0), 350.0f);
    EXPECT_EQ(x.Record(0, hf::kWindowFirstPx), 175);
    EXPECT_EQ(x.Record(0, hf::kWindowLastPx), 525);
}

TEST_F(ZoomWindow, SmallStepsMoveWindowPixelsLargeStepsFourTimesThat)
{
    const int64_t centred = WindowStartAfter(0);
    // 100 us/div over 200 us/div: 2000 samples per window pixel.
    EXPECT_EQ(WindowStartAfter(4) - centred, 4 * 2000);
    EXPECT_EQ(x.xsystem.GetWindowPos(0), 4);
    // Steps beyond 4 count fourfold: 5 becomes 20 pixels, so the window goes from 4 to 24, and -5
    // takes it back to 4.
    EXPECT_EQ(WindowStartAfter(5) - centred, 24 * 2000);
    EXPECT_EQ(x.xsystem.GetWindowPos(0), 24);
    EXPECT_EQ(WindowStartAfter(-5), centred + 4 * 2000);
}

TEST_F(ZoomWindow, TheWindowStaysInsideTheRecordWithPromptFive)
{
    x.rig.prompts.Clear();
    const int64_t start = WindowStartAfter(1000);
    // From the centre the window can move 350 pixels x 2000 samples = 700,000 samples before its
    // end meets the upper limit, which is the position checked below.
    EXPECT_EQ(x.rig.prompts.GetId(), 5);
    // The window's 700,000 samples end at the record's last sample.
    EXPECT_EQ(start, kCentre + 350 * 4000 - 1'400'000);
    EXPECT_EQ(x.xsystem.GetWindowPos(0), 350);
    x.rig.prompts.Clear();
    WindowStartAfter(-1000);
    EXPECT_EQ(x.rig.prompts.GetId(), 5);
    EXPECT_EQ(x.xsystem.GetWindowPos(0), -350);
}

TEST_F(ZoomWindow, ZoomTimeBaseNeverSlowerThanTheAcquiredOne)
{
    x.rig.prompts.Clear();
    EXPECT_EQ(x.xsystem.ApplyWindowTimebase(0, 1), 0);
    EXPECT_EQ(x.xsystem.GetWindowTimebaseIndex(0), 19);
    // After Clear the id is -1, so this shows that the step onto the acquired index itself raised
    // no prompt; the next step does.
    EXPECT_EQ(x.rig.prompts.GetId(), -1);
    x.xsystem.ApplyWindowTimebase(0, 1);
    EXPECT_EQ(x.xsystem.GetWindowTimebaseIndex(0), 19);
    EXPECT_EQ(x.rig.prompts.GetId(), 0);
}

TEST_F(ZoomWindow, WindowTimeBaseFromAnExactValue)
{
    EXPECT_EQ(x.xsystem.SetWindowTimebaseValue(0, 5e-5), 17);
    EXPECT_EQ(x.xsystem.GetWindowTimebaseIndex(0), 17);
    // 30 us lies between two steps and is refused, unlike in SetTimebaseValue, which falls to the
    // step below.
    EXPECT_EQ(x.xsystem.SetWindowTimebaseValue(0, 3e-5), -1);
}

TEST(XsystemZoom, RefusedOutsideZoomAndXY)
{
    XsystemRig x;
    x.LoadCentred();
    EXPECT_EQ(x.xsystem.ApplyZoomWindow(0, 1), -1);
    EXPECT_EQ(x.xsystem.ApplyWindowTimebase(0, 1), -1);
}

TEST(XsystemZoom, BelowIndexFourTheWindowKeepsTheAcquiredIndex)
{
    XsystemRig x;
    x.LoadCentred();
    x.ApplyIndex(3);
    x.xsystem.LatchAcqSettings(0);
    x.SetState(sf::kZoomOn, int16_t{1});
    x.xsystem.SetZoom(1);
    // One step faster would be index 2, which has no time base.
    EXPECT_EQ(x.xsystem.GetWindowTimebaseIndex(0), 3);
}

TEST(XsystemMemoryBar, MapsTheScreenOntoTheBar)
{
    struct Case {
        int64_t first;
        int64_t last;
        int64_t trigPos;
        int start;
        int end;
        int centre;
        int marker;
        int outside;
    };
    constexpr int64_t kL = kCentre - 74'000;  // a 148,000-sample record: 1000 samples per bar pixel
    constexpr int64_t kU = kCentre + 74'000;
    // The bar is 148 pixels wide. A screen narrower than 4 pixels is widened evenly on both sides,
    // so its centre stays put: 10 to 12 becomes 9 to 13. The marker is held between 3 and 140, and
    // a trigger outside the record sets the outside flag instead; -1 leaves the marker unchecked.
    const Case cases[] = {
        {kL, kU, kCentre, 0, 148, 74, 74, 0},                   // the whole record
        {kL + 10'000, kL + 12'000, kCentre, 9, 13, 11, 74, 0},  // 2 wide: widened by 1
        {kL + 50'000, kL + 50'100, kCentre, 48, 52, 50, 74, 0}, // 0 wide: widened by 2
        {kL, kU, kL + 500, 0, 148, 74, 3, 0},                   // marker kept at 3
        {kL, kU, kU, 0, 148, 74, 140, 0},                       // and at 140
        {kL, kU, kL - 1, 0, 148, 74, -1, 1},                    // trigger before the record
    };
    XsystemRig x;
    x.LoadCentred();
    for (const Case& c : cases) {
        x.SetRecord(0, hf::kLowerLimit, kL);
        x.SetRecord(0, hf::kUpperLimit, kU);
        x.SetRecord(0, hf::kScreenFirst, c.first);
        x.SetRecord(0, hf::kScreenLast, c.last);
        x.SetRecord(0, hf::kTrigPos, c.trigPos);
        // A value no case expects, so a marker left over from the previous case can't pass for a
        // new one.
        x.SetRecord(0, hf::kBarTrigPx, uint16_t{0xFFFF});
        ASSERT_EQ(x.xsystem.UpdateMemoryBar(0), 0);
        EXPECT_EQ(x.Record(0, hf::kBarWindowStart), c.start) << c.first;
        EXPECT_EQ(x.Record(0, hf::kBarWindowEnd), c.end) << c.first;
        EXPECT_EQ(x.Record(0, hf::kBarCentre), c.centre) << c.first;
        EXPECT_EQ(x.Record(0, hf::kBarTrigOutside), c.outside) << c.trigPos;
        if (c.marker >= 0) {
            EXPECT_EQ(x.Record(0, hf::kBarTrigPx), c.marker) << c.trigPos;
        }
    }
    EXPECT_EQ(x.xsystem.UpdateMemoryBar(3), -1);
}

TEST(XsystemKeepWindow, ScrollsTheScreenBackIntoTheRecord)
{
    struct Case {
        int64_t first;
        int64_t last;
        int result;
        std::vector<std::pair<int, int>> keys;
    };
    constexpr int64_t kL = kCentre - 7000;  // 7000-sample screens: 10 samples a pixel
    constexpr int64_t kU = kCentre + 7000;
    // What counts is the centre of the screen, not its edges. A centre 100 samples before the
    // record gives 3 and key 73 ten times, at 10 samples a pixel; 200 past the end gives 2 and key
    // 74 twenty times. A centre exactly on the limit still reports the side but needs no key. A
    // screen of zero width is left alone, since it has no samples per pixel to divide by.
    const Case cases[] = {
        {kCentre - 3500, kCentre + 3500, 0, {}},
        {kL - 3500 - 100, kL + 3500 - 100, 3, {{73, 10}}},
        {kL - 3500, kL + 3500, 3, {}},
        {kU - 3500 + 200, kU + 3500 + 200, 2, {{74, 20}}},
        {kCentre, kCentre, 0, {}},
    };
    XsystemRig x;
    x.LoadCentred();
    for (const Case& c : cases) {
        // The sink appends to the list, so keys from the previous case have to go first.
        x.keys.clear();
        x.SetRecord(0, hf::kLowerLimit, kL);
        x.SetRecord(0, hf::kUpperLimit, kU);
        x.SetRecord(0, hf::kScreenFirst, c.first);
        x.SetRecord(0, hf::kScreenLast, c.last);
        EXPECT_EQ(x.xsystem.KeepWindowInRecord(0), c.result) << c.first;
        EXPECT_EQ(x.keys, c.keys) << c.first;
    }
    // A record of one sample: the centre is at its start and at its end, and the end wins.
    x.SetRecord(0, hf::kLowerLimit, kCentre);
    x.SetRecord(0, hf::kUpperLimit, kCentre);
    x.SetRecord(0, hf::kScreenFirst, kCentre - 3500);
    x.SetRecord(0, hf::kScreenLast, kCentre + 3500);
    x.keys.clear();
    EXPECT_EQ(x.xsystem.KeepWindowInRecord(0), 2);
    EXPECT_TRUE(x.keys.empty());
}

TEST(XsystemKeepWindow, ZoomSendsNoKey)
{
    XsystemRig x;
    x.LoadCentred();
    x.SetState(sf::kZoomOn, int16_t{1});
    // With zoom on, the window is held against these limits instead of kLowerLimit and
    // kUpperLimit.
    x.SetRecord(0, hf::kOwnLowerLimit, kCentre - 1000);
    x.SetRecord(0, hf::kOwnUpperLimit, kCentre + 1000);
    x.SetRecord(0, hf::kWindowFirst, kCentre - 100);
    x.SetRecord(0, hf::kWindowLast, kCentre + 100);
    x.SetRecord(0, hf::kWindowSamplesPerPixel, 1.0);
    x.SetRecord(0, hf::kWindowPos, int64_t{0});
    EXPECT_EQ(x.xsystem.KeepWindowInRecord(0), 0);
    // At 1 sample a pixel, -900 would put the 200-sample window at -1000 to -800, its edge on the
    // lower limit. The codes differ from the unzoomed case: 2 stands for the lower side here and 3
    // for the upper.
    x.SetRecord(0, hf::kWindowPos, int64_t{-900});
    EXPECT_EQ(x.xsystem.KeepWindowInRecord(0), 2);
    x.SetRecord(0, hf::kWindowPos, int64_t{900});
    EXPECT_EQ(x.xsystem.KeepWindowInRecord(0), 3);
    EXPECT_TRUE(x.keys.empty());
}
