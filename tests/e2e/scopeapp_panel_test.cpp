/*
 * The tests run scopeapp and check the panel ports, which are symlinks in the "dev" folder under
 * its root: a start makes them, a clean stop takes them away, and a port that is already there is
 * kept. Commands sent through Simctl play the part of the front panel, and their exit codes and
 * output serve as evidence. The crash test goes further and compares the links with the
 * descriptors the new process really holds, because a link left from the killed run can name a
 * terminal that now belongs to someone else.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "e2e/scopeapp_fixture.h"
#include "support/pty_ports.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPorts[] = {"ttymxc1", "ttymxc4", "ttymxc0"};

TEST(ScopeAppPanel, MakesThePanelPortsAtStart)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    for (const char* port : kPorts) {
        const fs::path link = scope.Root() / "dev" / port;
        ASSERT_TRUE(fs::is_symlink(link)) << port;
        // The prefix shows that the link leads to a pseudo-terminal and not to a plain file or a
        // real device.
        EXPECT_TRUE(fs::read_symlink(link).string().starts_with("/dev/pts/")) << port;
    }

    const ChildResult leds = scope.Simctl({"panel", "leds"});
    EXPECT_EQ(leds.exitCode, 0) << leds.err;
    EXPECT_EQ(leds.out, "none\n");
    const ChildResult keys = scope.Simctl({"panel", "keys"});
    EXPECT_NE(keys.out.find("RUNSTOP 91\n"), std::string::npos) << keys.out;
    EXPECT_NE(keys.out.find("TIRGGER_L 80\n"), std::string::npos) << keys.out;
    EXPECT_EQ(keys.out.find("SCPI_"), std::string::npos) << "codes above 255 are no panel keys";
    EXPECT_EQ(scope.Simctl({"panel", "press", "mode"}).exitCode, 0);

    EXPECT_EQ(scope.Stop(), 0);
    for (const char* port : kPorts)
        EXPECT_FALSE(fs::is_symlink(scope.Root() / "dev" / port)) << port;
}

TEST(ScopeAppPanel, LeavesAPortMadeByAHarnessAlone)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    // The harness takes its port before Start, so start-up finds the link in place. This one port
    // is enough to keep scopeapp from making the others.
    PtyPorts harness(scope.Root(), {"ttymxc1"});
    ASSERT_EQ(harness.Error(), "");
    ASSERT_TRUE(scope.Start()) << scope.Stderr();

    EXPECT_EQ(fs::read_symlink(scope.Root() / "dev" / "ttymxc1"), harness.SlaveName("ttymxc1"));
    // symlink_status looks at the link itself, so even a dangling "ttymxc4" would fail here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(scope.Root() / "dev" / "ttymxc4")));
    const ChildResult press = scope.Simctl({"panel", "press", "RUNSTOP"});
    EXPECT_EQ(press.exitCode, 1);
    EXPECT_NE(press.err.find("error: panel attached externally"), std::string::npos) << press.err;
    EXPECT_EQ(harness.Receive("ttymxc1", 1, 50), "");
}

// The terminals a process has open, as "/dev/pts/N".
std::set<fs::path> OpenTerminals(pid_t pid)
{
    // Descriptors that are no terminals add their own targets, such as "socket:[N]", which match
    // no port link. A process whose folder cannot be opened gives an empty set.
    std::set<fs::path> terminals;
    std::error_code failure;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failure))
        terminals.insert(fs::read_symlink(fd.path(), failure));
    return terminals;
}

// Whether the lit LEDs of the last frame "panel leds" shows include `led`.
bool LastFrameLights(const ScopeAppInstance& scope, const std::string& led)
{
    const std::string shown = scope.Simctl({"panel", "leds"}).out;
    // Without a tab, find gives npos, and substr would throw on that; the minimum turns it into
    // the size. "none\n" thus becomes substr(5), an empty text, and no LED counts as lit.
    std::istringstream lit(shown.substr(std::min(shown.find('\t'), shown.size())));
    for (std::string name; lit >> name;) {
        if (name == led)
            return true;
    }
    return false;
}

TEST(ScopeAppPanel, AStartAfterACrashMakesItsOwnPanelPorts)
{
    ScopeAppInstance scope;
    ASSERT_TRUE(scope.Prepared());
    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    std::set<fs::path> leftBehind;
    for (const char* port : kPorts)
        leftBehind.insert(fs::read_symlink(scope.Root() / "dev" / port));
    scope.Kill();

    // Another process takes one of the freed terminals, as a busy machine soon does; new
    // terminals get the lowest free number.
    const auto anyTakenAgain = [&] {
        return std::ranges::any_of(leftBehind, [](const fs::path& terminal) { return fs::exists(terminal); });
    };
    std::vector<PtyPair> stranger;
    std::string error;
    // With terminals 4, 5 and 6 freed and 2 and 3 free below them, the third pair takes number 4
    // and ends the loop. The pairs stay open in `stranger` through the second start, so an old
    // link would lead to a live terminal of this test.
    while (!anyTakenAgain() && stranger.size() < 256) {
        std::optional<PtyPair> pty = OpenPtyPair(error);
        ASSERT_TRUE(pty) << error;
        stranger.push_back(std::move(*pty));
    }
    ASSERT_TRUE(anyTakenAgain());

    ASSERT_TRUE(scope.Start()) << scope.Stderr();
    const std::set<fs::path> ours = OpenTerminals(scope.Pid());
    // Every link in the folder is checked, not just the three known ones. The loop would also pass
    // on an empty folder, so the one after it asks for each port by name.
    for (const fs::directory_entry& entry : fs::directory_iterator(scope.Root() / "dev")) {
        if (entry.is_symlink()) {
            EXPECT_TRUE(ours.contains(fs::read_symlink(entry.path()))) << entry.path();
        }
    }
    for (const char* port : kPorts)
        EXPECT_TRUE(fs::is_symlink(scope.Root() / "dev" / port)) << port;

    // Keys count once start-up has let go of the main loop, which a SCPI answer shows.
    ScpiTcpClient client = scope.ConnectScpi();
    ASSERT_EQ(client.Ask("*OPC?\n", 3), "1\r\n");
    // RUN has to be lit before the press, or a STOP seen later would prove nothing.
    ASSERT_TRUE(LastFrameLights(scope, "RUN"));
    const ChildResult press = scope.Simctl({"panel", "press", "RUNSTOP"});
    EXPECT_EQ(press.exitCode, 0) << press.err;
    EXPECT_TRUE(WaitUntil([&] { return LastFrameLights(scope, "STOP"); }, 3000));
}

}  // namespace
