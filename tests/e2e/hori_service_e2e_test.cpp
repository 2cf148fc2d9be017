// The Horizontal page's service pages over scopeapp's SCPI port and the simulated panel: key
// recording, the status overlay and the ADC and register writes. One instance serves the
// suite, with both inputs silent; the cases run in order, each starting on the menu page the
// one before it ended on.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "support/screen_pixels.h"
#include "support/text_colour.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kKeySettle = 300ms;
constexpr auto kRecordingClosed = 2s;
constexpr uint32_t kStatusGrey = 0x828282;
constexpr uint32_t kStatusGreen = 0x01F801;

struct Area {
    uint32_t top;
    uint32_t bottom;
    uint32_t left;
    uint32_t right;
};

class HoriServiceE2eTest : public SharedScopeAppTest<HoriServiceE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(R"("fpga": {"log_writes": true}, "signals": {"ch1": {"shape": "off"},)"
                             R"( "ch2": {"shape": "off"}})");
    }

protected:
    static void Keys(std::initializer_list<const char*> keys)
    {
        for (const char* key : keys) {
            ASSERT_TRUE(client_->Send(std::string("KEY:") + key + "\n")) << key;
            std::this_thread::sleep_for(kKeySettle);
        }
    }
    static void Panel(const std::vector<std::string>& words)
    {
        std::vector<std::string> command{"panel"};
        command.insert(command.end(), words.begin(), words.end());
        ASSERT_EQ(scope_->Simctl(command).exitCode, 0) << words.front();
        std::this_thread::sleep_for(kKeySettle);
    }
    // A "name value" line of the virtual FPGA's decoded state.
    static std::string Fpga(const std::string& name)
    {
        std::istringstream state(scope_->Simctl({"fpga", "state"}).out);
        for (std::string line; std::getline(state, line);)
            if (line.starts_with(name + " "))
                return line.substr(name.size() + 1);
        return {};
    }
    static std::string KeyFile(int number)
    {
        const std::string name = "KeyRec-" + std::to_string(number);
        std::ifstream in(scope_->WorkDir() / "Data" / "KeyRec" / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The logged writes of one register, as {monotonic ms, value}.
    static std::vector<std::pair<int, long>> Writes(int reg)
    {
        std::ifstream log(scope_->Root() / "sim" / "fpga-writes.log");
        std::vector<std::pair<int, long>> writes;
        long ms = 0;
        int logged = 0;
        std::string value;
        while (log >> ms >> logged >> value)
            if (logged == reg)
                writes.push_back({static_cast<int>(ms), std::stol(value, nullptr, 16)});
        return writes;
    }
    static bool Shows(const RgbImage& screen, Area area, uint32_t colour)
    {
        for (uint32_t row = area.top; row <= area.bottom; ++row)
            for (uint32_t col = area.left; col <= area.right; ++col)
                if (TextColoured(screen.Pixel(row, col), colour))
                    return true;
        return false;
    }
    static RgbImage Screen() { return DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png"); }
};

// Ends on service page 2.
TEST_F(HoriServiceE2eTest, RecordingKeepsThePanelKeysOfOtherPagesAndReplacesAnOlderFile)
{
    Keys({"HMENu", "PGDN", "F1", "F1", "F1"});
    EXPECT_EQ(KeyFile(0), "") << "recording makes the file";
    Panel({"press", "F4"});
    Panel({"press", "CH2"});
    Panel({"turn", "OFFSET", "-3", "200"});
    Keys({"HMENu", "F1", "F1"});
    std::this_thread::sleep_for(kRecordingClosed);
    EXPECT_EQ(KeyFile(0), std::string("\x29\0\1\0\x46\0\1\0\x46\0\1\0\x46\0\1\0", 16));

    // Another page closes the open list, so the next two presses switch recording on.
    Panel({"press", "CH2"});
    Keys({"HMENu", "F1", "F1"});
    Panel({"press", "CH2"});
    Keys({"HMENu", "F1", "F1"});
    std::this_thread::sleep_for(kRecordingClosed);
    EXPECT_EQ(KeyFile(0), std::string("\x29\0\1\0", 4));
    Keys({"F5"});
}

// From service page 2; ends there.
TEST_F(HoriServiceE2eTest, TheStatusOverlayComesAndGoesWithTimeBaseMsg)
{
    const Area grey{30, 45, 50, 400};
    const Area green{170, 185, 315, 780};
    Keys({"F5", "F5", "F2", "F2"});
    RgbImage screen = Screen();
    ASSERT_TRUE(screen.error.empty()) << screen.error;
    EXPECT_TRUE(Shows(screen, grey, kStatusGrey));
    EXPECT_TRUE(Shows(screen, green, kStatusGreen));
    // The item next to it closes the open list; two presses switch it off.
    Keys({"F1", "F2", "F2"});
    screen = Screen();
    EXPECT_FALSE(Shows(screen, grey, kStatusGrey));
    EXPECT_FALSE(Shows(screen, green, kStatusGreen));
    Keys({"F5"});
}

// From service page 2; ends on service page 7.
TEST_F(HoriServiceE2eTest, DriveCodesGoToBothAdcChipsWithABeep)
{
    const std::string pwmBefore = scope_->Simctl({"pwm"}).out;
    Keys({"F4", "F6", "F5", "F5", "F1"});
    for (const char* chip : {"adc0", "adc1"}) {
        for (int reg = 23; reg <= 37; reg += 2)
            EXPECT_EQ(Fpga(std::string(chip) + "_reg" + std::to_string(reg)), "0x38FD") << chip << " " << reg;
        EXPECT_EQ(Fpga(std::string(chip) + "_reg39"), "0x1CFD") << chip;
    }
    EXPECT_NE(scope_->Simctl({"pwm"}).out, pwmBefore);
    Keys({"F5"});
}

// From service page 7; ends on service page 11.
TEST_F(HoriServiceE2eTest, AdcResetPulsesAndTheAdjustmentFollowsTheKnob)
{
    Keys({"F6", "F1", "F3"});
    const std::vector<std::pair<int, long>> pulse = Writes(100);
    ASSERT_GE(pulse.size(), 3u);
    const size_t last = pulse.size() - 3;
    EXPECT_EQ(pulse[last].second, 0);
    EXPECT_EQ(pulse[last + 1].second, 1);
    EXPECT_EQ(pulse[last + 2].second, 0);
    EXPECT_GE(pulse[last + 1].first - pulse[last].first, 10);
    EXPECT_GE(pulse[last + 2].first - pulse[last + 1].first, 10);

    Keys({"F5", "F4", "F2"});
    for (int turn = 0; turn < 3; ++turn) {
        Keys({"FKNRight"});
        std::this_thread::sleep_for(150ms);
    }
    EXPECT_EQ(Writes(140).back().second, 3);
    EXPECT_EQ(Writes(142).back().second, 0);
    Keys({"FKNob"});
    EXPECT_EQ(Writes(140).back().second, 0);
}

// From service page 11.
TEST_F(HoriServiceE2eTest, VinpGoesToTheChipAdcSelChooses)
{
    Keys({"PGDN", "F5", "F5", "F5", "F2", "F6", "F6"});
    EXPECT_EQ(Fpga("adc0_reg22"), "0xC730");
    Keys({"F5", "F5", "F6", "F6"});
    EXPECT_EQ(Fpga("adc1_reg22"), "0x4730");
    EXPECT_EQ(Fpga("adc0_reg22"), "0xC730");
}

}  // namespace
