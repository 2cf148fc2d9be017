/*
 * The tests drive the disk listener, link monitor, backlight follower and web start against fakes,
 * mostly one Step at a time and without starting a thread. The fixture gives each test a new run
 * state and a mutex, which are passed to the object under test. A test sets what the fakes answer,
 * runs a step, and then compares the state flags and the recorded calls. Steps within a test build
 * on the state left by earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/backlight_follower.h"
#include "app/link_monitor.h"
#include "app/udisk_watch.h"
#include "app/web_side_start.h"
#include "background_thread_fakes.h"
#include "core/state/sys_mutex.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "platform/clock.h"
#include "support/temp_dir.h"

#include <fstream>

namespace {

class BackgroundThreadTest : public ::testing::Test {
protected:
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    // Built from *info_ and clock_, so it must stay declared after both: members are constructed
    // in declaration order.
    SysRunState state_{*info_, clock_};
    SysMutex mutex_;
};

}  // namespace

TEST_F(BackgroundThreadTest, ProbeFindsTheFileSystemOfADisk)
{
    struct Case {
        const char* name;
        // A device missing from the map cannot be opened; one mapped to nullopt opens but holds a
        // blank sector.
        std::map<std::string, std::optional<FakeDisks::Signature>> images;
        bool present;
    };
    // The two "partition 1" cases with FAT32 on partition 2 fix the search rule: partition 2
    // counts when partition 1 cannot be opened, but a readable blank partition 1 ends the search
    // on that disk. A partition is not found when its whole device cannot be opened.
    const Case cases[] = {
        {"whole device FAT16", {{"/dev/sda", FakeDisks::Fat16()}}, true},
        {"partition 1 NTFS only", {{"/dev/sda", std::nullopt}, {"/dev/sda1", FakeDisks::Ntfs()}}, true},
        {"partition 1 missing, 2 FAT32", {{"/dev/sdb", std::nullopt}, {"/dev/sdb2", FakeDisks::Fat32()}}, true},
        {"partition 1 blank, 2 FAT32",
         {{"/dev/sda", std::nullopt}, {"/dev/sda1", std::nullopt}, {"/dev/sda2", FakeDisks::Fat32()}},
         false},
        {"partition without its device", {{"/dev/sdc1", FakeDisks::Fat32()}}, false},
        {"second disk", {{"/dev/sda", std::nullopt}, {"/dev/sdz", FakeDisks::Fat32()}}, true},
        {"no disk", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDisks disks;
        disks.images = c.images;
        // All cases share the fixture's state, so both values are reset; otherwise a redraw
        // request or disk flag from the previous case could satisfy the checks.
        state_.ClearRedrawRequest();
        state_.SetUDiskPresent(0);
        // The return value is 0 with or without a disk. The result travels through the state, and
        // a redraw is requested even when nothing was found.
        EXPECT_EQ(ProbeUDisk(false, disks, state_, mutex_), 0);
        EXPECT_EQ(state_.GetUDiskPresent(), c.present ? 1 : 0);
        EXPECT_EQ(state_.IsRedrawRequested(), 1);
    }
}

TEST_F(BackgroundThreadTest, ListenerProbesOnEventsAndClearsOnRemoval)
{
    FakeUevents events;
    FakeDisks disks;
    disks.images = {{"/dev/sda", FakeDisks::Fat32()}};
    HotPlugListener listener(events, disks, state_, mutex_);
    RecordingCommands commands;
    ASSERT_TRUE(listener.Start(commands));
    // The comparison is exact, down to the trailing space, and also proves that Start runs a
    // single shell command.
    EXPECT_EQ(commands.commands, std::vector<std::string>{"echo 0 4 0 7 > /proc/sys/kernel/printk "});

    // With no event pending, Receive returns 0 and the step must not probe.
    listener.Step();  // a time-out
    EXPECT_TRUE(disks.opened.empty());

    events.pending = {"add@/devices/sim/usb"};
    listener.Step();
    EXPECT_EQ(state_.GetUDiskPresent(), 1);

    // A second event while present opens nothing.
    disks.opened.clear();
    events.pending = {"add@/devices/sim/usb"};
    listener.Step();
    EXPECT_TRUE(disks.opened.empty());

    // Only "remove@/de" at the start of an event is a removal.
    events.pending = {"remove@/xx"};
    listener.Step();
    EXPECT_EQ(state_.GetUDiskPresent(), 1);
    events.pending = {"remove@/devices/sim/usb"};
    listener.Step();
    EXPECT_EQ(state_.GetUDiskPresent(), 0);
    // The list was last cleared before the second "add", so this shows that neither "remove" event
    // read a disk.
    EXPECT_TRUE(disks.opened.empty());
}

TEST_F(BackgroundThreadTest, ListenerWithoutChannelDoesNothing)
{
    FakeUevents events;
    events.opens = false;
    FakeDisks disks;
    RecordingCommands commands;
    HotPlugListener listener(events, disks, state_, mutex_);
    // Run must give up when Open fails, before it sends the command that Start sends on success.
    // If it entered its loop instead, this test would hang.
    listener.Run(commands);  // returns at once
    EXPECT_TRUE(commands.commands.empty());
}

TEST(FindEthInterface, TakesTheLastEthLine)
{
    struct Case {
        const char* text;
        const char* name;
    };
    // A later eth line replaces an earlier one, and lines for other interfaces are passed over.
    // The long name has 17 characters, while Linux allows 15 plus the terminator, so eth0 from the
    // line before it stands. The last case shows that a final line needs no newline.
    const Case cases[] = {
        {"Inter-|\n face |\n    lo: 1 2\n  eth0: 3 4\n", "eth0"},
        {"  eth0: 1\n  eth1: 2\n    lo: 3\n", "eth1"},
        {"    lo: 1\n", ""},
        {"", ""},
        {"  eth0: 1\n  eth0123456789abcd: 2\n", "eth0"},  // too long for the kernel: skipped
        {"  eth2: 1", "eth2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindEthInterface(c.text), c.name) << c.text;
}

TEST_F(BackgroundThreadTest, LinkSteps)
{
    TempDir dir;
    const std::string list = (dir.Path() / "dev").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Start reads it.
    std::ofstream(list) << "    lo: 0\n  eth0: 0\n";
    FakeLink link;
    int releases = 0;
    bool lockedByNetwork = true;
    // Both variables are captured by reference, so the test can change the callback's answer
    // between steps and count its calls.
    LinkMonitor monitor(link, state_, mutex_, [&] {
        ++releases;
        return lockedByNetwork;
    });
    ASSERT_TRUE(monitor.Start(list));
    EXPECT_EQ(monitor.InterfaceName(), "eth0");

    monitor.Step();
    EXPECT_EQ(state_.GetNetLinkUp(), 1);
    EXPECT_EQ(link.asked.back(), "eth0");

    // Down while a network client does not hold the panel: tried again on the next pass.
    lockedByNetwork = false;
    link.state = 0;
    monitor.Step();
    EXPECT_EQ(state_.GetNetLinkUp(), 0);
    monitor.Step();
    // The pass with the link up made no call; the two passes with it down made one each, because
    // the callback returned false both times.
    EXPECT_EQ(releases, 2);

    // Now it does: released once, then no more tries.
    lockedByNetwork = true;
    monitor.Step();
    monitor.Step();
    EXPECT_EQ(releases, 3);

    // A failed request leaves the flag as it was; every pass asks for a redraw.
    link.state = 1;
    // Brings the flag back to 1, so that the failed request below has a value to preserve that
    // differs from "down".
    monitor.Step();
    link.state = -1;
    // Cleared so that the request seen below can only come from the failed pass.
    state_.ClearRedrawRequest();
    monitor.Step();
    EXPECT_EQ(state_.GetNetLinkUp(), 1);
    EXPECT_EQ(state_.IsRedrawRequested(), 1);
}

TEST_F(BackgroundThreadTest, LinkMonitorReadsABoundedInterfaceList)
{
    TempDir dir;
    const std::string list = (dir.Path() / "dev").string();
    const std::string ethLine = "  eth0: 0\n";
    const std::string filler = std::string(100, ' ') + "lo: 0\n";
    struct Case {
        const char* what;
        size_t fillerLines;
        const char* name;
    };
    const size_t fillerLinesInBound = ((size_t{1} << 20) - ethLine.size()) / filler.size();
    const Case cases[] = {
        {"well inside the bound", 10, "eth0"},
        {"just inside the bound", fillerLinesInBound, "eth0"},
        {"past the bound", fillerLinesInBound + 1, ""},
        {"far past the bound", 10 * fillerLinesInBound, ""},
    };
    for (const Case& c : cases) {
        std::string text;
        for (size_t i = 0; i < c.fillerLines; ++i)
            text += filler;
        std::ofstream(list, std::ios::trunc) << text << ethLine;
        FakeLink link;
        LinkMonitor monitor(link, state_, mutex_, [] { return false; });
        // Start succeeds even when no eth line is found; the name is then empty.
        ASSERT_TRUE(monitor.Start(list)) << c.what;
        EXPECT_EQ(monitor.InterfaceName(), c.name) << c.what << ", " << text.size() + ethLine.size() << " bytes";
    }
}

TEST_F(BackgroundThreadTest, LinkMonitorWithoutSocketEndsAlone)
{
    FakeLink link;
    link.opens = false;
    LinkMonitor monitor(link, state_, mutex_, [] { return false; });
    monitor.Run("/nonexistent/net/dev", clock_);  // returns instead of ending the process
    EXPECT_EQ(state_.GetNetLinkUp(), 0);
    EXPECT_TRUE(link.asked.empty());
}

TEST_F(BackgroundThreadTest, BacklightFollowerWritesChanges)
{
    RecordingBacklight backlight;
    BacklightFollower follower(backlight, state_, mutex_);
    // Level 0 at the first step causes no write, unlike the nonzero level set next.
    state_.SetBacklight(0);
    follower.Step();
    EXPECT_TRUE(backlight.levels.empty());
    state_.SetBacklight(70);
    follower.Step();
    follower.Step();
    EXPECT_EQ(backlight.levels, std::vector<int>{70});
    state_.SetBacklight(50);
    follower.Step();
    EXPECT_EQ(backlight.levels, (std::vector<int>{70, 50}));
}

TEST_F(BackgroundThreadTest, BacklightFollowerDoesNotRewriteTheLevelAlreadyShown)
{
    RecordingBacklight backlight;
    BacklightFollower follower(backlight, state_, mutex_);
    // Tells the follower which level is already shown without writing it, so a state of 50 is no
    // change and 80 is the first write.
    follower.NoteShown(50);
    state_.SetBacklight(50);
    follower.Step();
    EXPECT_TRUE(backlight.levels.empty());
    state_.SetBacklight(80);
    follower.Step();
    EXPECT_EQ(backlight.levels, std::vector<int>{80});
}

TEST_F(BackgroundThreadTest, WebSideStartsOnlyForTheMakerBrand)
{
    for (uint8_t brand : {0, 1}) {
        SCOPED_TRACE(brand);
        state_.SetMakerBrand(brand);
        RecordingCommands commands;
        int serversStarted = 0;
        EXPECT_EQ(StartWebSide(state_, mutex_, commands, [&] {
                      ++serversStarted;
                      // The marker goes into the same list as the shell commands, so one
                      // comparison also checks that the servers start after the first two commands
                      // and before the last.
                      commands.commands.emplace_back("<web servers>");
                  }),
                  brand == 1);
        const std::vector<std::string> expected =
            brand == 1 ? std::vector<std::string>{"killall -9 webserver", "./WebServer/webserver &", "<web servers>",
                                                  "frp/frp_0.34.0_linux_arm/frpc -c frp/frp_0.34.0_linux_arm/frpc.ini\t&"}
                       : std::vector<std::string>{};
        EXPECT_EQ(commands.commands, expected);
        // The callback runs once for brand 1 and not at all for brand 0, so the count equals the
        // brand.
        EXPECT_EQ(serversStarted, brand);
    }
}
