/*
 * Checks how a path is chosen for each kind of board and how the kind is parsed from text. On the
 * simulated board absolute paths move under the given root; on the device every listed path comes
 * back unchanged.
 */
#include <gtest/gtest.h>

#include "platform/board_path.h"

namespace {

TEST(BoardPath, MapsAbsolutePathsUnderTheRootOnlyOnTheSimulatedBoard)
{
    struct Case {
        BoardKind kind;
        const char* path;
        const char* expected;
    };
    // Dot-dot steps are resolved before the root is put in front, so "/dev/../../../etc/passwd"
    // becomes "/etc/passwd" and then "/r/etc/passwd" and cannot climb out of "/r". Relative and
    // empty paths stay as they are, and "/dev/null" maps to the console file.
    const Case cases[] = {
        {BoardKind::Simulated, "/dev/ttymxc1", "/r/dev/ttymxc1"},
        {BoardKind::Simulated, "/home/user/Hardware/cal.bin", "/r/home/user/Hardware/cal.bin"},
        {BoardKind::Simulated, "/proc/net/dev", "/r/proc/net/dev"},
        {BoardKind::Simulated, "/dev/null", "/r/run/console"},
        {BoardKind::Simulated, "/dev/../../../etc/passwd", "/r/etc/passwd"},
        {BoardKind::Simulated, "Data/Menu/Language.txt", "Data/Menu/Language.txt"},
        {BoardKind::Simulated, "SN.txt", "SN.txt"},
        {BoardKind::Simulated, "", ""},
        {BoardKind::Device, "/dev/ttymxc1", "/dev/ttymxc1"},
        {BoardKind::Device, "/dev/null", "/dev/null"},
        {BoardKind::Device, "WebServer/static/config.json", "WebServer/static/config.json"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoardPathFor(c.kind, "/r", c.path), c.expected) << c.path;
}

TEST(BoardKind, ParsesOnlyTheTwoBoards)
{
    BoardKind kind = BoardKind::Device;
    EXPECT_TRUE(ParseBoardKind("sim", kind));
    EXPECT_EQ(kind, BoardKind::Simulated);
    EXPECT_TRUE(ParseBoardKind("device", kind));
    EXPECT_EQ(kind, BoardKind::Device);
    EXPECT_FALSE(ParseBoardKind("Sim", kind));
    EXPECT_FALSE(ParseBoardKind("", kind));
    // A refused text leaves the caller's value as the last accepted one set it.
    EXPECT_EQ(kind, BoardKind::Device);
}

}  // namespace
