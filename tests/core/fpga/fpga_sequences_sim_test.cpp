// The start-up sequences and the counters on a started simulated board, checked through its
// write log file and the real simctl.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/fpga/fpga_bus.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "core/text/unit_scaling.h"
#include "platform/sim/control/sim_board.h"
#include "support/fpga_sequences_rig.h"
#include "support/private_sem_key.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

// One line of the log file. The time is kept beside the write so that the order and the pauses can
// be checked separately.
struct LoggedWrite {
    int64_t ms;
    RegWrite write;
};

// Each line holds a decimal time, a decimal register and a hexadecimal value, with or without 0x.
// A file that cannot be opened gives an empty list, which then fails the comparison; a line
// without a value makes std::stoi throw.
std::vector<LoggedWrite> ReadWriteLog(const std::filesystem::path& file)
{
    std::vector<LoggedWrite> writes;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        LoggedWrite logged{};
        std::string value;
        fields >> logged.ms >> logged.write.first >> value;
        logged.write.second = std::stoi(value, nullptr, 16);
        writes.push_back(logged);
    }
    return writes;
}

RegWrites WritesOf(const std::vector<LoggedWrite>& logged)
{
    RegWrites writes;
    for (const LoggedWrite& one : logged)
        writes.push_back(one.write);
    return writes;
}

// Milliseconds between the first write of `from` and the first write of `to` after it.
int64_t MsBetween(const std::vector<LoggedWrite>& logged, RegWrite from, RegWrite to)
{
    // The second search starts where the first one stopped, so an earlier copy of the second write
    // is not matched. If either write is absent the answer is -1, which no expected pause equals.
    size_t i = 0;
    while (i < logged.size() && logged[i].write != from)
        ++i;
    size_t j = i;
    while (j < logged.size() && logged[j].write != to)
        ++j;
    return i < logged.size() && j < logged.size() ? logged[j].ms - logged[i].ms : -1;
}

// Built in the order in which the test makes its calls. It is compared with the whole log, so an
// extra, missing or swapped write anywhere fails the test.
RegWrites ExpectedStartUpWrites()
{
    RegWrites writes = {{0, 0}, {0, 1}, {128, 0}, {0, 0}, {122, 0}};
    // Each 24-bit word is split into its low 16 bits for register 14 and the rest for register 16:
    // 0x07D1 and 0x30 are the word 0x3007D1 that the board state reports.
    for (const auto& [low, high] : {std::pair{0x07D1, 0x30}, std::pair{0xF120, 0x4F}, std::pair{0x3822, 0x01}})
        Append(writes, Strobed(12, {{10, 1}, {14, low}, {16, high}}));

    Append(writes, {{30, 1}, {30, 0}});
    // The register runs are the same for both chips: odd registers 23 to 37, then 39, even
    // registers 24 to 40, then 41 and 42. Register 41 carries the phase code in bits 4 to 6, so
    // InitAdcs(4, 4) gives 0xD14F, where code 0 would give 0xD10F.
    const auto runs = [&writes](int chip) {
        for (int reg = 23; reg <= 37; reg += 2)
            Append(writes, AdcWrite(chip, reg, 0x3EFD));
        Append(writes, AdcWrite(chip, 39, 0x1FFD));
        for (int reg = 24; reg <= 40; reg += 2)
            Append(writes, AdcWrite(chip, reg, 0x012F));
        Append(writes, AdcWrite(chip, 41, 0xD14F));
        Append(writes, AdcWrite(chip, 42, 0x3C26));
    };
    // The stored gain codes are still 0; chip 1 keeps the top bits of its register 8.
    const auto gains = [&writes](int chip, int register8) {
        for (const auto& [reg, value] : RegWrites{{2, 0x600}, {5, 0x600}, {8, register8}, {11, 0x600}, {14, 0x600},
                                                  {17, 0x200E}, {15, 0x4008}})
            Append(writes, AdcWrite(chip, reg, value));
    };
    for (const auto& [reg, value] : RegWrites{{46, 0xFFFF}, {18, 0x4ADD}, {48, 7}})
        Append(writes, AdcWrite(0, reg, value));
    runs(0);
    for (const auto& [reg, value] : RegWrites{{45, 0x44}, {21, 0x0103}, {22, 0xC730}})
        Append(writes, AdcWrite(0, reg, value));
    gains(0, 0x600);
    for (const auto& [reg, value] : RegWrites{{46, 0xFFFF}, {18, 0x4ADD}})
        Append(writes, AdcWrite(1, reg, value));
    runs(1);
    // Chip 1 is not a copy of chip 0. Register 48 comes after the runs here, and 19, 8 and 36 are
    // extra. Register 36 must follow the runs, which have just set it to 0x012F; written earlier,
    // 0x0127 would be lost.
    for (const auto& [reg, value] :
         RegWrites{{48, 7}, {19, 0x8038}, {8, 0xE600}, {36, 0x0127}, {45, 0x44}, {21, 0x0103}, {22, 0xC730}})
        Append(writes, AdcWrite(1, reg, value));
    gains(1, 0xE600);
    // Both chips get register 101 before the single pulse on register 100, so one pulse serves the
    // two.
    Append(writes, AdcWrite(0, 101, 1));
    Append(writes, AdcWrite(1, 101, 1));
    Append(writes, {{100, 1}, {100, 0}});

    Append(writes, Strobed(24, {{26, 0xA485}, {28, 0x0E}}));
    return writes;
}

bool HasLine(const std::string& text, const std::string& line)
{
    // The added newlines force a whole-line match, the first line included: "ch1_range_index 9"
    // does not match "ch1_range_index 90". The last line is found only if the text ends in a
    // newline.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

class SimulatedSequencesTest : public ::testing::Test {
protected:
    // The destructor body runs before the members are destroyed, so the global runner is cleared
    // while the board that owns it still exists.
    ~SimulatedSequencesTest() override { InstallCommandRunner(nullptr); }

    // Has to run first in each test: the board reads its settings when it starts, so board.json is
    // written before that, and the bus is opened only once the board is up. It returns void
    // because the fatal assertions of gtest require it.
    void Start(const std::string& boardJson)
    {
        std::filesystem::create_directories(dir_.Path() / "sim");
        std::ofstream(dir_.Path() / "sim" / "board.json") << boardJson;
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
        InstallCommandRunner(&board_.Runner());
        bus_.Open(board_.Fpga(), kLocalBusDevice, kSpiDevice);
        Store(info_->bytes, state_field::kSourceOnMask, uint16_t{1});
    }

    void Simctl(const std::vector<std::string>& words)
    {
        const SimctlResult result = RunSimctl(dir_.Path(), words);
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }

    // CH1's counter read-out as the frequency counter shows it.
    std::string ReadCh1Counter(double& freq, uint16_t& status)
    {
        std::array<double, kCounterChannels> frequencies{};
        std::array<uint16_t, kCounterChannels> statuses{};
        // Starting from not ready means that a status of 0 can only come from the read-out. The
        // frequencies start at 0, so the status is what separates "no result yet" from a silent
        // input.
        statuses.fill(kCounterNotReady);
        EXPECT_EQ(seq_.ReadCounters(0, 0, frequencies, statuses), 0);
        freq = frequencies[0];
        status = statuses[0];
        ScaledValue shown;
        ScaleFreqUnit(shown, freq);
        // Only the low byte of the unit code is passed on. For 1000 Hz the scaled value and its
        // unit come out as "1.00000kHz".
        state_.SetCymometerValue(0, freq, shown.value, static_cast<uint8_t>(shown.code & 0xFF));
        return std::string(state_.GetCymometerText(0));
    }

    TempDir dir_;
    PrivateSemKey key_;
    // Members are built in the order they are declared, and that order matters here: the reference
    // is bound while the pointer still owns the clock, then the pointer moves into the board. The
    // clock object stays in place, so the reference remains valid for as long as the board lives.
    std::unique_ptr<ManualClock> ownedClock_ = std::make_unique<ManualClock>(5000);
    ManualClock& clock_ = *ownedClock_;
    SimBoard board_{dir_.Path(), std::move(ownedClock_)};
    FpgaBus bus_{board_.BoardClock(), key_.Key()};
    FpgaSequences seq_{bus_};
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    SysRunState state_{*info_, clock_};
};

TEST_F(SimulatedSequencesTest, StartUpSequencesWriteTheirFramesAndProgramTheAnalogSide)
{
    Start(R"({"fpga": {"log_writes": true}})");
    bus_.ResetAcquire();
    seq_.InitSerialDevice1();
    seq_.InitAdcs(4, 4);
    // Writes one 16-bit field of a channel's vertical record. Offset 20 is the volts/div index, 2
    // the coupling and 10 the bandwidth limit, so these calls set CH1 to index 9 and CH2 to index
    // 12, AC and limited.
    const auto channel = [this](size_t ch, size_t offset, int16_t value) {
        Store(info_->bytes, InVerticalRecord(ch, LeField<int16_t>{offset}), value);
    };
    channel(0, 20, 9);
    channel(1, 20, 12);
    channel(1, 2, 1);
    channel(1, 10, 1);
    ASSERT_EQ(seq_.LoadFrontEndWord(info_.get()), 0);

    const std::vector<LoggedWrite> logged = ReadWriteLog(dir_.Path() / "sim" / "fpga-writes.log");
    EXPECT_EQ(WritesOf(logged), ExpectedStartUpWrites());
    // The pauses lie between the serial words, so three words take two pauses of 100 ms.
    EXPECT_EQ(MsBetween(logged, {14, 0x07D1}, {14, 0xF120}), 100);
    EXPECT_EQ(MsBetween(logged, {14, 0xF120}, {14, 0x3822}), 100);
    EXPECT_EQ(MsBetween(logged, {30, 1}, {30, 0}), 100);
    EXPECT_EQ(MsBetween(logged, {100, 1}, {100, 0}), 50);
    // Another 50 ms pass between the end of the pulse on register 100 and the first front-end
    // strobe.
    EXPECT_EQ(MsBetween(logged, {100, 0}, {24, 0}), 50);

    const SimctlResult state = RunSimctl(dir_.Path(), {"fpga", "state"});
    ASSERT_EQ(state.exitCode, 0) << state.output;
    // These lines show what the board decoded from the frames, a check that does not depend on the
    // list of writes: the front-end word has to come out as the same ranges and couplings that
    // were put into the record.
    for (const char* line : {"ch1_range_index 9", "ch1_coupling DC", "ch1_bw_limit 0", "ch2_range_index 12",
                             "ch2_coupling AC", "ch2_bw_limit 1", "trigger_path DC", "adc0_reg41 0xD14F",
                             "adc1_reg8 0xE600", "serial1_words 0x3007D1,0x4FF120,0x013822", "adc_reset_pulses 1",
                             "adc_sync_pulses 1"})
        EXPECT_TRUE(HasLine(state.output, line)) << line << "\n" << state.output;
}

TEST_F(SimulatedSequencesTest, CounterFollowsTheSignalThatSimctlSets)
{
    Start("{}");
    // The frequency counter switched on for CH1. A gate runs from one read-out's latch to the
    // next, and a field write (the read-out writes one after each count) starts afresh.
    seq_.SetChannelField(0, kCounterFieldGateCode, 3);
    double freq = -1;
    uint16_t status = 1;
    ReadCh1Counter(freq, status);
    EXPECT_EQ(status, kCounterNotReady);
    clock_.Advance(1000);
    EXPECT_EQ(ReadCh1Counter(freq, status), "1.00000kHz");
    EXPECT_EQ(freq, 1000.0);
    EXPECT_EQ(status, 0);

    // The previous read-out wrote the gate field and so restarted the gate. The next one finds
    // nothing, and only the one after that reports the silence, as 0 Hz with status 0, shown as
    // "----".
    Simctl({"signal", "ch1", "off"});
    clock_.Advance(1000);
    ReadCh1Counter(freq, status);
    EXPECT_EQ(status, kCounterNotReady);
    clock_.Advance(1000);
    EXPECT_EQ(ReadCh1Counter(freq, status), "----");
    EXPECT_EQ(freq, 0.0);
    EXPECT_EQ(status, 0);
}

TEST_F(SimulatedSequencesTest, FreshMeasurementOfA50HzInputTimesItsPeriod)
{
    Start("{}");
    Simctl({"signal", "ch1", "sine", "50", "2"});
    std::array<double, kCounterChannels> freq{};
    std::array<uint16_t, kCounterChannels> status{};
    status.fill(kCounterNotReady);
    // No read-out or clock step comes before this call; the measurement waits for its own result
    // on the board's clock.
    EXPECT_EQ(seq_.MeasureChannels(0, 0, freq, status), 0);
    // The edge count alone (2 in 50 ms) would make 40 Hz.
    EXPECT_DOUBLE_EQ(freq[0], 50.0);
    EXPECT_EQ(status[0], 0);

    const SimctlResult state = RunSimctl(dir_.Path(), {"fpga", "state"});
    // The counter is left on field 2 with gate code 3, as after the other fresh measurements.
    EXPECT_TRUE(HasLine(state.output, "counter1_field 2")) << state.output;
    EXPECT_TRUE(HasLine(state.output, "counter1_value 3")) << state.output;
}

}  // namespace
