/*
 * Checks that the simulated command runner sorts a command by its exact text, imitates or records
 * it without starting a program, and writes one log line for it. A call enters through RunShell,
 * RunArgv, ReadLine or NoteRefused; the tests then compare the returned status or text, the PWM
 * and backlight state, the parsed commands.log and the folder tree. OneCommand bundles this for a
 * single call: make the entries, take a Snapshot, run the command, then call ExpectLoggedOnce.
 * Tests about order, appending and threads use a runner directly, because they need several calls
 * in one log.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/sim/devices/sim_command_runner.h"
#include "support/scratch_working_directory.h"

namespace {

namespace fs = std::filesystem;

// The match is exact: the same pipeline with one space added at its end is logged as unknown.
constexpr std::string_view kGatewayPipeline = "ip route | grep default | awk '{print $3}'";

// One line of commands.log, in the form time, tab, disposition, tab, text.
struct LogLine {
    // Stays -1 when the time could not be read, which no comparison with a real start time
    // accepts.
    int64_t ms = -1;
    std::string disposition;
    std::string text;
};

// Splits each line at its first two tabs only. A missing log gives an empty list, because getline
// fails at once.
std::vector<LogLine> ReadLog(const fs::path& root)
{
    std::vector<LogLine> lines;
    std::ifstream log(root / "sim" / "commands.log");
    for (std::string line; std::getline(log, line);) {
        LogLine parsed;
        const size_t firstTab = line.find('\t');
        // With no first tab, npos + 1 wraps to 0 and this search also finds nothing, so the check
        // below rejects the line.
        const size_t secondTab = line.find('\t', firstTab + 1);
        if (firstTab != std::string::npos && secondTab != std::string::npos) {
            // The number must fill the whole field: for "12x" the parse stops before the tab and
            // the time goes back to -1.
            const auto [end, error] = std::from_chars(line.data(), line.data() + firstTab, parsed.ms);
            if (error != std::errc() || end != line.data() + firstTab)
                parsed.ms = -1;
            // For "15\trecorded\treboot" the tabs are at 2 and 11, so this takes 11 - 2 - 1 = 8
            // characters from position 3, "recorded".
            parsed.disposition = line.substr(firstTab + 1, secondTab - firstTab - 1);
            parsed.text = line.substr(secondTab + 1);
        }
        // A line that does not parse is kept with its defaults, so that it still counts and a
        // stray line breaks the expected total.
        lines.push_back(parsed);
    }
    return lines;
}

// Puts all five fields into one string, so a single comparison covers the whole state and a
// failure shows both sides in readable form.
std::string Describe(const SimPwmState& pwm)
{
    return "exported " + std::to_string(pwm.exported) + ", period " + std::to_string(pwm.period) + ", duty " +
           std::to_string(pwm.duty) + ", enabled " + std::to_string(pwm.enabled) + ", enables " +
           std::to_string(pwm.enableCount);
}

// Programs the firmware starts from its working directory, and on PATH the programs the
// commands name; each leaves "ran-<name>" behind if anything ever starts it.
void MakeProgramsThatMustNotRun()
{
    // These are started by relative path, so shims on PATH would not catch them; they have to
    // stand in the working directory itself.
    MakeEntry("WebServer/webserver*");
    MakeEntry("frp/frpc*");
    MakeEntry("frp/frp_0.34.0_linux_arm/frpc*");
}

// Covers the programs that a shell would look up on PATH, including the parts of the gateway
// pipeline. A runner that really started one would leave a trace in the tree, and the comparison
// in ExpectLoggedOnce would fail.
ProgramShims ShimsForCommandedPrograms(const fs::path& folder)
{
    return ProgramShims(folder, {"date", "reboot", "killall", "devmem2", "insmod", "rmmod", "udhcpc", "touch", "rm",
                                 "mkdir", "ip", "grep", "awk"});
}

// Runs one kind of call in a fresh working directory with a fresh runner and checks that
// it logged exactly one line and changed the tree only as expected.
class OneCommand {
public:
    // The body runs after scratch_ has been made, so the relative paths of the programs land in
    // the scratch directory.
    explicit OneCommand(std::string gateway = "192.168.7.1") : runner_(scratch_.Root(), std::move(gateway))
    {
        MakeProgramsThatMustNotRun();
    }

    // Call after making the entries a case needs.
    void Snapshot(const std::set<std::string>& removed, const std::set<std::string>& created)
    {
        // The expected tree is what exists now, less the removed entries and plus the created
        // ones. The runner is already built at this point, so anything its construction made
        // counts as present before the call.
        expectedTree_ = TreeOf(scratch_.Path());
        // erase returns 0 for an entry that is not there. Without this check, a misspelt name in a
        // table row would go unnoticed as a removal that never had to happen.
        for (const std::string& entry : removed)
            EXPECT_EQ(expectedTree_.erase(entry), 1u) << entry << " was never made";
        expectedTree_.insert(created.begin(), created.end());
        // Taken last, as the lower bound for the time in the log line.
        startMs_ = MonotonicMilliseconds();
    }

    // Needs an earlier Snapshot, which sets both the start time and the tree compared here.
    void ExpectLoggedOnce(std::string_view disposition, std::string_view text) const
    {
        // Read before the log is opened, so the slow file work does not widen the accepted time
        // span.
        const int64_t stopMs = MonotonicMilliseconds();
        const std::vector<LogLine> lines = ReadLog(scratch_.Root());
        // Stops here on any other count, because the lines below index the first entry.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_GE(lines[0].ms, startMs_);
        EXPECT_LE(lines[0].ms, stopMs);
        EXPECT_EQ(lines[0].disposition, disposition);
        EXPECT_EQ(lines[0].text, text);
        EXPECT_EQ(TreeOf(scratch_.Path()), expectedTree_);
    }

    SimCommandRunner& Runner() { return runner_; }

private:
    // The order of these members matters: shims_ and runner_ are initialized from scratch_, so it
    // has to come first.
    ScratchWorkingDirectory scratch_;
    ProgramShims shims_ = ShimsForCommandedPrograms(scratch_.Path() / "shims");
    SimCommandRunner runner_;
    std::set<std::string> expectedTree_;
    int64_t startMs_ = 0;
};

// One row of the shell table. The defaults describe a command that returns 0 and changes nothing,
// so a row names just what differs. Designated initializers must follow the order of these fields.
struct ShellCase {
    std::string_view command;
    std::string_view disposition;
    // Unlisted commands expect ExitStatus(127), the code a shell gives for a command it cannot
    // find, so the caller sees an ordinary shell failure.
    int status = 0;
    std::string_view logged = {};  // the logged text, when it differs from the command
    // Entries to make before the command runs; a trailing slash marks a folder.
    std::vector<std::string_view> before = {};
    std::set<std::string> removed = {};
    // Each new folder level is listed. An absolute path such as /udisk/Storage/Decode appears
    // under simroot, while a relative one such as Data/Scpi is made in the working directory.
    std::set<std::string> created = {};
    // The full state after this one command on a fresh runner, so a row that sets the period
    // expects duty and the rest still at zero.
    SimPwmState pwm = {};
    // Empty means that no command has set a brightness, which is different from a brightness of 0.
    std::optional<int> backlight = std::nullopt;
};

// Rows are grouped by disposition: recorded only, emulated in the runner's state, carried out on
// files, and unknown. Spacing is part of a command's identity: "echo 1000000
// >/sys/class/pwm/pwmchip4/pwm0/period" is emulated, but with a space after ">" it is unknown.
// Values are checked too, so enable takes 0 or 1 but not 2, and brightness refuses -5 and
// 99999999999, which does not fit in 32 bits.
const ShellCase kShellCases[] = {
    {.command = "/etc/init.d/networking restart &", .disposition = "recorded"},
    {.command = "/etc/init.d/networking restart", .disposition = "recorded"},
    {.command = "echo 0 4 0 7 > /proc/sys/kernel/printk ", .disposition = "recorded"},
    {.command = "devmem2 0x20e0084 w 5", .disposition = "recorded"},
    {.command = "devmem2 0x20e0088 w 5", .disposition = "recorded"},
    {.command = "devmem2 0x20e008c w 5", .disposition = "recorded"},
    {.command = "date -s \"2024-3-9 7:5:0\"", .disposition = "recorded"},
    {.command = "date -s \"2031-12-31 23:59:59\"", .disposition = "recorded"},
    {.command = "killall -9 webserver", .disposition = "recorded"},
    {.command = "killall webserver", .disposition = "recorded"},
    {.command = "killall frpc", .disposition = "recorded"},
    {.command = "./WebServer/webserver &", .disposition = "recorded"},
    {.command = "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini\t&",
     .disposition = "recorded",
     .logged = "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini\\t&"},
    {.command = "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini  &", .disposition = "recorded"},
    {.command = "./frp/frpc -c frp/frpc.ini  &", .disposition = "recorded"},
    {.command = "insmod f_usbtmc.ko", .disposition = "recorded"},
    {.command = "rmmod usbtmc.ko", .disposition = "recorded"},
    {.command = "rmmod f_usbtmc.ko", .disposition = "recorded"},
    {.command = "udhcpc --now -i eth0 -t 1", .disposition = "recorded"},
    {.command = "reboot", .disposition = "recorded"},

    {.command = "echo 0 >\t/sys/class/pwm/pwmchip4/export",
     .disposition = "emulated",
     .logged = "echo 0 >\\t/sys/class/pwm/pwmchip4/export",
     .pwm = {.exported = true}},
    {.command = "echo 1000000 >/sys/class/pwm/pwmchip4/pwm0/period",
     .disposition = "emulated",
     .pwm = {.period = 1000000}},
    {.command = "echo 2500 >/sys/class/pwm/pwmchip4/pwm0/period", .disposition = "emulated", .pwm = {.period = 2500}},
    {.command = "echo 500000 >/sys/class/pwm/pwmchip4/pwm0/duty_cycle",
     .disposition = "emulated",
     .pwm = {.duty = 500000}},
    {.command = "echo 1 > /sys/class/pwm/pwmchip4/pwm0/enable",
     .disposition = "emulated",
     .pwm = {.enabled = true, .enableCount = 1}},
    {.command = "echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable", .disposition = "emulated"},
    {.command = "echo 55 > /sys/class/backlight/backlight/brightness", .disposition = "emulated", .backlight = 55},
    {.command = "echo 100 > /sys/class/backlight/backlight/brightness", .disposition = "emulated", .backlight = 100},

    {.command = "rm Data/Storage/Set/*.dat",
     .disposition = "filesystem",
     .before = {"Data/Storage/Set/a.dat", "Data/Storage/Set/a.txt", "Data/Storage/Wave/x.dat"},
     .removed = {"Data/Storage/Set/a.dat"}},
    {.command = "rm Data/Storage/Wave/*.wav",
     .disposition = "filesystem",
     .status = ExitStatus(1),
     .before = {"Data/Storage/Wave/w.txt"}},
    {.command = "rm -rf ./Data/Storage/*",
     .disposition = "filesystem",
     .before = {"Data/Storage/Set/a.dat", "Data/keep.txt"},
     .removed = {"Data/Storage/Set/", "Data/Storage/Set/a.dat"}},
    {.command = "mkdir -p /udisk/Storage/Decode",
     .disposition = "filesystem",
     .created = {"simroot/udisk/", "simroot/udisk/Storage/", "simroot/udisk/Storage/Decode/"}},
    {.command = "mkdir -p Data/Scpi", .disposition = "filesystem", .created = {"Data/", "Data/Scpi/"}},

    // Near misses of known commands, and commands nobody listed, never run. They are chosen
    // to do no harm even if a broken runner started them.
    {.command = "touch made-by-shell", .disposition = "unknown", .status = ExitStatus(127)},
    {.command = "killall -0 webserver", .disposition = "unknown", .status = ExitStatus(127)},
    {.command = "rm -rf ./Data/Storage", .disposition = "unknown", .status = ExitStatus(127), .before = {"Data/Storage/"}},
    {.command = "./WebServer/webserver", .disposition = "unknown", .status = ExitStatus(127)},
    {.command = "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini",
     .disposition = "unknown",
     .status = ExitStatus(127)},
    {.command = "date -s \"2024-3-9 7:5:\"", .disposition = "unknown", .status = ExitStatus(127)},
    {.command = "date -s \"2024-3-9 7:5:0:1\"", .disposition = "unknown", .status = ExitStatus(127)},
    {.command = "date -s \"2024-3-9 7:5:0\"x", .disposition = "unknown", .status = ExitStatus(127)},
    {.command = "echo 2 > /sys/class/pwm/pwmchip4/pwm0/enable", .disposition = "unknown", .status = ExitStatus(127)},
    {.command = "echo 1000000 > /sys/class/pwm/pwmchip4/pwm0/period",
     .disposition = "unknown",
     .status = ExitStatus(127)},
    {.command = "echo -5 > /sys/class/backlight/backlight/brightness",
     .disposition = "unknown",
     .status = ExitStatus(127)},
    {.command = "echo 99999999999 > /sys/class/backlight/backlight/brightness",
     .disposition = "unknown",
     .status = ExitStatus(127)},
    {.command = "echo 50 > /sys/class/backlight/backlight/brightness && touch made-by-shell",
     .disposition = "unknown",
     .status = ExitStatus(127)},
};

TEST(SimCommandRunnerTest, EachShellCommandIsLoggedOnceAndDoesOnlyWhatItsTableRowSays)
{
    for (const ShellCase& c : kShellCases) {
        SCOPED_TRACE(testing::Message() << "command \"" << c.command << "\"");
        // A new runner, log and directory for each row, so no count or state carries over from the
        // row before.
        OneCommand one;
        for (const std::string_view entry : c.before)
            MakeEntry(entry);
        // Has to come after the entries above and before the command; otherwise the tree would
        // lack them or already include the command's effect.
        one.Snapshot(c.removed, c.created);

        EXPECT_EQ(one.Runner().RunShell(c.command), c.status);
        // An empty logged field means the text is logged unchanged. Rows with a tab give the
        // escaped form instead.
        one.ExpectLoggedOnce(c.disposition, c.logged.empty() ? c.command : c.logged);
        EXPECT_EQ(Describe(one.Runner().Pwm()), Describe(c.pwm));
        EXPECT_EQ(one.Runner().Backlight(), c.backlight);
    }
}

// An argument vector is logged as its words joined by single spaces, with the same escaping as
// shell text.
TEST(SimCommandRunnerTest, OnlyKnownProgramsPassAsArgumentVectorsAndNoneRuns)
{
    struct Case {
        std::vector<std::string> argv;
        std::string_view disposition;
        int status;
        std::string_view logged;
    };
    // The second row hides a newline followed by "reboot" in an argument; escaped, it stays inside
    // one log line. An empty vector is refused with -1, yet still leaves a line with empty text.
    const Case cases[] = {
        {{"insmod", "usbtmc.ko", "USB_SN=SN0123"}, "argv", 0, "insmod usbtmc.ko USB_SN=SN0123"},
        {{"insmod", "usbtmc.ko", "USB_SN=a\tb\nreboot"}, "argv", 0, "insmod usbtmc.ko USB_SN=a\\tb\\nreboot"},
        {{"touch", "made-by-argv"}, "unknown", ExitStatus(127), "touch made-by-argv"},
        {{}, "refused", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "logged as \"" << c.logged << "\"");
        OneCommand one;
        one.Snapshot({}, {});
        EXPECT_EQ(one.Runner().RunArgv(c.argv), c.status);
        one.ExpectLoggedOnce(c.disposition, c.logged);
    }
}

TEST(SimCommandRunnerTest, OnlyTheDefaultRoutePipelineIsAnswered)
{
    struct Case {
        std::string gateway;
        std::string_view pipeline;
        std::optional<std::string> line;
        std::string_view disposition;
    };
    // An empty gateway stands for a board without a default route: the pipeline is still
    // recognized and logged as emulated, but there is no line to return. For unknown pipelines the
    // result is also empty, so only the disposition tells the two apart.
    const Case cases[] = {
        {"192.168.7.1", kGatewayPipeline, "192.168.7.1", "emulated"},
        {"10.1.2.254", kGatewayPipeline, "10.1.2.254", "emulated"},
        {"", kGatewayPipeline, std::nullopt, "emulated"},
        {"192.168.7.1", "ip route | grep default | awk '{print $3}' ", std::nullopt, "unknown"},
        {"192.168.7.1", "echo hello", std::nullopt, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.pipeline << "\" with gateway \"" << c.gateway << "\"");
        // The gateway is fixed when the runner is built, so each case needs its own.
        OneCommand one(c.gateway);
        one.Snapshot({}, {});
        EXPECT_EQ(one.Runner().ReadLine(c.pipeline), c.line);
        one.ExpectLoggedOnce(c.disposition, c.pipeline);
    }
}

TEST(SimCommandRunnerTest, RefusedCommandsAreLoggedOnOneLine)
{
    OneCommand one;
    one.Snapshot({}, {});
    // Logs a command that was turned down elsewhere. The newline must be escaped, or the second
    // half would look like a log entry of its own.
    one.Runner().NoteRefused("rm -rf Data\nreboot");
    one.ExpectLoggedOnce("refused", "rm -rf Data\\nreboot");
}

TEST(SimCommandRunnerTest, EscapingKeepsEveryCommandOnOneLineAndStaysUnambiguous)
{
    struct Case {
        std::string_view command;
        std::string_view logged;
    };
    // The backslash is escaped as well, so a real tab becomes \t while a typed backslash and t
    // become \\t, and the two stay distinct. Control characters without a short form become \x and
    // two uppercase hex digits: 11 is written \x0B.
    const Case cases[] = {
        {"a\tb", "a\\tb"},
        {"a\nb", "a\\nb"},
        {"a\rb", "a\\rb"},
        {"back\\slash", "back\\\\slash"},
        {"\\t is not a tab", "\\\\t is not a tab"},
        {"bell\a", "bell\\x07"},
        {"vertical\vfeed\f", "vertical\\x0Bfeed\\x0C"},
    };
    ScratchWorkingDirectory scratch;
    // One runner takes all the cases, so line n of the log belongs to case n.
    SimCommandRunner runner(scratch.Root(), "");
    for (const Case& c : cases)
        runner.RunShell(c.command);

    const std::vector<LogLine> lines = ReadLog(scratch.Root());
    // Must hold before the loop, which uses the same index for both lists.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t index = 0; index < lines.size(); ++index)
        EXPECT_EQ(lines[index].text, cases[index].logged);
}

TEST(SimCommandRunnerTest, BeeperStateFollowsTheFirmwaresEchoesInOrder)
{
    ScratchWorkingDirectory scratch;
    SimCommandRunner runner(scratch.Root(), "");
    // Enable receives 0, 1, 0, 1, 0, which ends switched off with a count of 2: writing 0 does not
    // raise the count, and period and duty keep their values throughout.
    for (const std::string_view command : {
             "echo 0 >\t/sys/class/pwm/pwmchip4/export",
             "echo 1000000 >/sys/class/pwm/pwmchip4/pwm0/period",
             "echo 500000 >/sys/class/pwm/pwmchip4/pwm0/duty_cycle",
             "echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable",
             "echo 1 > /sys/class/pwm/pwmchip4/pwm0/enable",
             "echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable",
             "echo 1 > /sys/class/pwm/pwmchip4/pwm0/enable",
             "echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable",
         })
        EXPECT_EQ(runner.RunShell(command), 0) << command;

    const SimPwmState expected{.exported = true, .period = 1000000, .duty = 500000, .enabled = false, .enableCount = 2};
    EXPECT_EQ(Describe(runner.Pwm()), Describe(expected));
}

TEST(SimCommandRunnerTest, ANewRunnerAppendsToTheLogOfAnEarlierOne)
{
    ScratchWorkingDirectory scratch;
    // The temporary runner is gone at the end of this statement, so the next one finds an existing
    // log and must not truncate it.
    SimCommandRunner(scratch.Root(), "").RunShell("echo 10 > /sys/class/backlight/backlight/brightness");
    SimCommandRunner(scratch.Root(), "").RunShell("echo 20 > /sys/class/backlight/backlight/brightness");

    const std::vector<LogLine> lines = ReadLog(scratch.Root());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "echo 10 > /sys/class/backlight/backlight/brightness");
    EXPECT_EQ(lines[1].text, "echo 20 > /sys/class/backlight/backlight/brightness");
}

TEST(SimCommandRunnerTest, CommandsFromManyThreadsEachLeaveOneWholeLineAndCount)
{
    constexpr int kThreads = 4;
    constexpr int kCommandsPerThread = 100;
    ScratchWorkingDirectory scratch;
    SimCommandRunner runner(scratch.Root(), "");
    {
        // A jthread joins when it is destroyed, so leaving this block waits for all the threads
        // before anything is checked.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back([&runner] {
                // Each write of 1 counts, even when the output is already enabled, so the total
                // does not depend on how the threads interleave.
                for (int command = 0; command < kCommandsPerThread; ++command)
                    runner.RunShell("echo 1 > /sys/class/pwm/pwmchip4/pwm0/enable");
            });
    }

    // 4 * 100 = 400; an increment lost between two threads would make this smaller.
    EXPECT_EQ(runner.Pwm().enableCount, kThreads * kCommandsPerThread);
    const std::vector<LogLine> lines = ReadLog(scratch.Root());
    ASSERT_EQ(lines.size(), size_t{kThreads * kCommandsPerThread});
    for (const LogLine& line : lines) {
        // Two writes mixed into one line would spoil the time, the disposition or the text, so all
        // three are checked.
        EXPECT_GE(line.ms, 0);
        EXPECT_EQ(line.disposition, "emulated");
        EXPECT_EQ(line.text, "echo 1 > /sys/class/pwm/pwmchip4/pwm0/enable");
    }
}

}  // namespace
