/*
 * Checks that the simulated framebuffer answers like a Linux driver: 0 on success, or -1 with
 * errno set. Create makes the backing file and Open enables the calls; after that PutVariableInfo
 * sets the virtual height, Pan selects the visible row and WaitForVsync advances the board clock.
 * The tests read results back through the queries, the memory file and the state file, which other
 * programs could read as well. PlanFramebuffer turns the reported geometry into a number of pages,
 * and LoadBoardConfig supplies the panel and vsync rate from board.json.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sim/control/board_config.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/devices/sim_framebuffer.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SimFramebufferTest : public ::testing::Test {
protected:
    // Create writes into these folders, so they have to exist before a test body runs.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(MakeSimulatedRootFolders(dir_.Path(), error)) << error;
    }

    // A framebuffer made and opened on the given panel.
    void Start(SimFramebuffer& framebuffer)
    {
        std::string error;
        // Create comes before Open, which needs the files it makes.
        ASSERT_TRUE(framebuffer.Create(error)) << error;
        ASSERT_EQ(framebuffer.Open(), 0);
    }

    // Reads the state from disk and not from the object, so it shows what another process would
    // see.
    SimFramebufferState StateFile()
    {
        SimFramebufferState state;
        std::string error;
        EXPECT_TRUE(ReadSimFramebufferState(dir_.Path(), state, error)) << error;
        return state;
    }

    TempDir dir_;
    // Time moves only when a test or a wait advances it, so the vsync tests take no real time and
    // give exact results.
    ManualClock clock_;
};

TEST_F(SimFramebufferTest, ReportsTheDefaultPanelAndPlansTwoPagesOnceAsked)
{
    SimFramebuffer framebuffer(dir_.Path(), SimFramebufferConfig{}, 0, clock_);
    Start(framebuffer);
    // 800 pixels * 4 bytes = 3200 bytes a line, and 3200 * 960 lines = 3072000, enough memory for
    // two pages.
    EXPECT_EQ(fs::file_size(SimFramebufferPath(dir_.Path())), 3072000u);

    FixedScreenInfo fixed;
    VariableScreenInfo variable;
    ASSERT_EQ(framebuffer.GetFixedInfo(fixed), 0);
    ASSERT_EQ(framebuffer.GetVariableInfo(variable), 0);
    EXPECT_EQ(fixed.smemLen, 3072000u);
    EXPECT_EQ(fixed.lineLength, 3200u);
    EXPECT_TRUE(fixed.trueColor);
    // Memory for two pages is not enough: the plan counts pages by the virtual height, which
    // starts at 480.
    EXPECT_EQ(PlanFramebuffer(fixed, variable).pages, 1) << "virtual 800 x 480 until changed";

    // 960 is twice the panel's 480 rows, so the driver now offers a second page.
    variable.yresVirtual = 960;
    ASSERT_EQ(framebuffer.PutVariableInfo(variable), 0);
    EXPECT_EQ(PlanFramebuffer(fixed, variable), (FramebufferPlan{2, 3072000, 3200}));
}

TEST_F(SimFramebufferTest, PutAndPanRefuseWithEinvalAndOnlyAcceptedPansAreRecorded)
{
    struct Step {
        const char* name;
        bool put;  // else pan
        uint32_t value;
        int expectedErrno;  // 0: accepted
    };
    struct Case {
        const char* name;
        uint32_t maxYresVirtual;
        std::vector<Step> steps;
        SimFramebufferState expected;
    };
    // A put is accepted from the panel height up to the maximum, so 479 and 961 both fail. A pan
    // needs a full panel below its row: 480 + 480 = 960 fits once the height is 960, but 481 + 480
    // = 961 does not. The expected state ends at row 0 and counts two pans in the first case and
    // one in the second, leaving out the refused ones.
    const Case cases[] = {
        {"default driver",
         960,
         {{"second page before it exists", false, 480, EINVAL},
          {"more than two pages", true, 961, EINVAL},
          {"below the panel", true, 479, EINVAL},
          {"two pages", true, 960, 0},
          {"second page", false, 480, 0},
          {"one row past the end", false, 481, EINVAL},
          {"first page", false, 0, 0}},
         {0, 2, 0}},
        {"driver refusing the doubled height",
         480,
         {{"two pages", true, 960, EINVAL}, {"second page", false, 480, EINVAL}, {"the only page", false, 0, 0}},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimFramebufferConfig config;
        config.maxYresVirtual = c.maxYresVirtual;
        SimFramebuffer framebuffer(dir_.Path(), config, 0, clock_);
        Start(framebuffer);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.name);
            VariableScreenInfo info;
            ASSERT_EQ(framebuffer.GetVariableInfo(info), 0);
            // Kept to show that a refused put, and any pan, leaves the virtual height unchanged.
            const uint32_t yresVirtualBefore = info.yresVirtual;
            info.yresVirtual = step.value;
            // Cleared first, because a successful call need not reset errno and an earlier EINVAL
            // would linger.
            errno = 0;
            const int result = step.put ? framebuffer.PutVariableInfo(info) : framebuffer.Pan(step.value);
            EXPECT_EQ(result, step.expectedErrno == 0 ? 0 : -1);
            EXPECT_EQ(errno, step.expectedErrno);
            ASSERT_EQ(framebuffer.GetVariableInfo(info), 0);
            EXPECT_EQ(info.yresVirtual, step.put && step.expectedErrno == 0 ? step.value : yresVirtualBefore);
        }
        EXPECT_EQ(StateFile(), c.expected);
    }
}

TEST_F(SimFramebufferTest, StateFileIsRewrittenInPlace)
{
    SimFramebuffer framebuffer(dir_.Path(), SimFramebufferConfig{}, 0, clock_);
    Start(framebuffer);
    const fs::path stateFile = SimFramebufferStatePath(dir_.Path());
    const std::string fresh = ReadFile(stateFile);
    EXPECT_TRUE(fresh.starts_with("yoffset=0 pans=0 vsyncs=0 ")) << fresh;

    VariableScreenInfo info;
    ASSERT_EQ(framebuffer.GetVariableInfo(info), 0);
    info.yresVirtual = 960;
    ASSERT_EQ(framebuffer.PutVariableInfo(info), 0);
    // Passes 0 to 10 pan to 480 on even numbers, so the last one leaves the offset at 480 after 11
    // pans and 11 vsyncs.
    for (int pass = 0; pass < 11; ++pass) {
        ASSERT_EQ(framebuffer.Pan(pass % 2 == 0 ? 480 : 0), 0);
        ASSERT_EQ(framebuffer.WaitForVsync(), 0);
    }
    const std::string after = ReadFile(stateFile);
    EXPECT_TRUE(after.starts_with("yoffset=480 pans=11 vsyncs=11 ")) << after;
    // The counters grew from one digit to two, yet the size is the same. A reader of the file
    // therefore never finds leftover or missing bytes from a change in length.
    EXPECT_EQ(after.size(), fresh.size());
    EXPECT_EQ(clock_.NowMs(), 0) << "vsync_hz 0 never waits";
}

TEST_F(SimFramebufferTest, VsyncWaitsForTheNextTickOfTheBoardClock)
{
    SimFramebuffer framebuffer(dir_.Path(), SimFramebufferConfig{}, 60, clock_);
    Start(framebuffer);
    struct Case {
        int64_t from;
        int64_t until;
    };
    // Ticks of 60 Hz fall on whole milliseconds rounded up: 16.67 -> 17, 1066.67 -> 1067.
    const Case cases[] = {{0, 17}, {17, 34}, {34, 50}, {1000, 1017}, {1066, 1067}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // Advance takes a difference. The cases are in rising order, so it is never negative: from
        // 50 to 1000 it is 950.
        clock_.Advance(c.from - clock_.NowMs());
        ASSERT_EQ(framebuffer.WaitForVsync(), 0);
        EXPECT_EQ(clock_.NowMs(), c.until);
    }
    EXPECT_EQ(StateFile().vsyncs, std::size(cases));
}

TEST_F(SimFramebufferTest, MappingIsTheSharedFileAndRefusesMoreThanTheMemory)
{
    SimFramebuffer framebuffer(dir_.Path(), SimFramebufferConfig{}, 0, clock_);
    Start(framebuffer);
    errno = 0;
    // One byte over the memory size is refused with an empty span, not cut down to fit.
    EXPECT_TRUE(framebuffer.Map(3072001).empty());
    EXPECT_EQ(errno, EINVAL);

    const std::span<uint8_t> memory = framebuffer.Map(3072000);
    ASSERT_EQ(memory.size(), 3072000u);
    constexpr size_t kSecondPageLastByte = 3072000 - 1;
    // The last byte of the second page shows that the mapping covers the full length and that a
    // write is visible in the file without a separate flush.
    memory[kSecondPageLastByte] = 0xA5;
    const std::string file = ReadFile(SimFramebufferPath(dir_.Path()));
    ASSERT_EQ(file.size(), 3072000u);
    EXPECT_EQ(static_cast<uint8_t>(file[kSecondPageLastByte]), 0xA5);
}

TEST_F(SimFramebufferTest, EveryCallBeforeOpenFailsWithEbadf)
{
    SimFramebuffer framebuffer(dir_.Path(), SimFramebufferConfig{}, 0, clock_);
    std::string error;
    // Only created, never opened: the files exist, so the failures below come from the missing
    // Open.
    ASSERT_TRUE(framebuffer.Create(error)) << error;
    FixedScreenInfo fixed;
    VariableScreenInfo variable;
    // The calls are wrapped as functions returning int, so one loop can check them all. Map
    // returns a span, so an empty one is translated to -1.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"fixed info", [&] { return framebuffer.GetFixedInfo(fixed); }},
        {"variable info", [&] { return framebuffer.GetVariableInfo(variable); }},
        {"put", [&] { return framebuffer.PutVariableInfo(variable); }},
        {"pan", [&] { return framebuffer.Pan(0); }},
        {"vsync", [&] { return framebuffer.WaitForVsync(); }},
        {"map", [&] { return framebuffer.Map(3200).empty() ? -1 : 0; }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        errno = 0;
        EXPECT_EQ(call(), -1);
        EXPECT_EQ(errno, EBADF);
    }
}

TEST_F(SimFramebufferTest, BoardJsonDescribesThePanelAndTheVsyncRate)
{
    const fs::path file = dir_.Path() / "board.json";
    struct Case {
        const char* json;
        const char* refusal;  // empty: accepted
    };
    // Omitted keys take the default panel's values, and the checks run on the combined result. A
    // line_length of 3000 is refused because 800 pixels of 4 bytes need 3200, and a maximum height
    // of 240 is below the default 480 rows. The first row sits exactly on the limits: 1024 * 2 =
    // 2048 bytes a line and a maximum equal to yres.
    const Case cases[] = {
        {R"({"framebuffer": {"xres": 1024, "yres": 600, "bits_per_pixel": 16, "line_length": 2048,
             "max_yres_virtual": 600}, "vsync_hz": 0})",
         ""},
        {R"({"framebuffer": {"depth": 32}})", "at /framebuffer: unknown key \"depth\""},
        {R"({"framebuffer": {"bits_per_pixel": 12}})", "whole number of bytes"},
        {R"({"framebuffer": {"line_length": 3000}})", "line_length is shorter"},
        {R"({"framebuffer": {"max_yres_virtual": 240}})", "less than yres"},
        {R"({"framebuffer": {"xres": 0}})", "xres must be a whole number 1..4096"},
        {R"({"framebuffer": 5})", "must be an object"},
        {R"({"vsync_hz": -1})", "at /vsync_hz: must be a whole number"},
        {R"({"vsync_hz": 60.5})", "at /vsync_hz: must be a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::ofstream(file) << c.json;
        BoardConfig config;
        std::string error;
        const bool loaded = LoadBoardConfig(file, config, error);
        // An empty refusal text marks the row that must load.
        EXPECT_EQ(loaded, *c.refusal == '\0') << error;
        if (!loaded) {
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }

    // The loop left the last refused text in the file, so the accepted one is written again.
    std::ofstream(file) << cases[0].json;
    BoardConfig config;
    std::string error;
    ASSERT_TRUE(LoadBoardConfig(file, config, error)) << error;
    EXPECT_EQ(config.framebuffer.xres, 1024u);
    EXPECT_EQ(config.framebuffer.yres, 600u);
    EXPECT_EQ(config.framebuffer.bitsPerPixel, 16u);
    EXPECT_EQ(config.framebuffer.lineLength, 2048u);
    EXPECT_EQ(config.framebuffer.maxYresVirtual, 600u);
    EXPECT_EQ(config.vsyncHz, 0);
    // Writing the configuration back out gives the same section, so no key is lost or renamed on
    // the way.
    EXPECT_EQ(BoardConfigJson(config)["framebuffer"], nlohmann::json::parse(cases[0].json)["framebuffer"]);

    std::ofstream(file) << "{}";
    // config still holds the 1024 x 600 panel here, so this also shows that loading resets keys
    // the file does not mention.
    ASSERT_TRUE(LoadBoardConfig(file, config, error)) << error;
    EXPECT_EQ(BoardConfigJson(config)["framebuffer"],
              nlohmann::json::parse(R"({"xres": 800, "yres": 480, "bits_per_pixel": 32, "line_length": 3200,
                                        "max_yres_virtual": 960})"));
    EXPECT_EQ(config.vsyncHz, 60);
}

TEST_F(SimFramebufferTest, AnotherPanelIsReportedAndPlannedAsMemoryOnly)
{
    // The values are xres, yres, bits per pixel, line length and maximum virtual height.
    SimFramebufferConfig config{1024, 600, 16, 2048, 1200};
    SimFramebuffer framebuffer(dir_.Path(), config, 0, clock_);
    Start(framebuffer);
    FixedScreenInfo fixed;
    VariableScreenInfo variable;
    ASSERT_EQ(framebuffer.GetFixedInfo(fixed), 0);
    ASSERT_EQ(framebuffer.GetVariableInfo(variable), 0);
    // The memory follows the maximum height, 2048 * 1200 = 2457600 bytes, and not the visible 600
    // rows.
    EXPECT_EQ(fixed.smemLen, 2048u * 1200);
    EXPECT_EQ(variable.xres, 1024u);
    EXPECT_EQ(variable.bitsPerPixel, 16u);
    variable.yresVirtual = 1200;
    ASSERT_EQ(framebuffer.PutVariableInfo(variable), 0);
    // The doubled height is accepted and would hold two pages of 600 rows, yet the plan gives 0,
    // because this panel is not the 800 x 480 one at 32 bits that gets pages.
    EXPECT_EQ(PlanFramebuffer(fixed, variable).pages, 0);
}

}  // namespace
