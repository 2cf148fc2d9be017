/*
 * Runs real commands through DeviceCommandRunner and checks the status or text that comes back.
 * RunShell takes a command line, RunArgv takes a ready-made word list, and ReadLine returns the
 * start of a pipeline's output. Tests that touch files first enter a scratch working directory,
 * because the commands use relative paths.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/board/device_command_runner.h"
#include "support/scratch_working_directory.h"

namespace {

namespace fs = std::filesystem;

TEST(DeviceCommandRunnerTest, ShellCommandsReportTheirExitStatus)
{
    struct Case {
        std::string_view command;
        int status;
    };
    const Case cases[] = {
        {"true", ExitStatus(0)},
        {"exit 3", ExitStatus(3)},
        {"false", ExitStatus(1)},
    };
    DeviceCommandRunner runner;
    for (const Case& c : cases)
        EXPECT_EQ(runner.RunShell(c.command), c.status) << c.command;
}

// A shell would find this mkdir first on PATH and leave a trace; the filesystem call does not.
TEST(DeviceCommandRunnerTest, FileCommandsNeverStartAShell)
{
    ScratchWorkingDirectory scratch;
    // Starting at -1 means the 0 checked below can only come from the call.
    int status = -1;
    {
        const ProgramShims shims(scratch.Path() / "shims", {"mkdir"});
        status = DeviceCommandRunner().RunShell("mkdir -p Data/Scpi");
    }

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::is_directory("Data/Scpi"));
    EXPECT_FALSE(fs::exists("ran-mkdir"));
}

TEST(DeviceCommandRunnerTest, ArgumentVectorsRunWithoutAShell)
{
    struct Case {
        std::vector<std::string> argv;
        int status;
    };
    // A bare name such as "true" is looked up without a shell. A program that cannot be found and
    // an empty vector both give -1, which is distinct from a program that ran and failed.
    const Case cases[] = {
        {{"/bin/sh", "-c", "exit 4"}, ExitStatus(4)},
        {{"true"}, ExitStatus(0)},
        {{"no-such-program-for-this-test"}, -1},
        {{}, -1},
    };
    DeviceCommandRunner runner;
    for (const Case& c : cases)
        EXPECT_EQ(runner.RunArgv(c.argv), c.status) << (c.argv.empty() ? "(empty)" : c.argv.front());
}

TEST(DeviceCommandRunnerTest, OutsideTextInAnArgumentStaysOneWord)
{
    ScratchWorkingDirectory scratch;
    // A shell would split this text at the blanks and run a second command at the semicolon.
    // Passed as one argument, it becomes the name of a single file.
    const std::vector<std::string> argv = {"touch", "a b; touch injected"};

    EXPECT_EQ(DeviceCommandRunner().RunArgv(argv), 0);
    EXPECT_EQ(TreeOf(scratch.Path()), (std::set<std::string>{"a b; touch injected"}));
}

TEST(DeviceCommandRunnerTest, ReadLineGivesTheFirstLineWithoutItsLineFeed)
{
    struct Case {
        std::string_view pipeline;
        std::optional<std::string> line;
    };
    // An empty first line and no output at all are different results: "echo" gives an empty
    // string, "true" gives nullopt. The 300 zeros check that a long line comes back whole, and
    // text with no line feed at its end still counts as a line.
    const Case cases[] = {
        {"echo hello", "hello"},
        {"printf 'one\\ntwo\\n'", "one"},
        {"printf 'no line feed'", "no line feed"},
        {"printf '%0300d\\nrest\\n' 0", std::string(300, '0')},
        {"echo", ""},
        {"true", std::nullopt},
    };
    DeviceCommandRunner runner;
    for (const Case& c : cases)
        EXPECT_EQ(runner.ReadLine(c.pipeline), c.line) << c.pipeline;
}

TEST(DeviceCommandRunnerTest, RefusedCommandsGoToTheConsole)
{
    testing::internal::CaptureStdout();
    DeviceCommandRunner().NoteRefused("rm -rf x");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "refused command: rm -rf x\n");
}

}  // namespace
