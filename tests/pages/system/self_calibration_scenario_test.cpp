// Self-calibration on the whole simulated instrument, in simulated time: the offset searches
// converge on the board's calibration truth, a signal or F2 leaves the saved file alone, and
// every run ends in the same settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/calibration/self_calibration.h"
#include "acquisition/capture/dso_buffers.h"
#include "core/state/sys_run_info_layout.h"
#include "platform/board_path.h"
#include "platform/le_bytes.h"
#include "platform/sim/fpga/cal_truth.h"
#include "support/instrument_rig.h"
#include "support/run_simctl.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLowestRow = 3;
constexpr int kHighestRow = 16;
constexpr size_t kMidCodeByte = cali_row::kOffsetCodes;
constexpr size_t kUpCodeByte = cali_row::kOffsetCodes + 4;
constexpr size_t kDownCodeByte = cali_row::kOffsetCodes + 8;

std::vector<uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

size_t RowStart(int ch, int row) { return CaliRowOffset(static_cast<size_t>(ch), static_cast<size_t>(row)); }

uint16_t RowU16(std::span<const uint8_t> block, int ch, int row, size_t offset)
{
    return LoadLe<uint16_t>(block, RowStart(ch, row) + offset);
}

void MoveRowU16(std::vector<uint8_t>& block, int ch, int row, size_t offset, int delta)
{
    StoreLe<uint16_t>(block, RowStart(ch, row) + offset, static_cast<uint16_t>(RowU16(block, ch, row, offset) + delta));
}

std::vector<uint8_t> RowBytes(std::span<const uint8_t> block, int ch, int row)
{
    const auto rowBytes = block.subspan(RowStart(ch, row), kCaliRowBytes);
    return {rowBytes.begin(), rowBytes.end()};
}

std::vector<uint8_t> WithoutCalTemperature(std::vector<uint8_t> row)
{
    StoreLe<float>(row, cali_row::kCalTemperature, 0.0f);
    return row;
}

// A search stops at the first DAC code whose mid level (the integer half of the frame's
// smallest plus largest code) is the target: the exact level lies up to one code away, which
// is about 8 DAC codes on the simulated board.
constexpr int kOneCodeOfDac = 9;

void ExpectOffsetsNearTruth(std::span<const uint8_t> block, std::span<const uint8_t> truth, int ch, int row)
{
    for (const size_t code : {kMidCodeByte, kUpCodeByte, kDownCodeByte})
        EXPECT_NEAR(RowU16(block, ch, row, code), RowU16(truth, ch, row, code), kOneCodeOfDac) << "byte " << code;
}

// One instrument on a fresh board with its inputs off, and its calibration file.
class Bench {
public:
    Bench()
    {
        EXPECT_EQ(rig.startError, "");
        for (const SimInput input : {SimInput::Ch1, SimInput::Ch2, SimInput::Ext})
            SetSignal(input, SimSignal{});
        truthFile = ReadBytes(calFile);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    void SetSignal(SimInput input, const SimSignal& signal)
    {
        std::string error;
        EXPECT_TRUE(rig.board.Signals().Set(input, signal, error)) << error;
    }

    // Starts the instrument on this calibration file; the block as it loaded it.
    void StartWith(const std::vector<uint8_t>& file)
    {
        WriteBytes(calFile, file);
        rig.StartUp();
        loaded = std::vector<uint8_t>(Block().begin(), Block().end());
    }

    void RunSelfCalibration()
    {
        SysMutexLock lock(_SysMutex());
        SelfCali_Sure(rig.services, SelfCaliUtility{}, 255, 0);
    }

    std::span<const uint8_t> Block() const { return rig.cali->Bytes(); }

    // The most frequent code of the lower half of a channel's frame of a 1 kHz signal.
    int LowLevel(int ch)
    {
        SysMutexLock lock(_SysMutex());
        // 200 us/div: a 1 kHz square shows both its levels.
        rig.horizontal.SetTimebaseIndex(0, 20);
        rig.horizontal.StepTimebase(0, 0);
        std::vector<uint8_t> samples(kRecordSamples);
        SampleRequest request;
        request.Flags = request_flag::kReadWaves;
        request.Mask = static_cast<uint16_t>(1u << ch);
        (ch == 0 ? request.Buf1 : request.Buf2) = samples.data();
        (ch == 0 ? request.Len1 : request.Len2) = static_cast<uint32_t>(samples.size());
        EXPECT_EQ(rig.core.Request(&request), 0);
        const auto [low, high] = std::ranges::minmax_element(samples);
        std::array<int, 256> counts{};
        for (const uint8_t code : samples)
            if (code < (*low + *high) / 2)
                ++counts[code];
        return static_cast<int>(std::ranges::max_element(counts) - counts.begin());
    }

    InstrumentRig rig;
    const fs::path calFile = BoardPathFor(BoardKind::Simulated, rig.root.Path(), kCaliDataFile);
    std::vector<uint8_t> truthFile;  // what the board's truth gives
    std::vector<uint8_t> loaded;
};

class SelfCalibrationScenarioTest : public ::testing::Test, protected Bench {};

TEST_F(SelfCalibrationScenarioTest, MovedRowsComeBackToTheTruthAndTheFileIsSaved)
{
    ASSERT_EQ(truthFile.size(), kCaliDataBytes);
    std::vector<uint8_t> moved = truthFile;
    MoveRowU16(moved, 0, 12, kMidCodeByte, +200);
    StartWith(moved);

    RunSelfCalibration();

    EXPECT_EQ(rig.prompts.GetId(), 94);
    // The channel pages heard of their set-up; the pages not built yet were passed over.
    for (const char* page : {"CH1.HandleEvent", "CH2.HandleEvent"})
        EXPECT_NE(std::ranges::find(rig.log, page), rig.log.end()) << page;
    const std::vector<uint8_t> saved = ReadBytes(calFile);
    ASSERT_EQ(saved.size(), kCaliDataBytes);
    for (int ch = 0; ch < 2; ++ch) {
        for (int row = kLowestRow; row <= kHighestRow; ++row) {
            SCOPED_TRACE("CH" + std::to_string(ch + 1) + " row " + std::to_string(row));
            ExpectOffsetsNearTruth(saved, truthFile, ch, row);
        }
    }
    const CalTruthConfig& truth = rig.board.Config().fpga.calTruth;
    EXPECT_NEAR(RowU16(saved, 0, kHighestRow, cali_row::kExtTriggerDcCells), truth.extCentre, 3);
    EXPECT_NEAR(RowU16(saved, 0, kHighestRow, cali_row::kExtTriggerAcCells), truth.extCentreAc, 3);

    // The run ends on CH1 at 1 V/div, position 127: the low level of a 0..3 V square is 0 V.
    SimSignal square;
    square.shape = SignalShape::Square;
    square.frequency = 1000;
    square.amplitude = 3.0;
    square.offset = 1.5;
    SetSignal(SimInput::Ch1, square);
    EXPECT_NEAR(LowLevel(0), 127, 1);
}

TEST_F(SelfCalibrationScenarioTest, FactoryModeLeavesTheThreeLowestRowsAlone)
{
    std::vector<uint8_t> moved = truthFile;
    MoveRowU16(moved, 0, 12, kMidCodeByte, +200);
    MoveRowU16(moved, 1, 4, kMidCodeByte, +200);
    StartWith(moved);
    rig.state.SetFactoryMode(1);

    RunSelfCalibration();

    EXPECT_EQ(rig.prompts.GetId(), 94);
    const std::vector<uint8_t> saved = ReadBytes(calFile);
    // The block's calibration temperature, kept in CH1's row 3, is the board's at the save.
    EXPECT_EQ(LoadLe<float>(saved, RowStart(0, 3) + cali_row::kCalTemperature), rig.state.GetCurrTemp());
    for (int ch = 0; ch < 2; ++ch) {
        for (int row = kLowestRow; row <= kHighestRow; ++row) {
            SCOPED_TRACE("CH" + std::to_string(ch + 1) + " row " + std::to_string(row));
            if (row < 6)
                EXPECT_EQ(WithoutCalTemperature(RowBytes(saved, ch, row)),
                          WithoutCalTemperature(RowBytes(loaded, ch, row)));
            else
                ExpectOffsetsNearTruth(saved, truthFile, ch, row);
        }
    }
}

// What the clock saw of a run: when CH1 reached a volts/div index, when a prompt first showed.
class RunWatch {
public:
    explicit RunWatch(InstrumentRig& rig) : active_(std::make_shared<bool>(true))
    {
        rig.clock.AddObserver([&rig, active = active_, this](int64_t nowMs) {
            if (!*active)
                return;
            if (!index12Ms && rig.vertical.GetChScaleIndex(0) == 12)
                index12Ms = nowMs;
            if (!failureMs && rig.prompts.GetId() == 172) {
                failureMs = nowMs;
                if (onFailure)
                    onFailure();
            }
        });
    }
    ~RunWatch() { *active_ = false; }
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

    std::optional<int64_t> index12Ms;
    std::optional<int64_t> failureMs;
    std::function<void()> onFailure;

private:
    std::shared_ptr<bool> active_;
};

// The two 1 s settles of the end of every run.
constexpr int64_t kRestoreMs = 2000;

TEST(SelfCalibrationScenario, ASignalFailsTheInputCheckAndTheSavedFileStays)
{
    struct Case {
        const char* name;
        bool keyInRing;
        int64_t waitAtLeastMs;
        int64_t waitAtMostMs;
    };
    const Case cases[] = {
        {"nobody answers", false, 9900, 10100},
        {"a key comes through the ring", true, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        InstrumentRig& rig = bench.rig;
        bench.StartWith(bench.truthFile);
        SimSignal square;
        square.shape = SignalShape::Square;
        square.frequency = 1000;
        square.amplitude = 3.0;
        bench.SetSignal(SimInput::Ch2, square);
        RunWatch watch(rig);
        if (c.keyInRing)
            watch.onFailure = [&rig] { rig.panel.PostKeyEvent(91, 0); };

        testing::internal::CaptureStdout();
        bench.RunSelfCalibration();
        const std::string console = testing::internal::GetCapturedStdout();
        const int64_t returnedMs = rig.clock.NowMs();

        // 20 V/div down to 2 V/div pass, 1 V/div fails after the whole check.
        for (const char* status : {"InputSignalStatus = 0x0\n", "InputSignalStatus = 0x2\n"})
            EXPECT_NE(console.find(status), std::string::npos) << status;
        EXPECT_EQ(console.find("YSensitivity : 500mV"), std::string::npos);
        ASSERT_TRUE(watch.index12Ms && watch.failureMs);
        EXPECT_GE(*watch.failureMs - *watch.index12Ms, 11000);
        EXPECT_LT(*watch.failureMs - *watch.index12Ms, 12000);
        const int64_t waitedMs = returnedMs - *watch.failureMs - kRestoreMs;
        EXPECT_GE(waitedMs, c.waitAtLeastMs);
        EXPECT_LE(waitedMs, c.waitAtMostMs);
        EXPECT_FALSE(rig.panel.HasKeyEvent());
        EXPECT_EQ(ReadBytes(bench.calFile), bench.truthFile);
        EXPECT_TRUE(std::ranges::equal(bench.Block(), bench.loaded));
    }
}

TEST_F(SelfCalibrationScenarioTest, F2DuringASearchPutsItsRowsBackAndKeepsTheFinishedOnes)
{
    std::vector<uint8_t> moved = truthFile;
    for (const int row : {14, 15, 16})
        MoveRowU16(moved, 0, row, kMidCodeByte, +200);
    StartWith(moved);
    const auto writtenAt = fs::last_write_time(calFile);
    // F2 on the panel once the 202 search of 5 V/div took CH1 well below its centre.
    const int centre14 = RowU16(truthFile, 0, 14, kMidCodeByte);
    struct Watch {
        bool watching = true;
        bool pressed = false;
    };
    auto watch = std::make_shared<Watch>();
    rig.clock.AddObserver([this, watch, centre14](int64_t) {
        if (!watch->watching || watch->pressed || rig.vertical.GetChScaleIndex(0) != 14 ||
            rig.cali->U16(0, 14, kMidCodeByte) > centre14 - 100)
            return;
        watch->pressed = true;
        EXPECT_EQ(RunSimctl(rig.root.Path(), {"panel", "press", "34"}).exitCode, 0);
    });

    RunSelfCalibration();
    watch->watching = false;

    ASSERT_TRUE(watch->pressed);
    EXPECT_EQ(rig.prompts.GetId(), 95);
    EXPECT_EQ(ReadBytes(calFile), moved);
    EXPECT_EQ(fs::last_write_time(calFile), writtenAt);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(RowBytes(Block(), ch, 14), RowBytes(loaded, ch, 14)) << "CH" << ch + 1;
    for (const int row : {15, 16}) {
        SCOPED_TRACE("row " + std::to_string(row));
        ExpectOffsetsNearTruth(Block(), truthFile, 0, row);
    }
}

// The decoded FPGA settings and the run information, without what tells the three runs
// apart on the way rather than at the end: the FPGA's counts and frames, the signals, the
// DAC codes (from the calibration rows, which each ending leaves differently), the clock,
// the menu and redraw flags the screen drawing moved, and the words the frame notice writes.
struct EndState {
    std::vector<std::string> fpga;
    std::vector<uint8_t> runInfo;
};

bool HistoryLine(const std::string& line)
{
    static constexpr std::array<const char*, 10> kHistory = {
        "restarts ", "read_latch_releases ", "front_end_loads ", "memory_frame ", "fifo ",
        "counter",   "input_",               "dac",              "ch1_offset_codes ", "ch2_offset_codes "};
    return std::ranges::any_of(kHistory, [&](const char* prefix) { return line.starts_with(prefix); });
}

EndState EndOf(InstrumentRig& rig)
{
    SysMutexLock lock(_SysMutex());
    EndState end{rig.board.SimFpga().StateLines(), std::vector<uint8_t>(kRunInfoSize)};
    std::erase_if(end.fpga, HistoryLine);
    SnapshotRunInfo(*rig.info, std::span<uint8_t, kRunInfoSize>(end.runInfo));
    namespace sf = state_field;
    Store(end.runInfo, sf::kSettledFlag, int16_t{0});
    Store(end.runInfo, sf::kSettledCount, uint32_t{0});
    Store(end.runInfo, sf::kMenuShown, int16_t{0});
    Store(end.runInfo, sf::kRedrawRequest, int16_t{0});
    for (size_t i = 0; i < sf::kClockStamp.count; ++i)
        Store(end.runInfo, sf::kClockStamp.At(i), uint32_t{0});
    return end;
}

TEST(SelfCalibrationScenario, SuccessFailureAndCancelEndInTheSameSettings)
{
    struct Case {
        const char* name;
        std::function<void(Bench&, RunWatch&)> arrange;
        int16_t prompt;
    };
    const Case cases[] = {
        {"success", [](Bench&, RunWatch&) {}, 94},
        {"failure",
         [](Bench& bench, RunWatch& watch) {
             SimSignal square;
             square.shape = SignalShape::Square;
             square.frequency = 1000;
             square.amplitude = 3.0;
             bench.SetSignal(SimInput::Ch2, square);
             watch.onFailure = [&bench] { bench.rig.panel.PostKeyEvent(91, 0); };
         },
         172},
        {"cancel", [](Bench& bench, RunWatch&) { bench.rig.panel.InjectKey(34, 1, 1); }, 95},
    };
    std::optional<EndState> first;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench bench;
        bench.StartWith(bench.truthFile);
        RunWatch watch(bench.rig);
        c.arrange(bench, watch);
        bench.RunSelfCalibration();
        EXPECT_EQ(bench.rig.prompts.GetId(), c.prompt);
        EndState end = EndOf(bench.rig);
        if (!first) {
            first = std::move(end);
            continue;
        }
        EXPECT_EQ(end.fpga, first->fpga);
        for (size_t i = 0; i < kRunInfoSize; ++i)
            EXPECT_EQ(end.runInfo[i], first->runInfo[i]) << "run information byte " << i;
    }
}

}  // namespace
