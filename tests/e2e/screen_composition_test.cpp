// Whole screens composed on the simulated board, read back as the user would see them: dumps
// made by the real simctl, and the framebuffer files once the program has ended.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "platform/sim/control/screen_dump.h"
#include "platform/sim/devices/sim_framebuffer.h"
#include "support/screen_pixels.h"
#include "support/text_colour.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kGrid = 0x808080;

// GoogleTest builds a new fixture for each test, so each starts a program of its own. Settings are
// sent first, a pass then draws them, and only after that is the screen read.
class ScreenCompositionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(instance_.Prepared());
        instance_.WriteBoardJson(R"("vsync_hz": 0)");
        ASSERT_TRUE(instance_.Start(SCREEN_COMPOSER_PATH)) << instance_.Stderr();
    }

    // Returns what simctl printed, which the flip test parses for its pass count. A failing
    // command is recorded but does not stop the test.
    std::string Compose(const std::vector<std::string>& words)
    {
        std::vector<std::string> request = {"compose"};
        request.insert(request.end(), words.begin(), words.end());
        const ChildResult result = instance_.Simctl(request);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        return result.out;
    }

    RgbImage Dump()
    {
        const fs::path png = instance_.WorkDir() / ("dump-" + std::to_string(++dumps_) + ".png");
        RgbImage image = DumpScreen(instance_.Root(), png);
        EXPECT_EQ(image.error, "");
        EXPECT_EQ(image.width, 800u);
        EXPECT_EQ(image.height, 480u);
        return image;
    }

    SimFramebufferState Framebuffer()
    {
        const ChildResult result = instance_.Simctl({"fb"});
        SimFramebufferState state;
        EXPECT_EQ(std::sscanf(result.out.c_str(), "yoffset=%u pans=%u vsyncs=%u", &state.yoffset, &state.pans,
                              &state.vsyncs),
                  3)
            << result.out;
        return state;
    }

    // The share of the rows of the dump that show the picture as it is.
    double PictureShare(const RgbImage& dump, const std::string& file, uint32_t firstRow)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> picture =
            ReadBmpPixels(instance_.WorkDir() / "Data/PicResource/StatusBarX" / file, width, height);
        // A missing picture, or one that cannot be matched column for column with the 800-column
        // dump, counts as 0 and so fails the callers' 0.75 limit.
        if (picture.empty() || width != 800)
            return 0;
        size_t same = 0;
        for (uint32_t row = 0; row < height; ++row)
            for (uint32_t col = 0; col < width; ++col)
                same += dump.Pixel(firstRow + row, col) == picture[row * width + col];
        // For a picture 34 rows high this is the matches out of 27200 pixels, so more than 20400
        // must agree to pass 0.75.
        return static_cast<double>(same) / static_cast<double>(picture.size());
    }

    // The generated picture stands at (row, col) of the dump: every pixel but its key colour (the
    // bottom-left one) of its first `columns` columns (all when 0), where no text covers it.
    bool PictureAt(const RgbImage& dump, const std::string& file, uint32_t row, uint32_t col, uint32_t columns = 0)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> picture = ReadBmpPixels(instance_.WorkDir() / "Data/PicResource" / file, width, height);
        if (picture.empty())
            return false;
        const uint32_t key = picture[(height - 1) * width];
        for (uint32_t r = 0; r < height; ++r)
            for (uint32_t c = 0; c < (columns ? columns : width); ++c)
                if (picture[r * width + c] != key && dump.Pixel(row + r, col + c) != picture[r * width + c])
                    return false;
        return true;
    }

    // First and last column of text in the colour within the rows and columns; -1, -1 for none.
    static std::pair<int, int> InkColumns(const RgbImage& dump, uint32_t row0, uint32_t row1, uint32_t col0,
                                          uint32_t col1, uint32_t colour)
    {
        std::pair<int, int> ink{-1, -1};
        for (uint32_t row = row0; row < row1; ++row)
            for (uint32_t col = col0; col < col1; ++col)
                if (TextColoured(dump.Pixel(row, col), colour)) {
                    const int c = static_cast<int>(col);
                    // The -1 stands for no ink yet, so the first hit has to replace it; a plain
                    // min would keep -1 for good.
                    ink.first = ink.first < 0 ? c : std::min(ink.first, c);
                    ink.second = std::max(ink.second, c);
                }
        return ink;
    }

    uint32_t GradientEntry(uint32_t index)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint32_t> row =
            ReadBmpPixels(instance_.WorkDir() / "Data/PicResource/PaletteX/ch1-gradient.bmp", width, height);
        // An index past the end gives a value that is no 24-bit colour, so the comparison with a
        // dumped pixel fails instead of reading out of range.
        return index < row.size() ? row[index] : 0xFFFFFFFF;
    }

    ScopeAppInstance instance_;
    int dumps_ = 0;
};

TEST_F(ScreenCompositionTest, DumpShowsBarsGraticuleRasterAndPrompt)
{
    Compose({"grid-brightness", "64"});
    Compose({"wave-brightness", "40"});
    // Cell row 110, column 352 is looked for below at screen rows 253 and 254, column 402. That
    // fits 33 + 2 * 110 and 50 + 352, with a cell two screen rows high.
    Compose({"ch1-cell", "110", "352", "200"});
    Compose({"pass"});
    RgbImage dump = Dump();
    // The readouts write over the bars; the bars' own artwork is the rest.
    EXPECT_GT(PictureShare(dump, "top-bar.bmp", 0), 0.75);
    EXPECT_GT(PictureShare(dump, "ch-bar.bmp", 446), 0.75);
    EXPECT_EQ(dump.Pixel(33, 400), kGrid);
    // Column 55 is just inside the grid's left edge. The middle one of these pixels must no longer
    // be grid once grid type 3 is chosen at the end of the test.
    for (const uint32_t row : {232u, 233u, 234u})
        EXPECT_EQ(dump.Pixel(row, 55), kGrid) << row;
    EXPECT_EQ(dump.Pixel(253, 402), GradientEntry(200));
    EXPECT_EQ(dump.Pixel(254, 402), GradientEntry(200));

    Compose({"wave-brightness", "50"});
    Compose({"prompt", "10"});
    Compose({"pass"});
    dump = Dump();
    // The cell was not sent again: the same value 200 moves from gradient entry 200 to 211 when
    // the wave brightness goes from 40 to 50.
    EXPECT_EQ(dump.Pixel(253, 402), GradientEntry(211));
    EXPECT_EQ(dump.Pixel(381, 400), 0x22252Cu);
    bool textAbove = false;
    bool textInBox = false;
    // Rows 380 to 383 must stay free of text and rows 384 to 411 must hold some, which pins the
    // height at which the prompt's text starts.
    for (uint32_t row = 380; row < 412; ++row)
        for (uint32_t col = 300; col < 500; ++col)
            if (TextColoured(dump.Pixel(row, col), 0xE6E6E6))
                (row < 384 ? textAbove : textInBox) = true;
    EXPECT_TRUE(textInBox);
    EXPECT_FALSE(textAbove);

    Compose({"grid-type", "3"});
    Compose({"pass"});
    dump = Dump();
    EXPECT_EQ(dump.Pixel(33, 400), kGrid) << "the frame stays";
    EXPECT_NE(dump.Pixel(233, 55), kGrid);
}

TEST_F(ScreenCompositionTest, AKnownInstrumentStateShowsItsReadouts)
{
    constexpr uint32_t kText = 0xE6E6E6;
    Compose({"instrument", "1"});
    Compose({"pass"});
    RgbImage dump = Dump();
    const auto [first, last] = InkColumns(dump, 5, 25, 60, 240, kText);
    // Fatal, because without ink both ends are -1 and the centre worked out from them would mean
    // nothing. Ink from 120 to 176, for example, is centred on 148.
    ASSERT_GE(first, 0);
    EXPECT_NEAR((first + last) / 2.0, 148, 6) << "the time base centred on column 148";
    EXPECT_TRUE(PictureAt(dump, "RunStatusX/stop.bmp", 2, 4));
    EXPECT_TRUE(PictureAt(dump, "ChannelX/coupling-dc.bmp", 455, 40));
    EXPECT_GE(InkColumns(dump, 449, 477, 62, 200, 0xFFCC00).first, 0) << "the CH1 readout";
    // Only the first 27 columns are compared, so the five after them may be written over.
    EXPECT_TRUE(PictureAt(dump, "TriggerX/source-ch1.bmp", 9, 613, 32 - 5));
    EXPECT_TRUE(PictureAt(dump, "MarkerX/ch1.bmp", 228, 28));
    EXPECT_GE(InkColumns(dump, 28, 48, 653, 667, kText).first, 653) << "the level glyph beside the menu";

    Compose({"instrument", "0"});
    Compose({"pass"});
    dump = Dump();
    EXPECT_EQ(InkColumns(dump, 28, 48, 653, 667, kText).first, -1);
    EXPECT_GE(InkColumns(dump, 28, 48, 733, 760, kText).first, 733) << "the level glyph without the menu";
}

TEST_F(ScreenCompositionTest, FlipsAlternatePagesAndIdlePassesThrottle)
{
    uint32_t pans = Framebuffer().pans;
    // The offset moves by one screen height of 480 rows, so two pages take turns, and each pass
    // must add exactly one pan.
    for (const uint32_t yoffset : {0u, 480u, 0u, 480u}) {
        Compose({"pass"});
        const SimFramebufferState state = Framebuffer();
        EXPECT_EQ(state.yoffset, yoffset);
        EXPECT_EQ(state.pans, ++pans);
    }

    const uint32_t beforeDirty = Framebuffer().pans;
    // sizeof counts the closing null, so 7 characters are cut off: "passes=12" gives 12.
    const int dirtyPasses = std::stoi(Compose({"dirty", "300"}).substr(sizeof("passes=") - 1));
    EXPECT_GT(dirtyPasses, 5);
    EXPECT_EQ(Framebuffer().pans, beforeDirty + static_cast<uint32_t>(dirtyPasses));

    // Two seconds without news: a refresh every half second.
    const uint32_t beforeIdle = Framebuffer().pans;
    const int idlePasses = std::stoi(Compose({"idle", "2000"}).substr(sizeof("passes=") - 1));
    const uint32_t idleFlips = Framebuffer().pans - beforeIdle;
    EXPECT_GT(idlePasses, 50);
    // 2000 ms at one refresh every 500 ms makes 4 flips; one either way is allowed for where the
    // span begins and ends. The loop itself keeps turning, with over 50 passes in the same time.
    EXPECT_GE(idleFlips, 3u);
    EXPECT_LE(idleFlips, 5u);
}

TEST_F(ScreenCompositionTest, RecordingPassLeavesThePageOnShow)
{
    Compose({"ch1-cell", "50", "100", "90"});
    Compose({"pass"});
    const RgbImage before = Dump();
    const SimFramebufferState shown = Framebuffer();
    // A changed brightness makes the recorded picture differ from the one on show, so drawing onto
    // the visible page would alter the second dump.
    Compose({"grid-brightness", "100"});
    Compose({"record"});
    EXPECT_EQ(Dump().rgb, before.rgb);
    EXPECT_EQ(Framebuffer(), shown);
}

TEST_F(ScreenCompositionTest, ShutdownPromptEndsTheProcessWithTheLogoOnShow)
{
    Compose({"prompt", "47"});
    // Called without Compose, which would fail the test if simctl exits with an error because the
    // program went away before answering.
    instance_.Simctl({"compose", "pass"});  // no answer: the power goes first
    EXPECT_EQ(instance_.WaitForExit(10000), std::optional<int>(0)) << instance_.Stderr();

    const fs::path png = instance_.WorkDir() / "shutdown.png";
    std::string error;
    ASSERT_TRUE(WriteScreenPng(instance_.Root(), SimFramebufferConfig{}, png, error)) << error;
    const RgbImage dump = ReadPng(png);
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> logo =
        ReadBmpPixels(instance_.Root() / "home/user/Logo/Logo.bmp", width, height);
    // The loop below indexes the logo as 800 columns wide and reads its first 380 rows, so a logo
    // of another size must stop the test here.
    ASSERT_EQ(width, 800u);
    ASSERT_EQ(height, 480u);
    // The prompt's text is written over the logo from row 387 on.
    size_t differing = 0;
    for (uint32_t row = 0; row < 380; ++row)
        for (uint32_t col = 0; col < 800; ++col)
            differing += dump.Pixel(row, col) != logo[row * 800 + col];
    EXPECT_EQ(differing, 0u);
    bool text = false;
    for (uint32_t row = 387; row < 410 && !text; ++row)
        for (uint32_t col = 300; col < 500 && !text; ++col)
            text = TextColoured(dump.Pixel(row, col), 0xE6E6E6);
    EXPECT_TRUE(text);
}

}  // namespace
