/*
 * Pins down the key table from both sides: which row a key code leads to, and what a few rows and
 * the closing row contain.
 */
#include "core/panel/key_map.h"

#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(KeyMap, RowsAreFoundByCodeUpToTheEndRow)
{
    struct Case {
        int code;
        int row;
    };
    // The closing row itself carries code -1, so a lookup of -1 has to report "not found" rather
    // than that row's index.
    const Case cases[] = {
        {70, 0}, {50, 28}, {278, 30}, {91, 24}, {33, 50}, {280, 63},
        {-1, -1}, {255, -1}, {500, -1}, {79, -1}, {0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyMapRowOf(c.code), c.row) << c.code;
}

TEST(KeyMap, KeepsItsOwnSpellingsAndEndRow)
{
    EXPECT_EQ(std::string_view(KeyMap[6].name), "PRETIG_L");
    EXPECT_EQ(std::string_view(KeyMap[14].name), "TIRGGER_L");
    EXPECT_EQ(std::string_view(KeyMap[28].name), "MODE");
    EXPECT_EQ(std::string_view(KeyMap[30].name), "MODE");
    const KeyMapRow& end = KeyMap[kKeyMapKeys];
    EXPECT_EQ(std::string_view(end.name), "");
    EXPECT_EQ(end.code, -1);
    EXPECT_EQ(end.taskId, -1);
    EXPECT_EQ(end.locked, 0xFFFF);
}

}  // namespace
