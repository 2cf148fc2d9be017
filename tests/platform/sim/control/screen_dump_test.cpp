/*
 * Fills both pages of a simulated framebuffer with known pixels, dumps the visible page to a PNG
 * and compares every pixel. Dumps are made in process with WriteScreenPng or through the simctl
 * program against the running board. SetUp must open the display and double its virtual height
 * before mapping, so that there is a second page to pan to. The remaining tests cover a second
 * board on the same root and the refusals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sim/control/screen_dump.h"
#include "platform/sim/control/sim_board.h"
#include "support/png_image.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every pixel of page 1 differs from its neighbours and from page 0.
uint32_t PatternPixel(uint32_t x, uint32_t y) { return (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x >> 8) + 4 * (y >> 8)); }

// White cannot occur in the pattern of page 1: its blue part is at most 3 + 4 * 1 = 7 on an 800 x
// 480 screen.
constexpr uint32_t kPageZeroPixel = 0x00FFFFFF;

// The test process moves into a folder of its own, so that relative paths land there.
class WorkingDirectory {
public:
    // The old folder is stored before the body changes it, and the destructor goes back there even
    // when an ASSERT leaves the scope early. The working directory belongs to the whole process,
    // so keep the scope short.
    explicit WorkingDirectory(const fs::path& path) : previous_(fs::current_path()) { fs::current_path(path); }
    ~WorkingDirectory() { fs::current_path(previous_); }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    fs::path previous_;
};

class ScreenDumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
        Framebuffer& display = board_.Display();
        ASSERT_EQ(display.Open(), 0);
        VariableScreenInfo info;
        ASSERT_EQ(display.GetVariableInfo(info), 0);
        // Two screen heights give rows 0 to 479 to page 0 and rows 480 to 959 to page 1.
        info.yresVirtual = 2 * kScreenHeight;
        ASSERT_EQ(display.PutVariableInfo(info), 0);
        memory_ = display.Map(SimFramebufferBytes(board_.Config().framebuffer));
        ASSERT_FALSE(memory_.empty());
        for (uint32_t y = 0; y < 2 * kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x) {
                // Page 1 counts its rows from 0 again. Its pixel at x 300, y 260 has red 300 & 255
                // = 44, green 260 & 255 = 4 and blue 1 + 4 * 1 = 5.
                const uint32_t pixel = y < kScreenHeight ? kPageZeroPixel : PatternPixel(x, y - kScreenHeight);
                std::memcpy(&memory_[(size_t{y} * kScreenWidth + x) * 4], &pixel, 4);
            }
    }

    // The dump holds exactly the page whose first row is `yoffset`.
    void ExpectDumpOfPage(const fs::path& file, uint32_t page)
    {
        const RgbImage image = ReadPng(file);
        ASSERT_EQ(image.error, "");
        ASSERT_EQ(image.width, kScreenWidth);
        ASSERT_EQ(image.height, kScreenHeight);
        size_t mismatches = 0;
        for (uint32_t y = 0; y < kScreenHeight; ++y)
            for (uint32_t x = 0; x < kScreenWidth; ++x) {
                const uint32_t expected = page == 0 ? kPageZeroPixel : PatternPixel(x, y);
                const uint8_t* rgb = &image.rgb[(size_t{y} * kScreenWidth + x) * 3];
                // Joins the three PNG bytes into the 0xRRGGBB layout of the expected value, whose
                // top byte is zero in both pages.
                const uint32_t got = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
                // Only the first three wrong pixels are printed, since a wrong page would
                // otherwise give 384000 failures; the total is checked after the loop.
                if (got != expected && ++mismatches <= 3)
                    ADD_FAILURE() << "pixel (" << y << ", " << x << "): " << std::hex << got << " != " << expected;
            }
        EXPECT_EQ(mismatches, 0u);
    }

    TempDir dir_;
    // Declared after dir_, because its root lies inside that directory, and before memory_, which
    // is a view into its display.
    SimBoard board_{dir_.Path() / "simroot", std::make_unique<ManualClock>()};
    std::span<uint8_t> memory_;
};

TEST_F(ScreenDumpTest, DumpsThePageOnShowInProcess)
{
    std::string error;
    // Going back to page 0 shows that the dump follows the current pan offset and not the highest
    // or latest page drawn.
    for (uint32_t page : {0u, 1u, 0u}) {
        SCOPED_TRACE(page);
        ASSERT_EQ(board_.Display().Pan(page * kScreenHeight), 0);
        const fs::path png = dir_.Path() / ("page" + std::to_string(page) + ".png");
        ASSERT_TRUE(WriteScreenPng(board_.Root(), board_.Config().framebuffer, png, error)) << error;
        ExpectDumpOfPage(png, page);
    }
}

TEST_F(ScreenDumpTest, SimctlDumpsToAPathRelativeToItsOwnFolder)
{
    ASSERT_EQ(board_.Display().Pan(kScreenHeight), 0);
    ASSERT_EQ(board_.Display().WaitForVsync(), 0);
    const fs::path callerFolder = dir_.Path() / "caller";
    fs::create_directory(callerFolder);
    {
        // Lasts only for the simctl call; the dump is then looked up by its full path, which
        // proves which folder it landed in.
        const WorkingDirectory inCaller(callerFolder);
        const SimctlResult result = RunSimctl(board_.Root(), {"screen", "out.png"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    ExpectDumpOfPage(callerFolder / "out.png", 1);

    const SimctlResult fb = RunSimctl(board_.Root(), {"fb"});
    EXPECT_EQ(fb.exitCode, 0) << fb.output;
    // Exactly one pan and one vsync are counted, both made by this test, so SetUp and the dump
    // itself must add none.
    EXPECT_EQ(fb.output, "yoffset=480 pans=1 vsyncs=1\n");
}

TEST_F(ScreenDumpTest, ASecondBoardOnTheSameRootLeavesTheScreenAlone)
{
    ASSERT_EQ(board_.Display().Pan(kScreenHeight), 0);
    SimBoard second(board_.Root(), std::make_unique<ManualClock>());
    std::string error;
    // The refused start must not reset the shared framebuffer files: page 1 has to remain on show
    // with its pattern intact.
    EXPECT_FALSE(second.Start(error));
    const fs::path png = dir_.Path() / "after.png";
    ASSERT_TRUE(WriteScreenPng(board_.Root(), board_.Config().framebuffer, png, error)) << error;
    ExpectDumpOfPage(png, 1);
}

TEST_F(ScreenDumpTest, RefusalsSayWhy)
{
    struct Case {
        std::vector<std::string> words;
        const char* reason;
    };
    const Case cases[] = {
        {{"screen"}, "usage: screen ABSOLUTE-PATH.png"},
        {{"screen", "a.png", "b.png"}, "usage: screen ABSOLUTE-PATH.png"},
        {{"screen", (dir_.Path() / "missing" / "out.png").string()}, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.size());
        const SimctlResult result = RunSimctl(board_.Root(), c.words);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_NE(result.output.find(c.reason), std::string::npos) << result.output;
    }

    std::string error;
    // A config for a 1024 x 600 panel is refused by its size, and no output file may be left
    // behind.
    SimFramebufferConfig otherPanel{1024, 600, 32, 4096, 1200};
    EXPECT_FALSE(WriteScreenPng(board_.Root(), otherPanel, dir_.Path() / "other.png", error));
    EXPECT_NE(error.find("not 800 x 480"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir_.Path() / "other.png"));
}

}  // namespace
