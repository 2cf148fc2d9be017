#include <gtest/gtest.h>

#include "e2e/scopeapp_fixture.h"
#include "support/pty_ports.h"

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
    PtyPorts harness(scope.Root(), {"ttymxc1"});
    ASSERT_EQ(harness.Error(), "");
    ASSERT_TRUE(scope.Start()) << scope.Stderr();

    EXPECT_EQ(fs::read_symlink(scope.Root() / "dev" / "ttymxc1"), harness.SlaveName("ttymxc1"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(scope.Root() / "dev" / "ttymxc4")));
    const ChildResult press = scope.Simctl({"panel", "press", "RUNSTOP"});
    EXPECT_EQ(press.exitCode, 1);
    EXPECT_NE(press.err.find("error: panel attached externally"), std::string::npos) << press.err;
    EXPECT_EQ(harness.Receive("ttymxc1", 1, 50), "");
}

}  // namespace
