// Knob steps of a line pair, the step size, and the conversions between sample codes and
// screen places.

#include <gtest/gtest.h>

#include "core/util/decade_math.h"
#include "framework/menu/menu_keys.h"
#include "measure/cursor/cursor_line_styles.h"
#include "measure/cursor/cursor_positions.h"

namespace {

// Exercises the cursor arithmetic on plain values, without a layer or a screen. Knob events go
// through StepYtLines, which changes a CursorLineSet in place, and the mapping functions turn
// stored positions or sample codes into screen places. A CursorRange includes both ends, so the
// last row is 432 and not the grid's end at 433.
constexpr CursorRange kRows{33, 432};

// Turns are coarse unless a test passes a nonzero `fine`, which matters once the count goes above
// 5.
KeyArg Knob(uint16_t code, uint16_t count, uint32_t fine = 0) { return {code, count, fine}; }

TEST(CursorPositionsTest, StepSizeIsFifteenOnlyForAFastCoarseTurn)
{
    const struct {
        uint16_t count;
        uint32_t fine;
        // A coarse count up to 5 is taken as it is and 6 or more becomes 15. A fine turn keeps its
        // count, even 100.
        int step;
    } kCases[] = {{8, 0, 15}, {8, 1, 8}, {5, 0, 5}, {6, 0, 15}, {1, 0, 1}, {100, 1, 100}};
    for (const auto& c : kCases)
        EXPECT_EQ(CursorStepSize(Knob(menu_key::kSelectRight, c.count, c.fine)), c.step) << c.count << " " << c.fine;
}

TEST(CursorPositionsTest, TrackModeMovesBothTimeLinesAndStopsOnTheEdge)
{
    const struct {
        uint16_t a;
        uint16_t b;
        uint16_t code;
        uint16_t wantA;
        // Both lines move by the same amount, cut to what the leading line has left, so their
        // distance is kept. From 60 and 300 a left turn of 15 can only go 10, to 50 and 290. From
        // 600 and 740 a right turn goes 9, to 609 and 749.
        uint16_t wantB;
    } kCases[] = {
        {100, 200, menu_key::kSelectLeft, 85, 185},
        {50, 200, menu_key::kSelectLeft, 50, 200},    // A already on the left edge
        {600, 740, menu_key::kSelectRight, 609, 749},  // B shifted back onto the edge
        {600, 749, menu_key::kSelectRight, 600, 749},
        {60, 300, menu_key::kSelectLeft, 50, 290},
    };
    for (const auto& c : kCases) {
        CursorLineSet lines;
        lines.xA = c.a;
        lines.xB = c.b;
        // The turn is fine, so the step is the plain count of 15. The range limits rows only; the
        // columns 50 and 749 come from StepYtLines itself.
        StepYtLines(lines, Knob(c.code, 15, 1), {cursor_type::kTime, cursor_line::kAx, true, kRows});
        EXPECT_EQ(lines.xA, c.wantA) << c.a << "/" << c.b;
        EXPECT_EQ(lines.xB, c.wantB) << c.a << "/" << c.b;
    }
}

TEST(CursorPositionsTest, IndependentModeMovesOnlyTheSelectedLineOfTheType)
{
    const struct {
        int type;
        uint8_t line;
        uint16_t code;
        // The initialiser gives xA, xB, the two screen columns, yA, yB and the two screen rows.
        // The loop compares only the four stored positions.
        CursorLineSet want;
    } kCases[] = {
        // A right turn moves a vertical line right and a horizontal line up.
        {cursor_type::kTime, cursor_line::kAx, menu_key::kSelectRight, {253, 550, 250, 550, 133, 333, 133, 333}},
        {cursor_type::kTime, cursor_line::kBx, menu_key::kSelectLeft, {250, 547, 250, 550, 133, 333, 133, 333}},
        {cursor_type::kVoltage, cursor_line::kAy, menu_key::kSelectRight, {250, 550, 250, 550, 130, 333, 133, 333}},
        {cursor_type::kVoltage, cursor_line::kBy, menu_key::kSelectLeft, {250, 550, 250, 550, 133, 336, 133, 333}},
        {cursor_type::kScreen, cursor_line::kBy, menu_key::kSelectRight, {250, 550, 250, 550, 133, 330, 133, 333}},
        // A line that does not belong to the type stays.
        {cursor_type::kTime, cursor_line::kAy, menu_key::kSelectRight, {250, 550, 250, 550, 133, 333, 133, 333}},
        {cursor_type::kVoltage, cursor_line::kAx, menu_key::kSelectRight, {250, 550, 250, 550, 133, 333, 133, 333}},
    };
    for (const auto& c : kCases) {
        CursorLineSet lines;
        // A coarse count of 3 is below the limit for fast turns, so the step is 3. Up means a
        // smaller row: 133 becomes 130.
        StepYtLines(lines, Knob(c.code, 3), {c.type, c.line, false, kRows});
        EXPECT_EQ(lines.xA, c.want.xA) << c.type << " " << int{c.line};
        EXPECT_EQ(lines.xB, c.want.xB) << c.type << " " << int{c.line};
        EXPECT_EQ(lines.yA, c.want.yA) << c.type << " " << int{c.line};
        EXPECT_EQ(lines.yB, c.want.yB) << c.type << " " << int{c.line};
    }
}

TEST(CursorPositionsTest, LinesNeverLeaveTheGridWhateverTheStep)
{
    CursorLineSet lines;
    lines.xA = 60;
    // 60 - 100 is below zero and still has to end on column 50.
    StepYtLines(lines, Knob(menu_key::kSelectLeft, 100, 1), {cursor_type::kTime, cursor_line::kAx, false, kRows});
    EXPECT_EQ(lines.xA, 50);
    // 50 + 65535 = 65585 does not fit in 16 bits, so the sum has to be limited before it is stored
    // as a position.
    StepYtLines(lines, Knob(menu_key::kSelectRight, 65535, 1), {cursor_type::kTime, cursor_line::kAx, false, kRows});
    EXPECT_EQ(lines.xA, 749);
    lines.yB = 40;
    StepYtLines(lines, Knob(menu_key::kSelectRight, 65535, 1), {cursor_type::kVoltage, cursor_line::kBy, false, kRows});
    EXPECT_EQ(lines.yB, 33);
    // SCREEN's horizontal pair in track mode stops on its window's edge.
    lines.yA = 200;
    lines.yB = 444;
    // The range ends one row above the window's bottom at 445. BY already stands on that last row,
    // so a left turn, which moves down, must leave AY at 200 as well.
    StepYtLines(lines, Knob(menu_key::kSelectLeft, 1), {cursor_type::kScreen, cursor_line::kAy, true, {165, 444}});
    EXPECT_EQ(lines.yA, 200);
    EXPECT_EQ(lines.yB, 444);
}

TEST(CursorPositionsTest, ScreenPositionsFollowTheWindow)
{
    CursorLineSet lines;
    // Positions are scaled from the grid's corner (50, 33) into the window: row 133 goes to 165 +
    // 100 * 0.7 = 235 and row 333 to 165 + 300 * 0.7 = 375. With an x scale of 1.0 the columns
    // stay.
    MapCursorLineSet(lines, {50, 750, 165, 445, 1.0, 0.7});
    EXPECT_EQ(lines.screenXA, 250);
    EXPECT_EQ(lines.screenXB, 550);
    EXPECT_EQ(lines.screenYA, 235);
    EXPECT_EQ(lines.screenYB, 375);
    MapCursorLineSet(lines, {50, 750, 241, 441, 1.0, 0.5});
    EXPECT_EQ(lines.screenYA, 291);
    EXPECT_EQ(lines.screenYB, 391);
}

TEST(CursorPositionsTest, SampleCodesMapToRowsAndXyPlaces)
{
    // One code is two rows and higher codes lie higher up: 433 - 2 * (227 - 27) = 33.
    EXPECT_EQ(CursorCodeToRow(227), 33);
    EXPECT_EQ(CursorCodeToRow(127), 233);
    EXPECT_EQ(CursorCodeToRow(27), 433);
    const struct {
        uint8_t code;
        uint16_t row;
    } kSpan[] = {{26, 433}, {27, 433}, {127, 233}, {227, 33}, {228, 33}};
    // Codes beyond 27..227 are clamped to the nearer end, so 26 and 27 give the same row.
    // IsInSpan200 is what tells them apart.
    for (const auto& c : kSpan)
        EXPECT_EQ(MapSpan200(c.code, 33, 433), c.row) << int{c.code};
    EXPECT_FALSE(IsInSpan200(26));
    EXPECT_FALSE(IsInSpan200(228));
    const struct {
        uint8_t code;
        uint16_t x;
        uint16_t y;
    } kXy[] = {{27, 50, 445}, {0, 50, 445}, {228, 329, 166}, {255, 329, 166}, {128, 190, 305}};
    for (const auto& c : kXy) {
        const XyLinePlace place = XyLineFromCode(c.code);
        EXPECT_EQ(place.x, c.x) << int{c.code};
        EXPECT_EQ(place.y, c.y) << int{c.code};
    }
}

}  // namespace
