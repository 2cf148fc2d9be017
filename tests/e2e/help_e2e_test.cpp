// The help browser over scopeapp's SCPI port and the simulated panel: opening it, help on the
// keys of other pages, the knob, the HELP key's lock, a broken help file, and the generated
// help files as the working directory holds them.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"
#include "pages/help/help_topics.h"
#include "support/screen_pixels.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr auto kKeySettle = 300ms;
constexpr int kReplyMs = 2000;
constexpr int kScreenMs = 3000;
constexpr uint32_t kSeparator = 0x6A6A6A;
constexpr uint32_t kCursorBox = 0x3399FF;
constexpr uint32_t kSeparatorRow = 200;
constexpr uint32_t kSeparatorColumn = 193;
constexpr uint32_t kFrameRow = 63;
constexpr uint32_t kFrameColumn = 58;
// The list: rows 116..380, columns 60..190; each line 22 rows.
constexpr uint32_t kListTop = 116;
constexpr uint32_t kListBottom = 380;
constexpr uint32_t kListLeft = 60;
constexpr uint32_t kListRight = 190;

constexpr const char* kSilentInputs = R"("fpga": {"log_writes": true}, "signals": {"ch1": {"shape": "off"},)"
                                      R"( "ch2": {"shape": "off"}})";

struct RowSpan {
    uint32_t first = 0;
    uint32_t last = 0;
    bool any = false;
};

// The rows of the list area that hold the cursor box's colour.
RowSpan CursorRows(const RgbImage& screen)
{
    RowSpan span;
    for (uint32_t row = kListTop; row <= kListBottom; ++row)
        for (uint32_t col = kListLeft; col <= kListRight; ++col)
            if (screen.Pixel(row, col) == kCursorBox) {
                span.first = span.any ? span.first : row;
                span.last = row;
                span.any = true;
            }
    return span;
}

// The frame picture's pixels where nothing is drawn over it: the title band and the margin
// below the list and the text pane. Counts the pixels that differ.
int FrameMismatches(const RgbImage& screen)
{
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> frame =
        ReadBmpPixels(std::filesystem::path(SCOPE_BUILD_PATH) / "Data/PicResource/HelpX/frame.bmp", width, height);
    if (frame.empty())
        return -1;
    struct Area {
        uint32_t top, bottom, left, right;  // in the picture
    };
    const Area free[] = {{1, 21, 32, 602}, {321, 338, 2, 602}};
    int mismatches = 0;
    for (const Area& area : free)
        for (uint32_t row = area.top; row <= area.bottom; ++row)
            for (uint32_t col = area.left; col <= area.right; ++col)
                mismatches += screen.Pixel(kFrameRow + row, kFrameColumn + col) != frame[row * width + col];
    return mismatches;
}

class HelpE2eTest : public SharedScopeAppTest<HelpE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope) { scope.WriteBoardJson(kSilentInputs); }

protected:
    static void Send(const std::string& command)
    {
        ASSERT_TRUE(client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(kKeySettle);
    }
    // The first screen dump that satisfies `done`, or the last one after the deadline.
    static RgbImage ScreenWhen(const std::function<bool(const RgbImage&)>& done)
    {
        RgbImage screen;
        WaitUntil(
            [&] {
                screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
                return screen.error.empty() && done(screen);
            },
            kScreenMs, 50);
        return screen;
    }
    static bool HelpShown(const RgbImage& screen)
    {
        return screen.Pixel(kSeparatorRow, kSeparatorColumn) == kSeparator;
    }
};

TEST_F(HelpE2eTest, HelpShowsTheTopicOfEachKeyAndTheKnobWalksTheList)
{
    Send("CHANnel1:POSition 200");
    Send("KEY:HELP");
    RgbImage screen = ScreenWhen(HelpShown);
    ASSERT_EQ(screen.error, "");
    ASSERT_TRUE(HelpShown(screen));
    EXPECT_EQ(FrameMismatches(screen), 0);

    // RUN/STOP goes to the help: topic 17 on list line 18, the window at lines 11..22.
    Send("KEY:RS");
    Expect("KEY:RS:LED?", "1\r\n");
    screen = ScreenWhen([](const RgbImage& s) { return CursorRows(s).first >= 268; });
    RowSpan box = CursorRows(screen);
    ASSERT_TRUE(box.any);
    EXPECT_GE(box.first, 268u);
    EXPECT_LE(box.last, 292u);
    const uint32_t runStopTop = box.first;

    Send("KEY:FKNLeft");
    screen = ScreenWhen([&](const RgbImage& s) { return CursorRows(s).first == runStopTop + 22; });
    box = CursorRows(screen);
    EXPECT_EQ(box.first, runStopTop + 22);
    EXPECT_EQ(box.last - box.first, 21u);

    Send("KEY:HELP");
    screen = ScreenWhen([](const RgbImage& s) { return !HelpShown(s); });
    EXPECT_EQ(screen.Pixel(kSeparatorRow, kSeparatorColumn), 0u);
}

// A page key reaches its page's help only while page keys do not close the browser first,
// which they do while the menu hides after a time-out.
TEST_F(HelpE2eTest, AChannelKeyShowsItsTopicInsteadOfSwitchingTheChannel)
{
    std::string timeout = client_->Ask("SYSTem:MNUDisplay?\n", 1, kReplyMs);
    timeout += client_->ReadFor(200);
    if (timeout.rfind("INF", 0) != 0)
        GTEST_SKIP() << "the menu time-out is not infinite here ('" << timeout << "'): a page key closes the help";
    Send("KEY:HELP");
    Send("KEY:RS");
    Send("KEY:CH2");
    Expect("CHANnel2:DISPlay?", "0\r\n");
    const RgbImage screen = ScreenWhen([](const RgbImage& s) { return CursorRows(s).first < 140; });
    const RowSpan box = CursorRows(screen);
    EXPECT_TRUE(box.any);
    EXPECT_GE(box.first, kListTop - 2);
    EXPECT_LE(box.last, kListTop + 23);
    Send("KEY:HELP");
}

TEST_F(HelpE2eTest, ALockedHelpKeyOpensNothingFromThePanel)
{
    Send("KEY:HELP:LOCK ON");
    Expect("KEY:HELP:LOCK?", "1\r\n");
    const ChildResult press = scope_->Simctl({"panel", "press", "HELP"});
    EXPECT_EQ(press.exitCode, 0) << press.out;
    std::this_thread::sleep_for(kKeySettle);
    const RgbImage screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
    ASSERT_EQ(screen.error, "");
    EXPECT_FALSE(HelpShown(screen));
    Send("KEY:HELP:LOCK BANANA");
    Expect("KEY:HELP:LOCK?", "1\r\n");
    Send("KEY:HELP:LOCK OFF");
    Expect("KEY:HELP:LOCK?", "0\r\n");
}

// UTF-16LE without its mark, as Python's "utf-16-le" decodes it.
std::u16string DecodeUtf16Le(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return text;
}

TEST_F(HelpE2eTest, TheGeneratedHelpFilesListTheTopicsInMapOrder)
{
    std::u16string summary = u"<Summary Start>\r\n";
    for (const std::string_view name : kHelpTopicKeys)
        summary.append(name.begin(), name.end()).append(u"\r\n");
    summary.append(u"<Summary End>\r\n");
    for (const char* language : {"English", "Chinese", "German", "Polish", "French", "Spanish", "Italian"}) {
        const std::string bytes =
            ReadWholeFile(scope_->WorkDir() / "Data/Help" / (std::string("KEOHelp") + language + ".txt"));
        ASSERT_GT(bytes.size(), 2u) << language;
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << language;
        EXPECT_TRUE(DecodeUtf16Le(bytes.substr(2)).starts_with(summary)) << language;
    }
}

// Without "<Summary End>" the browser opens empty and the instrument goes on answering.
class HelpBrokenFileE2eTest : public SharedScopeAppTest<HelpBrokenFileE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(kSilentInputs);
        const std::filesystem::path file = scope.WorkDir() / "Data/Help/KEOHelpEnglish.txt";
        std::string bytes = ReadWholeFile(file);
        const std::string end = "<\0S\0u\0m\0m\0a\0r\0y\0 \0E\0n\0d\0>\0"s;
        const size_t at = bytes.find(end);
        if (at != std::string::npos)
            bytes.replace(at, end.size(), "<\0S\0u\0m\0m\0a\0r\0y\0>\0"s);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(HelpBrokenFileE2eTest, TheBrowserShowsOnlyItsFrame)
{
    ASSERT_TRUE(client_->Send("CHANnel1:POSition 200\nKEY:HELP\n"));
    RgbImage screen;
    WaitUntil(
        [&] {
            screen = DumpScreen(scope_->Root(), scope_->WorkDir() / "screen.png");
            return screen.error.empty() && FrameMismatches(screen) == 0;
        },
        kScreenMs, 50);
    ASSERT_EQ(screen.error, "");
    EXPECT_EQ(FrameMismatches(screen), 0);
    EXPECT_FALSE(CursorRows(screen).any);
    const std::string idn = client_->Ask("*IDN?\n", 1, kReplyMs);
    EXPECT_FALSE(idn.empty());
}

}  // namespace
