/*
 * Runs scopeapp as a real process and checks how it starts, answers simctl and ends. Each case
 * prepares its own instance, and whatever it plants in the root, a socket or a board.json, must be
 * there before Start. The checks then read exit codes, captured output and files under the root.
 * With a bad board.json the start itself must fail.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/scopeapp_fixture.h"
#include "platform/sim/control/control_protocol.h"

namespace {

TEST(FirstStart, AnnouncesItselfAnswersAndStopsCleanly)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    ASSERT_TRUE(scope.Start()) << scope.Stderr();

    const ChildResult ping = scope.Simctl({"ping"});
    EXPECT_EQ(ping.exitCode, 0);
    EXPECT_EQ(ping.out, "pong\n");

    const std::string startLine = "scopeapp: simulated board, root " + scope.Root().string() + ", pid ";
    EXPECT_NE(scope.Stdout().find(startLine), std::string::npos) << scope.Stdout();
    EXPECT_NE(ReadWholeFile(scope.Root() / "sim" / "console.log").find(startLine), std::string::npos);

    const ChildResult unknown = scope.Simctl({"nosuch"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("error: "), std::string::npos) << unknown.err;
    EXPECT_TRUE(unknown.out.empty());

    const ChildResult second = scope.RunSecondInstance();
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.err.find("another instance"), std::string::npos) << second.err;
    EXPECT_EQ(scope.Simctl({"ping"}).exitCode, 0) << "the refused instance must leave the first one alone";

    EXPECT_EQ(scope.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(ControlSocketPath(scope.Root())));
    const ChildResult afterStop = scope.Simctl({"ping"});
    // Exit code 2 means simctl could not reach the socket; the unknown command above, answered by
    // a running instance, gave 1.
    EXPECT_EQ(afterStop.exitCode, 2);
    EXPECT_NE(afterStop.err.find("simctl.sock"), std::string::npos) << afterStop.err;
}

TEST(FirstStart, StaleSocketIsReplaced)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    MakeStaleSocket(ControlSocketPath(scope.Root()));
    ASSERT_TRUE(std::filesystem::exists(ControlSocketPath(scope.Root())));
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    EXPECT_EQ(scope.Simctl({"ping"}).exitCode, 0);
}

TEST(FirstStart, BoardJsonIsReadAtStart)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    scope.WriteBoardJson(R"("gateway": "10.1.2.3")");
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    const ChildResult board = scope.Simctl({"board"});
    EXPECT_EQ(board.exitCode, 0);
    EXPECT_NE(board.out.find("\"gateway\": \"10.1.2.3\""), std::string::npos) << board.out;
}

TEST(FirstStart, BadBoardJsonStopsTheStart)
{
    struct Case {
        const char* text;
        const char* position;
    };
    // The trailing comma breaks the syntax, so the error gives a byte position; the misspelt key
    // is valid JSON, so the error gives its path.
    const Case cases[] = {
        {"{\"gateway\": \"10.0.0.1\",\n}", "at byte "},
        {R"({"gatway": "10.0.0.1"})", "at /gatway"},
    };
    for (const auto& c : cases) {
        ScopeAppInstance scope;
        ASSERT_TRUE(scope.Prepared());
        // The text is the whole file, braces included, unlike WriteBoardJson's bare members. The
        // temporary stream closes here, before Start reads it.
        std::ofstream(scope.Root() / "sim" / "board.json") << c.text;
        EXPECT_FALSE(scope.Start()) << c.text;
        // A time-out yields no value and counts as 0, so a process still running after 5000 ms
        // fails too.
        EXPECT_NE(scope.WaitForExit(5000).value_or(0), 0) << c.text;
        const std::string err = scope.Stderr();
        EXPECT_NE(err.find("board.json"), std::string::npos) << err;
        EXPECT_NE(err.find(c.position), std::string::npos) << err;
    }
}

}  // namespace
