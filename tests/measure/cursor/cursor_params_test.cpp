// The cursor record's defaults and the XY layout the cursor page starts from.

#include <gtest/gtest.h>

#include "measure/cursor/cursor_params.h"

namespace {

// Checks a freshly built CursorParams, then what InitXyCursorLayout changes in it. At 50 columns a
// division, four divisions from the left edge is 50 + 200 = 250 and ten is 550.
TEST(CursorParamsTest, DefaultsPutTheLinesAtFourAndTenDivisionsAndLeaveTheXyCursorsAtZero)
{
    CursorParams params;
    for (const CursorLineSet& set : params.lines) {
        EXPECT_EQ(set.xA, 250);
        EXPECT_EQ(set.xB, 550);
        EXPECT_EQ(set.screenXA, 250);
        EXPECT_EQ(set.screenXB, 550);
        EXPECT_EQ(set.yA, 133);
        EXPECT_EQ(set.yB, 333);
        EXPECT_EQ(set.screenYA, 133);
        EXPECT_EQ(set.screenYB, 333);
    }
    // Each window starts as the full grid at scale 1.0, which is why the screen positions above
    // equal the stored ones.
    for (const CursorWindow& w : params.msWindows) {
        EXPECT_EQ(w.left, 50);
        EXPECT_EQ(w.right, 750);
        EXPECT_EQ(w.top, 33);
        EXPECT_EQ(w.bottom, 433);
        EXPECT_EQ(w.xScale, 1.0);
        EXPECT_EQ(w.yScale, 1.0);
    }
    EXPECT_EQ(params.xyAmpXA, 0);
    EXPECT_EQ(params.source, 0);

    // Until this call the XY positions are zero, which lies left of the plot.
    InitXyCursorLayout(params);
    EXPECT_EQ(params.xyAmpXA, 155);
    EXPECT_EQ(params.xyAmpXB, 225);
    EXPECT_EQ(params.xyAmpYA, 270);
    EXPECT_EQ(params.xyAmpYB, 340);
    EXPECT_EQ(params.xyTimeXA, 350);
    EXPECT_EQ(params.xyTimeXB, 450);
}

}  // namespace
