/*
 * Checks a printf-style function that formats a shell command, hands it to a runner and maps the
 * runner's wait status to a small result. A fake runner stands in for the shell: it records the
 * commands it is given and returns a status fixed in advance, so no command is really run. Most
 * tests pass the runner in directly; the last two go through the globally installed one.
 */
#include "core/text/system_printf.h"

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class FakeRunner final : public CommandRunner {
public:
    // The status is in the encoded form that wait calls give, not a plain exit code, which is why
    // codes go through ExitStatus.
    explicit FakeRunner(int status = ExitStatus(0)) : status_(status) {}

    int RunShell(std::string_view command) override
    {
        shellCommands.emplace_back(command);
        return status_;
    }
    int RunArgv(std::span<const std::string>) override { return -1; }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view command) override { refused.emplace_back(command); }

    std::vector<std::string> shellCommands;
    std::vector<std::string> refused;

private:
    int status_;
};

TEST(SystemPrintfOn, MapsTheWaitStatus)
{
    struct Case {
        int status;
        int expected;
    };
    // Only a clean exit with code 0 gives 1. Another exit code or a bare signal number, meaning
    // that the command was killed, gives 0, and -1 from the runner stays -1.
    const Case cases[] = {
        {ExitStatus(0), 1}, {ExitStatus(3), 0}, {ExitStatus(255), 0}, {SIGKILL, 0}, {-1, -1},
    };
    for (const auto& c : cases) {
        FakeRunner runner(c.status);
        testing::internal::CaptureStderr();
        EXPECT_EQ(SystemPrintfOn(runner, "true"), c.expected) << "status " << c.status;
        const std::string console = testing::internal::GetCapturedStderr();
        // The console line is expected for -1 alone; a command that ran and failed is reported
        // through the result only.
        EXPECT_EQ(console.find("_SystemPrintf") != std::string::npos, c.status == -1) << console;
        EXPECT_EQ(runner.shellCommands, std::vector<std::string>{"true"});
    }
}

TEST(SystemPrintfOn, FormatsTheCommand)
{
    FakeRunner runner;
    EXPECT_EQ(SystemPrintfOn(runner, "echo %d > %s/duty_cycle", 750, "/sys/pwm0"), 1);
    EXPECT_EQ(runner.shellCommands, std::vector<std::string>{"echo 750 > /sys/pwm0/duty_cycle"});
}

TEST(SystemPrintfOn, RunsACommandThatFillsTheBufferExactly)
{
    FakeRunner runner;
    // The limit itself is still allowed: all of its characters must arrive, with nothing cut and
    // nothing refused.
    const std::string command(kSystemPrintfMaxCommand, 'x');
    EXPECT_EQ(SystemPrintfOn(runner, "%s", command.c_str()), 1);
    EXPECT_EQ(runner.shellCommands, std::vector<std::string>{command});
    EXPECT_TRUE(runner.refused.empty());
}

// A cut command could act on another path; it is refused instead.
TEST(SystemPrintfOn, RefusesACommandLongerThanTheBuffer)
{
    const std::string prefix = "rm -rf /udisk/";
    // One length is just past the limit and the other well past it. The folder is filled up to
    // reach the full length: 600 less the 14 characters of the prefix leaves 586.
    for (const size_t length : {kSystemPrintfMaxCommand + 1, size_t{600}}) {
        FakeRunner runner;
        const std::string folder(length - prefix.size(), 'y');
        testing::internal::CaptureStderr();
        EXPECT_EQ(SystemPrintfOn(runner, "rm -rf /udisk/%s", folder.c_str()), -1) << length;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(runner.shellCommands.empty()) << length;
        ASSERT_EQ(runner.refused.size(), 1u) << length;
        // The runner is told of the refused command, but only its first kSystemPrintfMaxCommand
        // characters.
        EXPECT_EQ(runner.refused[0], (prefix + folder).substr(0, kSystemPrintfMaxCommand));
    }
}

class SystemPrintf : public testing::Test {
protected:
    // The runners are locals of the test bodies, so the global pointer is cleared before a later
    // test could use a destroyed one.
    void TearDown() override { InstallCommandRunner(nullptr); }
};

TEST_F(SystemPrintf, RunsOnTheInstalledRunner)
{
    FakeRunner runner(ExitStatus(2));
    InstallCommandRunner(&runner);
    EXPECT_EQ(_SystemPrintf("beep %d", 3), 0);
    EXPECT_EQ(runner.shellCommands, std::vector<std::string>{"beep 3"});
}

TEST_F(SystemPrintf, RefusesWithoutARunner)
{
    InstallCommandRunner(nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(_SystemPrintf("sync"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
