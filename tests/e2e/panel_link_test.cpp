// The program's front panel against the simulated board's, over real pseudo-terminals, driven
// by the real simctl.

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/panel_key_names.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "core/util/le_bytes.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/panel/sim_panel.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that can't be opened counts as zero lines, the same as an empty one.
size_t LineCount(const fs::path& file)
{
    std::ifstream in(file);
    size_t lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

class PanelLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The names are handed over before the board starts, so that simctl can ask for a key by
        // name, such as RUNSTOP.
        board_.Panel().SetKeyNames(PanelKeyNames());
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
        // The panel asks for device paths, and this function maps them into the simulated board's
        // root. It holds its own copy of the root.
        panel_ = std::make_unique<FrontPanel>(clock_, [root = board_.Root()](std::string_view path) {
            return BoardPathFor(BoardKind::Simulated, root, path);
        });
    }

    // Reads frames as the main loop does, one read a pass, until `count` came or 2 s passed.
    std::vector<std::string> ReadFrames(size_t count)
    {
        std::vector<std::string> frames;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (frames.size() < count && std::chrono::steady_clock::now() < deadline) {
            std::array<uint8_t, 50> buffer{};
            uint16_t step = 0;
            const int got = panel_->ReadKeyFrame(buffer, step);
            // Nothing read is normal while a frame is still on its way. After 2 s the list comes
            // back short, so callers must check its size or contents.
            if (got > 0)
                frames.emplace_back(buffer.begin(), buffer.begin() + got);
            else
                std::this_thread::sleep_for(1ms);
        }
        return frames;
    }

    // What "panel leds" shows once a frame starting with these bytes has arrived.
    std::string AwaitLeds(const std::string& bytes)
    {
        std::string shown;
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        // The command runs at least once, and its last output is returned even after the time is
        // up, so a failed comparison shows what the LEDs were.
        while (!(shown = RunSimctl(board_.Root(), {"panel", "leds"}).output).starts_with(bytes) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        return shown;
    }

    // Members are destroyed from the last to the first: the panel goes before the clock and board
    // it was built on, and the folder goes last.
    TempDir dir_;
    SimBoard board_{dir_.Path() / "simroot"};
    MonotonicClock clock_;
    std::unique_ptr<FrontPanel> panel_;
};

TEST_F(PanelLinkTest, APressedKeyReachesTheProgram)
{
    const SimctlResult press = RunSimctl(board_.Root(), {"panel", "press", "RUNSTOP"});
    ASSERT_EQ(press.exitCode, 0) << press.output;
    const auto frames = ReadFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    // 0x5B is 91, the key number passed to GetKeyTask below.
    EXPECT_EQ(frames[0], "\x5B");
    EXPECT_EQ(panel_->GetStepCount(), 1);
    EXPECT_EQ(panel_->GetKeyTask(91), 0);
}

TEST_F(PanelLinkTest, EachDetentOfATurnIsAFrame)
{
    // simctl turns the knob on another thread, so frames are read while it is still at work. Two
    // detents must give two frames of 0x4C, not one combined frame.
    auto turn = std::async(std::launch::async, [&] { return RunSimctl(board_.Root(), {"panel", "turn", "TB", "-2", "20"}); });
    const auto frames = ReadFrames(2);
    EXPECT_EQ(turn.get().exitCode, 0);
    EXPECT_EQ(frames, (std::vector<std::string>{"\x4C", "\x4C"}));
}

TEST_F(PanelLinkTest, TheStateLightsThePanelsLeds)
{
    _SysRunInfo info{};
    SysRunState state(info, clock_);
    StoreLe<uint16_t>(info.bytes, 4, 0x3);  // CH1 and CH2 on; running (ARMED), auto sweep
    panel_->Bind(&state);
    // Binding the state sends no frame by itself.
    EXPECT_EQ(RunSimctl(board_.Root(), {"panel", "leds"}).output, "none\n");

    panel_->UpdateLeds(255);
    EXPECT_EQ(AwaitLeds("5A 0A 06 00"), "5A 0A 06 00\tRUN AUTO CH2 CH1\n");
    const fs::path log = board_.Root() / "sim" / "leds.log";
    EXPECT_EQ(LineCount(log), 1u);

    // The LED state has not changed since the last frame, so this call must send nothing. The next
    // one, with argument 76, must send nothing either, although CH2's bit has just been cleared.
    panel_->UpdateLeds(255);
    StoreLe<uint16_t>(info.bytes, 4, 0x1);
    panel_->UpdateLeds(76);
    // A frame sent by either call would come before this one.
    panel_->SetLeds(0x00FFFF);
    // The colour bits go out lowest byte first, so 0x00FFFF arrives as FF FF 00. Being sent last,
    // it marks the end: two log lines mean the first frame and this one, with none between.
    EXPECT_TRUE(AwaitLeds("5A FF FF 00").starts_with("5A FF FF 00"));
    EXPECT_EQ(LineCount(log), 2u);
}

}  // namespace
