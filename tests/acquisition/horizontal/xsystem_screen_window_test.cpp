/*
 * Checks how a view window in samples is cut to the valid part of the record and becomes a start
 * position, a first and last pixel and a step per pixel. The window is written straight into the
 * record fields after the time base is applied, then ApplyScreenWindow runs and the register log
 * is read back. Mode 1 programs the board, while mode 0 just updates the stored pixels.
 */
#include <gtest/gtest.h>

#include "xsystem_rig.h"

namespace hf = horizontal_field;

namespace {

constexpr int64_t kCentre = 35'000'000;
// 1 us/div: 20 samples a pixel, the record's valid part 35,000,000 -/+ 7000.
constexpr int64_t kL = kCentre - 7000;
constexpr int64_t kU = kCentre + 7000;

struct WindowCase {
    const char* name;
    int64_t first;  // the view window; the screen shows 14,000 samples
    int selector;
    int64_t start;
    int startPx;
    int endPx;
    int dots;
};

}  // namespace

TEST(XsystemScreenWindow, RunningWindowAgainstTheRecord)
{
    // At 20 samples a pixel, the 2000 samples outside the record cost 100 pixels on that side. The
    // step is samples per pixel x 16: 20 x 16 = 320, or 40 x 16 = 640 when the same window fills
    // 350 pixels.
    const WindowCase cases[] = {
        {"inside", kL, 1, kL - kCentre, 0, 699, 320},
        {"none", kU + 100, 1, 0, 700, 700, 320},
        {"begins before", kL - 2000, 1, kL - kCentre, 100, 699, 320},
        {"ends after", kL + 2000, 1, kL + 2000 - kCentre, 0, 600, 320},
        {"half layout", kL, 0, kL - kCentre, 0, 349, 640},
    };
    for (const WindowCase& c : cases) {
        XsystemRig x;
        x.LoadCentred();
        x.ApplyIndex(12);
        x.xsystem.SetActiveRecordSel(c.selector);
        x.SetRecord(0, hf::kViewFirst, c.first);
        x.SetRecord(0, hf::kViewLast, c.first + 14'000);
        const size_t first = x.rig.board.WriteCount();
        x.xsystem.ApplyScreenWindow(1, 0);
        const RegWrites writes = x.rig.board.WritesSince(first);
        // A negative start is held as a 32-bit two's complement pair, which LastPair returns
        // unsigned.
        EXPECT_EQ(LastPair(writes, 140, 142), static_cast<uint32_t>(c.start)) << c.name;
        EXPECT_EQ(LastValue(writes, 164), c.startPx) << c.name;
        EXPECT_EQ(LastValue(writes, 166), c.endPx) << c.name;
        EXPECT_EQ(LastPair(writes, 132, 134), c.dots) << c.name;
        EXPECT_EQ(x.xsystem.GetStartPx(0), c.startPx) << c.name;
        EXPECT_EQ(LastValue(writes, 94), c.startPx == 700 ? 1 : 0) << c.name;
        ASSERT_FALSE(writes.empty()) << c.name;
        EXPECT_EQ(writes.front(), RegWrite(128, 1)) << c.name;
    }
}

TEST(XsystemScreenWindow, ModeZeroStoresWithoutProgramming)
{
    XsystemRig x;
    x.LoadCentred();
    x.ApplyIndex(12);
    x.SetRecord(0, hf::kViewFirst, kU + 100);
    x.SetRecord(0, hf::kViewLast, kU + 14'100);
    const size_t first = x.rig.board.WriteCount();
    EXPECT_EQ(x.xsystem.ApplyScreenWindow(0, 0), 0);
    EXPECT_TRUE(x.rig.board.WritesSince(first).empty());
    // Pixel 700, one past the last column, marks a window with nothing to show.
    EXPECT_EQ(x.xsystem.GetStartPx(0), 700);
    EXPECT_EQ(x.xsystem.GetEndPx(0), 700);
    EXPECT_EQ(x.xsystem.ApplyScreenWindow(0, 3), -1);
}
