/*
 * Tests the simulated front panel over real pseudo-terminals. Starting a board links its terminals
 * under dev in the simulated root. The fixture opens the panel port there like the program does,
 * so bytes from simctl's press and turn commands arrive on it, and LED frames written to it end up
 * in the board's state and log. The later tests build their own boards and check when existing
 * port links are kept and when they are replaced.
 */
#include "platform/sim/panel/sim_panel.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sim/control/sim_board.h"
#include "platform/sim/panel/port_link_record.h"
#include "support/pty_ports.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A missing file gives no lines. Text after the last newline counts as a line too.
std::vector<std::string> LinesOf(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What comes after the "<monotonic ms>\t" of a log line; empty when the stamp is missing.
std::string AfterStamp(const std::string& line)
{
    // The stamp must be at least one digit with only digits before the tab: "12\tPW_ON" gives
    // "PW_ON", while a line that starts with a tab or has a letter before it gives nothing.
    const size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string::npos || line.find_first_not_of("0123456789") != tab)
        return {};
    return line.substr(tab + 1);
}

class SimPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names must be set before the requests that use them. MODE has two codes and TB_SCPI
        // has one above 255, to test that only codes that fit into one byte count as panel keys.
        board_.Panel().SetKeyNames({{"RUNSTOP", 91}, {"MODE", 50}, {"MODE", 278}, {"TB_SCPI", 277}, {"F1", 33}});
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
        // The program's end of the panel port, as it opens it.
        panel_.Reset(::open(Dev("ttymxc1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
        ASSERT_TRUE(panel_.IsOpen());
    }

    fs::path Dev(const char* name) const { return board_.Root() / "dev" / name; }
    // Takes the words by value because it puts "panel" in front of them.
    SimctlResult Panel(std::vector<std::string> words) const
    {
        words.insert(words.begin(), "panel");
        return RunSimctl(board_.Root(), words);
    }
    // A timeout of 0 asks only for what has already arrived, which the tests use to show that
    // nothing more was sent.
    std::string Received(size_t count, int timeoutMs = 2000) const { return ReceiveFrom(panel_.Get(), count, timeoutMs); }

    // Destroyed in reverse order: the port is closed first, then the board goes, and the folder
    // last.
    TempDir dir_;
    SimBoard board_{dir_.Path() / "simroot"};
    UniqueFd panel_;
};

TEST_F(SimPanelTest, PortsAreLinkedPseudoTerminalsUntilTheBoardStops)
{
    std::set<fs::path> targets;
    for (const char* name : {"ttymxc1", "ttymxc4", "ttymxc0"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_symlink(Dev(name)));
        const fs::path target = fs::read_symlink(Dev(name));
        EXPECT_TRUE(target.string().starts_with("/dev/pts/")) << target;
        // stat follows the link, so this checks the terminal behind it and not the link itself.
        struct stat status {};
        ASSERT_EQ(::stat(Dev(name).c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        targets.insert(target);
    }
    // A set drops duplicates, so three entries mean that no two ports share a terminal.
    EXPECT_EQ(targets.size(), 3u);
    EXPECT_EQ(Panel({"leds"}).output, "none\n");

    board_.Stop();
    // is_symlink looks at the link itself. An exists check would also pass for a link left behind
    // whose terminal is gone.
    for (const char* name : {"ttymxc1", "ttymxc4", "ttymxc0"})
        EXPECT_FALSE(fs::is_symlink(Dev(name))) << name;
}

TEST_F(SimPanelTest, PressSendsOneFramePerPressAtTheInterval)
{
    // A key is sent as its code in one byte, so RUNSTOP, 91, is 0x5B and a count of 3 repeats the
    // byte. Names match in either case, and MODE takes its code 50 (0x32) rather than 278. A knob
    // sends one byte per detent, and the sign picks which: TB by -2 gives 0x4C twice, by 1 gives
    // 0x4D. Key 0 needs a string with a length, since a literal would end at the zero.
    const struct {
        std::vector<std::string> words;
        std::string frames;
    } cases[] = {
        {{"press", "RUNSTOP"}, "\x5B"},
        {{"press", "runstop"}, "\x5B"},
        {{"press", "mode"}, "\x32"},
        {{"press", "40"}, "\x28"},
        {{"press", "0"}, std::string(1, '\0')},
        {{"press", "255"}, "\xFF"},
        {{"press", "F1", "3", "15"}, "\x21\x21\x21"},
        {{"turn", "TB", "-2", "20"}, "\x4C\x4C"},
        {{"turn", "tb", "1"}, "\x4D"},
        {{"turn", "VOLTS", "-1"}, "\x43"},
        {{"turn", "OFFSET", "1"}, "\x47"},
        {{"turn", "PRETIG", "-1"}, "\x49"},
        {{"turn", "TRIGGER", "2", "15"}, "\x51\x51"},
        {{"turn", "SELECT", "-1"}, "\x53"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        const SimctlResult result = Panel(c.words);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(Received(c.frames.size()), c.frames);
        // Looks for a surplus byte, which the read of the exact count above would not notice.
        EXPECT_EQ(Received(1, 0), "") << "one frame per press";
    }

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Panel({"press", "RUNSTOP", "3", "40"}).exitCode, 0);
    // Three presses have two gaps, so 2 * 40 ms is the least the request may take. There is no
    // upper bound, because a busy machine may be slower.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
    EXPECT_EQ(Received(3), "\x5B\x5B\x5B");
}

TEST_F(SimPanelTest, BadRequestsAreRefusedAndSendNothing)
{
    struct Case {
        std::vector<std::string> words;
        std::string error;
    };
    // The duration counts the gaps: 602 presses at 15 ms take 601 * 15 = 9015 ms, just over the
    // limit, and 92 detents at 100 ms take 9100 ms. The count 2147483647 would overflow 32-bit
    // arithmetic and must still be refused as too long. -2147483648 has no positive counterpart in
    // 32 bits and gets the same answer as 0. The expected texts are only the start of each
    // message.
    const Case cases[] = {
        {{}, "usage: panel press"},
        {{"frob"}, "usage: panel press"},
        {{"keys", "now"}, "usage: panel press"},
        {{"press"}, "usage: panel press"},
        {{"press", "RUNSTOP", "1", "100", "9"}, "usage: panel press"},
        {{"press", "NOSUCH"}, "unknown key 'NOSUCH'; try panel keys"},
        {{"press", "-5"}, "unknown key '-5'"},
        {{"press", "256"}, "'256' (256) is not a panel key"},
        {{"press", "TB_SCPI"}, "'TB_SCPI' (277) is not a panel key"},
        {{"press", "RUNSTOP", "0"}, "count must be a whole number of at least 1"},
        {{"press", "RUNSTOP", "two"}, "count must be a whole number of at least 1"},
        {{"press", "RUNSTOP", "2", "14"}, "interval must be at least 15 ms"},
        {{"press", "RUNSTOP", "2", "1e3"}, "interval must be a whole number of milliseconds"},
        {{"press", "RUNSTOP", "602", "15"}, "that would take 9015 ms; at most 9000 ms per request"},
        {{"press", "RUNSTOP", "2147483647", "100"}, "that would take"},
        {{"turn", "TB"}, "usage: panel press"},
        {{"turn", "WHEEL", "1"}, "unknown knob 'WHEEL'"},
        {{"turn", "TB", "0"}, "detents must be a whole number other than 0"},
        {{"turn", "TB", "-2147483648"}, "detents must be a whole number other than 0"},
        {{"turn", "TB", "92", "100"}, "that would take 9100 ms"},
    };
    for (const auto& c : cases) {
        std::string request;
        for (const auto& word : c.words)
            request += word + " ";
        SCOPED_TRACE(request);
        const SimctlResult result = Panel(c.words);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.output.find("error: " + c.error), std::string::npos) << result.output;
    }
    // One check after all the cases covers them together: a byte sent by any refused request would
    // still be waiting here.
    EXPECT_EQ(Received(1, 50), "");
}

TEST_F(SimPanelTest, KeysListsThePanelKeysOnly)
{
    const SimctlResult keys = Panel({"keys"});
    EXPECT_EQ(keys.exitCode, 0);
    // The codes 277 and 278 are left out, so MODE appears once, and the order is the one given in
    // SetUp.
    EXPECT_EQ(keys.output, "RUNSTOP 91\nMODE 50\nF1 33\n");
}

TEST_F(SimPanelTest, LedFramesAreLoggedAndTheLastOneIsShown)
{
    // Stray bytes stand before and between the two frames. The lengths are explicit because the
    // frames contain zero bytes.
    const std::string written = std::string("\x01\x5A\x0A\x06\x00\x77", 6) + std::string("\x5A\xFF\xFF\x00", 4);
    ASSERT_EQ(::write(panel_.Get(), written.data(), written.size()), static_cast<ssize_t>(written.size()));
    // The board reads the port in its own time. Waiting for 0xFF in the second byte makes sure
    // that the later frame is in, since the first one has 0x0A there.
    ASSERT_TRUE(WaitUntil([&] {
        const auto last = board_.Panel().LastLedFrame();
        return last && (*last)[1] == 0xFF;
    }, 2000, 2));

    const SimctlResult leds = Panel({"leds"});
    EXPECT_EQ(leds.exitCode, 0);
    EXPECT_EQ(leds.output,
              "5A FF FF 00\tSINGLE_RUN RUN STOP AUTO NORMAL SINGLE KNOB MATH REF CH2 CH1 DECODE CURSOR NAV_LEFT "
              "NAV_RIGHT NAV_STOP\n");
    const std::vector<std::string> log = LinesOf(board_.Root() / "sim" / "leds.log");
    // Two entries for two frames, so the stray bytes leave no trace in the log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(AfterStamp(log[0]), "5A 0A 06 00\tRUN AUTO CH2 CH1");
    // Twelve characters cover the four hex bytes with their spaces and the tab.
    EXPECT_EQ(AfterStamp(log[1]).substr(0, 12), "5A FF FF 00\t");
}

TEST_F(SimPanelTest, PowerLinesAreLoggedAndTheOtherPortIsDrained)
{
    UniqueFd power(::open(Dev("ttymxc4").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    UniqueFd aux(::open(Dev("ttymxc0").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(power.IsOpen() && aux.IsOpen());
    // The last line contains the control byte 0x01 followed by the letter x, which is no hex digit
    // and so ends the escape.
    const std::string lines = std::string("PW_ON\nPW_OFF <0>\n\x01x\n", 20);
    ASSERT_EQ(::write(power.Get(), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    // Far more than a terminal buffers: it only gets through when the board reads it.
    const std::string junk(4096, 'z');
    size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    // 256 blocks of 4096 bytes make 1 MiB. The port is non-blocking, so a full terminal makes the
    // write fail instead of hanging the test, and the deadline ends the loop if nobody reads.
    while (written < 256 * junk.size() && std::chrono::steady_clock::now() < deadline) {
        if (::write(aux.Get(), junk.data(), junk.size()) > 0)
            written += junk.size();
        else
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(written, 256 * junk.size()) << "the aux port is not drained";

    const fs::path log = board_.Root() / "sim" / "power.log";
    // The lines are written to the log by the board in its own time, so the test polls until all
    // three are there.
    ASSERT_TRUE(WaitUntil([&] { return LinesOf(log).size() == 3; }, 2000, 2));
    const std::vector<std::string> logged = LinesOf(log);
    EXPECT_EQ(AfterStamp(logged[0]), "PW_ON");
    EXPECT_EQ(AfterStamp(logged[1]), "PW_OFF <0>");
    // The control byte is logged as the four visible characters \x01, so it cannot disturb the log
    // file.
    EXPECT_EQ(AfterStamp(logged[2]), "\\x01x");
}

TEST(SimPanelAttach, APortMadeByAHarnessIsLeftAlone)
{
    TempDir dir;
    const fs::path root = dir.Path() / "simroot";
    // The harness links its port before the board exists, and the board must then treat the panel
    // as someone else's.
    PtyPorts harness(root, {"ttymxc1"});
    ASSERT_EQ(harness.Error(), "");
    {
        // The inner scope destroys the board before the last check, which shows that its cleanup
        // leaves the foreign link alone.
        SimBoard board(root);
        std::string error;
        ASSERT_TRUE(board.Start(error)) << error;
        EXPECT_EQ(fs::read_symlink(root / "dev" / "ttymxc1"), harness.SlaveName("ttymxc1"));
        // The board makes no ports of its own beside a foreign panel port. symlink_status also
        // finds a link whose target is gone, which a plain exists would miss.
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "dev" / "ttymxc4")));
        for (const std::vector<std::string>& words :
             {std::vector<std::string>{"panel", "press", "RUNSTOP"}, {"panel", "leds"}, {"panel", "keys"}}) {
            const SimctlResult result = RunSimctl(root, words);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.output, "simctl: error: panel attached externally\n");
        }
    }
    EXPECT_EQ(fs::read_symlink(root / "dev" / "ttymxc1"), harness.SlaveName("ttymxc1")) << "kept after the board stops";
}

TEST(SimPanelAttach, ALinkLeftByAnEarlierRunIsReplaced)
{
    TempDir dir;
    const fs::path root = dir.Path() / "simroot";
    fs::create_directories(root / "dev");
    // The target does not exist and there is no link record, so the dead link alone must be enough
    // for the board to replace it.
    fs::create_symlink("/dev/pts/no-such-terminal", root / "dev" / "ttymxc1");
    SimBoard board(root);
    std::string error;
    ASSERT_TRUE(board.Start(error)) << error;
    EXPECT_NE(fs::read_symlink(root / "dev" / "ttymxc1"), "/dev/pts/no-such-terminal");
    EXPECT_EQ(RunSimctl(root, {"panel", "leds"}).output, "none\n");
}

// After a crash the links stay and their terminals may by now belong to another process.
TEST(SimPanelAttach, OnlyLinksOfABoardThatEndedAreMadeAnew)
{
    struct Case {
        const char* name;
        bool ownerRuns;
        bool harnessRelinked;  // a harness made its own link after the crash
        bool expectAttached;
    };
    const Case cases[] = {
        {"the recorded owner ended", false, false, false},
        {"the recorded owner runs", true, false, true},
        {"a harness relinked the port", false, true, true},
    };
    std::string error;
    // Two live terminals. The stranger's stands for one whose name was handed out again after the
    // crash, so unlike in the test before, the links are not dead and only the record can tell
    // whose they are.
    std::optional<PtyPair> stranger = OpenPtyPair(error);
    std::optional<PtyPair> harness = OpenPtyPair(error);
    ASSERT_TRUE(stranger && harness) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path root = dir.Path() / "simroot";
        ASSERT_TRUE(MakeSimulatedRootFolders(root, error)) << error;
        // This process is certainly running, so its unchanged identity stands for an owner that
        // still lives. Raising the start time by one makes the record match no running process.
        LinkOwner owner = ThisProcess();
        if (!c.ownerRuns)
            ++owner.startTicks;  // the same pid, another process
        PortLinkRecord record{owner, {}};
        // Recreates what a crashed board leaves: three links and a record that names the same
        // targets.
        for (const char* name : {"ttymxc1", "ttymxc4", "ttymxc0"}) {
            record.links.emplace_back(name, stranger->slaveName);
            fs::create_symlink(stranger->slaveName, root / "dev" / name);
        }
        ASSERT_TRUE(WritePortLinkRecord(root / "run" / "panel-links", record, error)) << error;
        const std::string panelTarget = c.harnessRelinked ? harness->slaveName : stranger->slaveName;
        // Now the link no longer agrees with the record, so it must be kept even though the
        // recorded owner has ended.
        if (c.harnessRelinked) {
            fs::remove(root / "dev" / "ttymxc1");
            fs::create_symlink(panelTarget, root / "dev" / "ttymxc1");
        }

        SimBoard board(root);
        ASSERT_TRUE(board.Start(error)) << error;
        EXPECT_EQ(board.Panel().AttachedExternally(), c.expectAttached);
        if (c.expectAttached) {
            EXPECT_EQ(fs::read_symlink(root / "dev" / "ttymxc1"), panelTarget);
            continue;
        }
        // The board took the ports over and must have put new terminals behind all three links,
        // since writing to the old ones would reach the stranger.
        for (const char* name : {"ttymxc1", "ttymxc4", "ttymxc0"})
            EXPECT_NE(fs::read_symlink(root / "dev" / name), stranger->slaveName) << name;
        EXPECT_EQ(RunSimctl(root, {"panel", "leds"}).output, "none\n");
        board.Stop();
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "dev" / "ttymxc1")));
        // A regular stop removes the record together with the links, so the next start finds
        // nothing to judge.
        EXPECT_FALSE(fs::exists(root / "run" / "panel-links"));
    }
}

}  // namespace
