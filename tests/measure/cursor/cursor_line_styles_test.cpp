// Which lines each cursor type shows for each selected line and mode.

#include <gtest/gtest.h>

#include "measure/cursor/cursor_line_styles.h"

namespace {

using enum CursorLineStyle;

// Checks CursorLineStylesFor against a table of type, selected line and track mode. The four
// wanted styles stand in the order of the line numbers: the two vertical lines first, then the two
// horizontal ones. The selected line is solid, and track mode makes its partner solid too.
TEST(CursorLineStylesTest, EveryTypeLineAndModeCase)
{
    const struct {
        int type;
        uint8_t line;
        bool track;
        // With SCREEN the pair that is not selected stays dashed even in track mode. A selected
        // line that the type does not have, such as 2 for TIME, gives the empty set, and so does
        // the unknown type 7.
        CursorLineStyles want;
    } kCases[] = {
        {cursor_type::kTime, 0, false, {kSolid, kDashed, kNone, kNone}},
        {cursor_type::kTime, 0, true, {kSolid, kSolid, kNone, kNone}},
        {cursor_type::kTime, 1, false, {kDashed, kSolid, kNone, kNone}},
        {cursor_type::kTime, 1, true, {kSolid, kSolid, kNone, kNone}},
        {cursor_type::kTime, 2, false, {}},
        {cursor_type::kTime, 3, true, {}},
        {cursor_type::kVoltage, 2, false, {kNone, kNone, kSolid, kDashed}},
        {cursor_type::kVoltage, 2, true, {kNone, kNone, kSolid, kSolid}},
        {cursor_type::kVoltage, 3, false, {kNone, kNone, kDashed, kSolid}},
        {cursor_type::kVoltage, 0, false, {}},
        {cursor_type::kVoltage, 1, true, {}},
        {cursor_type::kScreen, 0, false, {kSolid, kDashed, kDashed, kDashed}},
        {cursor_type::kScreen, 1, false, {kDashed, kSolid, kDashed, kDashed}},
        {cursor_type::kScreen, 1, true, {kSolid, kSolid, kDashed, kDashed}},
        {cursor_type::kScreen, 2, false, {kDashed, kDashed, kSolid, kDashed}},
        {cursor_type::kScreen, 3, false, {kDashed, kDashed, kDashed, kSolid}},
        {cursor_type::kScreen, 3, true, {kDashed, kDashed, kSolid, kSolid}},
        {cursor_type::kScreen, 4, false, {}},
        {7, 0, false, {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CursorLineStylesFor(c.type, c.line, c.track), c.want)
            << "type " << c.type << " line " << int{c.line} << " track " << c.track;
}

}  // namespace
