/*
 * Tests the panel against pseudo-terminals that stand for its three serial ports: line settings,
 * blocking behaviour, key frames, acceleration, and what happens when a port is absent. A key code
 * sent from the device side is read with ReadKeyFrame, which also updates the step count and the
 * pending key that TakeKey hands out once. Synthetic keys enter through InjectKey and overtake the
 * port. Key tasks and locks need no port at all, so their tests use a path that does not exist.
 */
#include "core/panel/front_panel.h"

#include <fcntl.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "support/pty_ports.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// The value ReadKeyFrame leaves in step when there is no frame, and also for a frame that came
// from the port.
constexpr uint16_t kNoStep = 0xFFFF;

FrontPanel::PortPathFor PathsUnder(const std::filesystem::path& root)
{
    // The root is captured by value, so the function stays usable after the caller's path is gone.
    return [root](std::string_view boardPath) { return BoardPathFor(BoardKind::Simulated, root, boardPath); };
}

// Frames arrive a moment after the device wrote them; real time, whatever the panel's clock.
int ReadFrameWithin(FrontPanel& panel, std::span<uint8_t> buffer, uint16_t& step)
{
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    int got = -1;
    // The read comes before the time check, so at least one attempt is made. On timeout the last
    // -1 is returned.
    while ((got = panel.ReadKeyFrame(buffer, step)) < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    return got;
}

class FrontPanelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(ports_.Error(), ""); }

    // Tests open the panel themselves, because some must look at the ports first or supply a clock
    // of their own.
    std::unique_ptr<FrontPanel> OpenPanel(Clock& clock)
    {
        return std::make_unique<FrontPanel>(clock, PathsUnder(dir_.Path()));
    }

    // Sends the key code as the panel does and reads it back through the program's side;
    // the step the frame was given.
    uint16_t PressAndRead(FrontPanel& panel, uint8_t code)
    {
        EXPECT_TRUE(ports_.Send("ttymxc1", std::string(1, static_cast<char>(code))));
        std::array<uint8_t, 50> frame{};
        uint16_t stepOut = 0;
        EXPECT_EQ(ReadFrameWithin(panel, frame, stepOut), 1);
        EXPECT_EQ(frame[0], code);
        EXPECT_EQ(stepOut, kNoStep) << "only synthetic keys hand out their step here";
        // For a key from the port, the acceleration step is found here and not in stepOut.
        return panel.GetStepCount();
    }

    TempDir dir_;
    PtyPorts ports_{dir_.Path(), {"ttymxc1", "ttymxc4", "ttymxc0"}};
    ManualClock clock_;
};

TEST_F(FrontPanelTest, EveryPortIsMadeRawAtItsSpeed)
{
    struct Case {
        const char* port;
        speed_t speed;
    };
    const Case cases[] = {{"ttymxc1", B115200}, {"ttymxc4", B19200}, {"ttymxc0", B115200}};

    // A fresh pseudo-terminal edits lines and echoes; the panel must undo all of that.
    for (const auto& c : cases) {
        termios before{};
        // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
        UniqueFd slave(::open(ports_.SlaveName(c.port).c_str(), O_RDWR | O_NOCTTY));
        ASSERT_EQ(::tcgetattr(slave.Get(), &before), 0);
        // Were these flags already clear, the checks after opening the panel would pass without it
        // having done anything.
        ASSERT_TRUE(before.c_lflag & ICANON);
        ASSERT_TRUE(before.c_oflag & ONLCR);
    }

    auto panel = OpenPanel(clock_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Settings belong to the terminal and not to a descriptor, so a separate open sees what
        // the panel set.
        UniqueFd slave(::open(ports_.SlaveName(c.port).c_str(), O_RDWR | O_NOCTTY));
        termios settings{};
        ASSERT_EQ(::tcgetattr(slave.Get(), &settings), 0);
        // ISIG, IXON and the like would swallow or act on certain key codes, because a key is a
        // single byte of any value.
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ECHOE | ISIG | IEXTEN), 0u);
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | INLCR | IGNCR | ISTRIP), 0u);
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
        EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ(settings.c_iflag & ICRNL, 0u);
        EXPECT_EQ(settings.c_oflag & ONLCR, 0u);
        EXPECT_EQ(::cfgetospeed(&settings), c.speed);
    }
}

TEST_F(FrontPanelTest, PanelPortNeverWaitsButTheAuxiliaryPortDoes)
{
    auto panel = OpenPanel(clock_);
    std::array<uint8_t, 50> frame{};
    uint16_t step = 0;
    EXPECT_EQ(panel->ReadKeyFrame(frame, step), -1);
    EXPECT_EQ(step, kNoStep);

    std::array<uint8_t, 200> received{};
    // The read runs on its own thread since it is expected to block.
    auto read = std::async(std::launch::async, [&] { return panel->AuxRead(received); });
    // The outcome is only stored here. The future's destructor waits for the thread, so leaving
    // the test before any bytes are sent would hang it.
    const bool waited = read.wait_for(100ms) == std::future_status::timeout;
    ASSERT_TRUE(ports_.Send("ttymxc0", "aux"));
    ASSERT_EQ(read.wait_for(2s), std::future_status::ready);
    EXPECT_TRUE(waited) << "AuxRead returned before anything arrived";
    EXPECT_EQ(read.get(), 0);
    EXPECT_EQ(std::string(received.begin(), received.begin() + 3), "aux");
}

TEST_F(FrontPanelTest, RepeatedCodesAccelerateByTheTimeBetweenFrames)
{
    struct Case {
        uint8_t first;
        uint8_t second;
        int64_t startMs;
        int64_t gapMs;
        uint16_t step;
    };
    // A repeated code gets a larger step the shorter the gap. Codes 83 and 84 lose one step for
    // every 10 ms: 25 at 0 ms, 23 at 20 ms, 20 at 50 ms, and 1 from 240 ms on. Codes 76 and 91
    // fall off sooner, with 17 at 10 ms, and code 76 is down to 1 at 100 ms. A change of code, as
    // from 76 to 77, starts again at 1 even after 10 ms.
    const Case cases[] = {
        {76, 76, 0, 10, 17},
        {76, 76, 0, 150, 1},
        {76, 76, 0, 0, 20},
        {76, 76, 0, 50, 9},
        {76, 76, 0, 90, 2},
        {76, 76, 0, 100, 1},
        {83, 83, 0, 50, 20},
        {84, 84, 0, 0, 25},
        {83, 83, 0, 240, 1},
        {83, 83, 0, 245, 1},
        {76, 77, 0, 10, 1},
        {91, 91, 0, 10, 17},
        // A turn across a whole second keeps its acceleration.
        {76, 76, 995, 10, 17},
        {83, 83, 990, 20, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.first} << " then " << int{c.second} << " after " << c.gapMs
                                        << " ms from " << c.startMs);
        // A new clock and panel for each row mean that no key from the row before counts as the
        // previous one.
        ManualClock clock(c.startMs);
        auto panel = OpenPanel(clock);
        EXPECT_EQ(PressAndRead(*panel, c.first), 1);
        clock.Advance(c.gapMs);
        EXPECT_EQ(PressAndRead(*panel, c.second), c.step);
        EXPECT_EQ(panel->GetLastCode(), c.second);
        uint16_t code = 0;
        uint16_t step = 0;
        // Two frames were read without a take between them, and it is the later one that comes
        // out.
        EXPECT_EQ(panel->TakeKey(code, step), 1);
        EXPECT_EQ(code, c.second);
        EXPECT_EQ(step, c.step);
    }
}

TEST_F(FrontPanelTest, TakeKeyGivesEachFrameOnce)
{
    auto panel = OpenPanel(clock_);
    uint16_t code = 0;
    uint16_t step = 0;
    EXPECT_EQ(panel->TakeKey(code, step), -1);
    PressAndRead(*panel, 91);
    EXPECT_EQ(panel->TakeKey(code, step), 1);
    EXPECT_EQ(code, 91);
    EXPECT_EQ(step, 1);
    // The first take used up the frame, and no other has been read since.
    EXPECT_EQ(panel->TakeKey(code, step), -1);
}

TEST_F(FrontPanelTest, SyntheticKeyIsHandedOutBeforeThePort)
{
    auto panel = OpenPanel(clock_);
    ASSERT_TRUE(ports_.Send("ttymxc1", "("));  // code 40, waiting on the port
    // The second argument becomes the step count and the third is the step ReadKeyFrame hands out,
    // hence 3 here and 7 below.
    EXPECT_EQ(panel->InjectKey(91, 3, 7), 91);
    EXPECT_EQ(panel->GetStepCount(), 3);

    std::array<uint8_t, 50> frame{};
    uint16_t step = 0;
    EXPECT_EQ(panel->ReadKeyFrame(frame, step), 1);
    EXPECT_EQ(frame[0], 91);
    EXPECT_EQ(step, 7);
    uint16_t code = 0;
    EXPECT_EQ(panel->TakeKey(code, step), -1) << "a synthetic key is not a received frame";

    // Injecting a key did not discard the byte waiting on the port. Reading it replaces the
    // injected step count of 3 with 1.
    EXPECT_EQ(ReadFrameWithin(*panel, frame, step), 1);
    EXPECT_EQ(frame[0], 40);
    EXPECT_EQ(panel->GetStepCount(), 1);
    EXPECT_EQ(panel->TakeKey(code, step), 1);
    EXPECT_EQ(code, 40);
}

TEST_F(FrontPanelTest, AFrameIsAtMostFiftyBytesAndFlushDiscardsTheRest)
{
    auto panel = OpenPanel(clock_);
    ASSERT_TRUE(ports_.Send("ttymxc1", std::string(1, 'D') + std::string(59, 'x')));
    ASSERT_EQ(ports_.AwaitInput("ttymxc1", 60), 60);
    std::array<uint8_t, 64> frame{};
    uint16_t step = 0;
    // The buffer has room for 64 bytes and 60 are waiting, so the limit of 50 is the panel's own.
    EXPECT_EQ(panel->ReadKeyFrame(frame, step), 50);
    EXPECT_EQ(frame[0], 'D');
    EXPECT_EQ(frame[50], 0) << "read past 50 bytes";

    ASSERT_TRUE(ports_.Send("ttymxc1", std::string(300, 'y')));
    // The 10 bytes left from the first frame and the 300 new ones make 310.
    ASSERT_EQ(ports_.AwaitInput("ttymxc1", 310), 310);
    panel->FlushInput();
    EXPECT_EQ(ports_.AwaitInput("ttymxc1", 1, 0), 0);
    EXPECT_EQ(panel->ReadKeyFrame(frame, step), -1);
}

TEST_F(FrontPanelTest, EveryByteValueArrivesAsItsOwnFrameAndLedFramesKeepFlowing)
{
    auto panel = OpenPanel(clock_);
    // The terminal's special characters among them: interrupt, XON, XOFF, suspend, quit.
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // Codes go one at a time because bytes that wait together are read as one frame.
        ASSERT_TRUE(ports_.Send("ttymxc1", std::string(1, static_cast<char>(code))));
        std::array<uint8_t, 50> frame{};
        uint16_t step = 0;
        ASSERT_EQ(ReadFrameWithin(*panel, frame, step), 1);
        EXPECT_EQ(frame[0], code);
    }
    // 0x13 is XOFF. If the terminal still obeyed it, output would stop and the LED frame below
    // would not arrive.
    ASSERT_TRUE(ports_.Send("ttymxc1", "\x13"));
    std::array<uint8_t, 50> frame{};
    uint16_t step = 0;
    ASSERT_EQ(ReadFrameWithin(*panel, frame, step), 1);
    panel->SetLeds(0x060A);
    EXPECT_EQ(ports_.Receive("ttymxc1", 4).size(), 4u) << "an XOFF from the panel stopped the LED frames";
}

TEST(FrontPanelMissingPorts, AMissingPortAnswersMinusOneAndSendsNothing)
{
    TempDir dir;
    // The key and LED port, ttymxc1, is left out while the other two exist.
    PtyPorts ports(dir.Path(), {"ttymxc4", "ttymxc0"});
    ASSERT_EQ(ports.Error(), "");
    ManualClock clock;
    FrontPanel panel(clock, PathsUnder(dir.Path()));

    std::array<uint8_t, 50> frame{};
    uint16_t step = 0;
    EXPECT_EQ(panel.ReadKeyFrame(frame, step), -1);
    EXPECT_EQ(step, kNoStep);
    panel.SetLeds(0x060A);
    panel.LedsAllOn();
    // Bits that could not be sent are not remembered as shown.
    EXPECT_EQ(panel.GetLedBits(), 0u);
    // The result is the length of "PW_ON\n".
    EXPECT_EQ(panel.SendPowerCommand(0), 6) << "the other ports still work";

    // No port exists under this directory, so every call below has to report failure by itself.
    FrontPanel bare(clock, PathsUnder(dir.Path() / "nothing"));
    const std::array<uint8_t, 3> bytes = {1, 2, 3};
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(bare.PowerPoll(), -1);
    EXPECT_EQ(bare.SendPowerCommand(0), -1);
    EXPECT_EQ(bare.AuxRead(buffer), -1);
    EXPECT_EQ(bare.AuxWrite(bytes), -1);
}

TEST(FrontPanelKeys, KeyTasksComeFromTheKeyTable)
{
    ManualClock clock;
    FrontPanel panel(clock, [](std::string_view) { return std::string("/nonexistent/port"); });
    struct Case {
        int code;
        int task;
    };
    // Several codes may share a task: 33 and 85 both give 21, and 50 and 278 both give 8. Codes
    // without a task give -1, among them 79, 255 and negative numbers.
    const Case cases[] = {
        {91, 0}, {40, 6}, {41, 7}, {33, 21}, {85, 21}, {50, 8}, {278, 8}, {89, 11},
        {90, 19}, {280, 15}, {500, -1}, {255, -1}, {-1, -1}, {79, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(panel.GetKeyTask(c.code), c.task) << c.code;
}

TEST(FrontPanelKeys, LocksFollowTheirKeysAndRefuseUnknownCodes)
{
    ManualClock clock;
    FrontPanel panel(clock, [](std::string_view) { return std::string("/nonexistent/port"); });
    EXPECT_FALSE(panel.IsPanelLocked());
    EXPECT_EQ(panel.GetKeyLock(52), 0);

    EXPECT_EQ(panel.SetKeyLock(52, 1), 1);
    EXPECT_EQ(panel.GetKeyLock(52), 1);
    EXPECT_EQ(panel.GetKeyLock(53), 0);
    // Only 0 and 1 are accepted as flags.
    EXPECT_EQ(panel.SetKeyLock(52, 2), -1);
    EXPECT_EQ(panel.GetKeyLock(52), 1) << "a refused flag changes nothing";

    struct Case {
        int code;
    };
    // Getting the lock of an unknown code gives -1, which callers must tell apart from 0 for
    // unlocked.
    for (const Case c : {Case{500}, Case{255}, Case{-1}, Case{0}}) {
        EXPECT_EQ(panel.SetKeyLock(c.code, 1), -1) << c.code;
        EXPECT_EQ(panel.GetKeyLock(c.code), -1) << c.code;
    }
    EXPECT_EQ(panel.GetKeyLock(53), 0) << "an unknown code locks nothing";

    EXPECT_EQ(panel.LockAllKeys(), 1);
    EXPECT_TRUE(panel.IsPanelLocked());
    // A sample of codes, including two above 255, shows that the lock reaches individual keys and
    // not just the panel flag.
    for (const int code : {70, 278, 280, 33})
        EXPECT_EQ(panel.GetKeyLock(code), 1) << code;
    // The argument is a condition: 0 leaves the locks as they are, and 1 releases both the panel
    // flag and the key locks.
    panel.UnlockIf(0);
    EXPECT_TRUE(panel.IsPanelLocked());
    panel.UnlockIf(1);
    EXPECT_FALSE(panel.IsPanelLocked());
    EXPECT_EQ(panel.GetKeyLock(52), 0);

    panel.LockAllKeys();
    // The return value is the new lock state, 0 here and 1 from LockAllKeys, not a success code.
    EXPECT_EQ(panel.UnlockAllKeys(), 0);
    EXPECT_FALSE(panel.IsPanelLocked());
    EXPECT_EQ(panel.GetKeyLock(280), 0);
}

}  // namespace
