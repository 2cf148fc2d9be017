// Start-up's registration and page choice on the whole instrument: defaults on a first start,
// the saved page when it is one, CH1 otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "math/fft/fft_worker.h"
#include "support/fpga_state_value.h"
#include "support/instrument_rig.h"

namespace {

// Counts exact matches, so "CH1.Init" does not pick up longer entries.
long Count(const std::vector<std::string>& log, const std::string& entry) { return std::ranges::count(log, entry); }

TEST(StartupSteps, AFirstStartRegistersEveryPageWithDefaultsAndMarksTheStore)
{
    InstrumentRig rig;
    // Two parameters the SYSTEM page's defaults keep, and a CH1 volts/div index they replace.
    rig.params.OpenBus();
    // These two values are arbitrary marks that must survive the start, while the 5 in parameter
    // 62 must give way to the default 12.
    rig.params.PutU8(274, 0x21);
    rig.params.PutU8(336, 0x42);
    rig.params.PutU8(62, 5);
    rig.StartUp();
    // Applying defaults makes the Init count three; a configured start logs a single Init and no
    // SetDefault.
    for (const char* page : {"CH1", "CH2"}) {
        EXPECT_EQ(Count(rig.log, std::string(page) + ".SetDefault"), 1) << page;
        EXPECT_EQ(Count(rig.log, std::string(page) + ".Init"), 3) << page;
    }
    // The Trigger page wrote its defaults: the time values' 1 us.
    EXPECT_DOUBLE_EQ(rig.params.GetF64(0x164), 1e-6);
    // The SYSTEM page wrote its defaults, and its Init ran after them.
    EXPECT_EQ(rig.params.GetU8(62), 12);
    EXPECT_EQ(rig.params.GetU32(46), 35'000'000u);
    EXPECT_EQ(rig.params.GetI16(68), 127);
    EXPECT_EQ(rig.params.GetU8(93), 1);
    EXPECT_EQ(rig.params.GetU8(274), 0x21);
    EXPECT_EQ(rig.params.GetU8(336), 0x42);
    // The vertical system holds 12 rather than the stored 5, so the page's Init read the
    // parameters after the defaults had been written.
    EXPECT_EQ(rig.vertical.GetChScaleIndex(0), 12);
    EXPECT_EQ(rig.state.GetSourceOnMask(), 1);
    EXPECT_NE(rig.system.AutoSetup(), nullptr);
    // With the marker in place the next start takes the configured path and leaves the parameters
    // alone.
    EXPECT_EQ(rig.params.GetU8(kFirstStartMarkerId), kConfiguredMarker);
}

// Relies on Linux listing each thread of the process under /proc/self/task with its name in
// `comm`. The kernel cuts names to 15 characters, so a longer one would not be found. A thread
// that ends during the walk yields an empty name and simply does not match.
bool HasThreadNamed(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm == name)
            return true;
    }
    return false;
}

TEST(StartupSteps, TheEndOfTheSettingsStartsTheFftWorker)
{
    // The worker runs for the life of the process, and so do its objects.
    static FftRequest request;
    static MagnitudeRing ring;
    static FftWorker worker(request, ring);
    InstrumentRig rig;
    // Must be set before StartUp(), which is what starts the worker.
    rig.parts.fftWorker = &worker;
    rig.StartUp();
    EXPECT_TRUE(HasThreadNamed("fft-worker"));

    // A flat window over constant samples puts the signal into bin 0, the one value checked below.
    const std::vector<float> window(kMinFftPoints, 1.0F);
    const std::vector<uint8_t> samples(kMinFftPoints, 137);
    ASSERT_TRUE(request.Post({kMinFftPoints, 0, 127, 1.0F, window, samples}));
    // Polls for at most 500 x 10 ms, about 5 s, so a worker that does not answer fails the
    // assertion below instead of hanging the test.
    for (int wait = 0; wait < 500 && request.Flags() != fft_flag::kReady; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(request.Flags(), fft_flag::kReady);
    EXPECT_NEAR(ring.Values(0, 1)[0], 27.0F, 1e-3F);
}

TEST(StartupSteps, AConfiguredStartRegistersOnceAndOpensTheSavedPageWhenItIsOne)
{
    struct Case {
        int16_t storedTask;
        uint8_t storedMenuPage;
        int32_t opened;
        int32_t menuPage;
    };
    // Of the stored pages only CH2 is opened again, together with its menu page. -1, 3, the SYSTEM
    // page and the Help page fall back to CH1 with menu page 0; the stored menu page 2 of the
    // third case is dropped along with its page.
    for (const Case c : {Case{task_id::kCh2, 1, task_id::kCh2, 1}, Case{-1, 0, task_id::kCh1, 0},
                         Case{3, 2, task_id::kCh1, 0}, Case{task_id::kSystem, 0, task_id::kCh1, 0},
                         Case{task_id::kHelp, 0, task_id::kCh1, 0}}) {
        InstrumentRig rig;
        rig.params.OpenBus();
        // Without the marker the start would count as a first one and run the defaults.
        rig.params.PutU8(kFirstStartMarkerId, kConfiguredMarker);
        rig.params.PutI16(kParamCurrentTask, c.storedTask);
        rig.params.PutU8(92, c.storedMenuPage);
        rig.StartUp();
        EXPECT_EQ(Count(rig.log, "CH1.SetDefault"), 0);
        EXPECT_EQ(Count(rig.log, "CH1.Init"), 1);
        EXPECT_EQ(rig.tasks.GetCurTaskId(), c.opened) << c.storedTask;
        EXPECT_EQ(rig.tasks.GetTaskPage(c.opened), c.menuPage) << c.storedTask;
    }
}

}  // namespace

namespace {

// The pair at bytes 104/106 of CH1's rows 3..16, as the 50 mV gain calibration stores it.
void StoreCh1GainPair(const std::filesystem::path& file, uint16_t coarse, uint16_t fine)
{
    // Opening for reading as well as writing keeps the rest of the file; writing alone would
    // truncate it.
    std::fstream cali(file, std::ios::in | std::ios::out | std::ios::binary);
    for (size_t row = 3; row <= 16; ++row) {
        const size_t at = CaliRowOffset(0, row) + cali_row::kCoarseOffset;
        // Both codes are stored low byte first, coarse before fine.
        const std::array<char, 4> pair{static_cast<char>(coarse & 0xFF), static_cast<char>(coarse >> 8),
                                       static_cast<char>(fine & 0xFF), static_cast<char>(fine >> 8)};
        cali.seekp(static_cast<std::streamoff>(at));
        cali.write(pair.data(), pair.size());
    }
}

TEST(StartupSteps, TheAdcsStartWithTheGainPairsOfTheCalibrationBlock)
{
    struct Case {
        const char* name;
        std::optional<std::array<uint16_t, 2>> ch1Pair;  // none: no calibration file
        const char* reg2;
    };
    // The register takes the coarse code in its lowest four bits and the fine code in the next
    // four: 9 and 3 turn 0x0600 into 0x0639. Coarse 20 does not fit into four bits, and then the
    // whole pair is dropped: the valid fine code 9 does not appear either.
    const Case cases[] = {
        {"calibrated", std::array<uint16_t, 2>{9, 3}, "0x0639"},
        {"out of range", std::array<uint16_t, 2>{20, 9}, "0x0600"},
        {"no file", std::nullopt, "0x0600"},
    };
    for (const Case& c : cases) {
        InstrumentRig rig;
        const std::filesystem::path file = BoardPathFor(BoardKind::Simulated, rig.root.Path(), kCaliDataFile);
        // The rig's construction has already put the file in place, so it can be edited or removed
        // before StartUp() reads it.
        ASSERT_TRUE(std::filesystem::exists(file)) << c.name;
        if (c.ch1Pair)
            StoreCh1GainPair(file, (*c.ch1Pair)[0], (*c.ch1Pair)[1]);
        else
            std::filesystem::remove(file);
        // The warning is printed during StartUp(), so the capture has to enclose exactly that
        // call.
        testing::internal::CaptureStdout();
        rig.StartUp();
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(FpgaStateValue(rig.board.SimFpga(), "adc0_reg2"), c.reg2) << c.name;
        // Only CH1's rows were changed, so the second ADC keeps its plain value in each case.
        EXPECT_EQ(FpgaStateValue(rig.board.SimFpga(), "adc1_reg2"), "0x0600") << c.name;
        const bool outOfRange = c.ch1Pair && (*c.ch1Pair)[0] > 15;
        EXPECT_EQ(console.find("ADC1 gain codes 20/9 stored for CH1 are out of range") != std::string::npos, outOfRange)
            << c.name;
    }
}

}  // namespace
