// The bus over the simulated board's virtual FPGA, on a temporary simulated root.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "platform/fpga_registers.h"
#include "platform/sim/control/sim_board.h"
#include "support/private_sem_key.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

// Runs the bus against a simulated board, so writes, reads, shell commands and the sample window
// meet a virtual FPGA. The tests write board.json under a temporary root, start the board, install
// its command runner and then open the bus; faults named in the JSON decide which checks fail.
// Afterwards they look at the board from the side, through its list of writes, its command log or
// the simctl output. The runner is installed globally, so it is withdrawn before the board that
// supplies it goes away.
std::vector<std::string> LogCommands(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::vector<std::string> commands;
    // "<ms>\t<disposition>\t<command>"
    for (std::string line; std::getline(in, line);)
        commands.push_back(line.substr(line.find('\t', line.find('\t') + 1) + 1));
    return commands;
}

// Holds a board and a bus that is not open yet; a test calls Start with the board.json it wants
// before it touches bus_.
class SimulatedFpgaBusTest : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so the installed runner pointer is cleared
    // while board_ still exists.
    ~SimulatedFpgaBusTest() override { InstallCommandRunner(nullptr); }

    // Starts the board with the given board.json and opens the bus on it.
    void Start(const std::string& boardJson = "{}")
    {
        std::filesystem::create_directories(dir_.Path() / "sim");
        std::ofstream(dir_.Path() / "sim" / "board.json") << boardJson;
        std::string error;
        // A failed assertion here ends only Start; the test that called it runs on.
        ASSERT_TRUE(board_.Start(error)) << error;
        InstallCommandRunner(&board_.Runner());
        bus_.Open(board_.Fpga(), kLocalBusDevice, kSpiDevice);
    }

    TempDir dir_;
    PrivateSemKey key_;
    // The order of these members matters: clock_ is bound before the pointer is moved into board_,
    // and the move does not relocate the clock itself, so the reference stays valid.
    std::unique_ptr<ManualClock> ownedClock_ = std::make_unique<ManualClock>(5000);
    ManualClock& clock_ = *ownedClock_;
    SimBoard board_{dir_.Path(), std::move(ownedClock_)};
    FpgaBus bus_{board_.BoardClock(), key_.Key()};
};

TEST_F(SimulatedFpgaBusTest, HealthyBoardPassesTheHardwareChecks)
{
    Start(R"({"board_id": 6})");
    EXPECT_EQ(bus_.WriteReg(fpga_reg::kEcho, 0xA5), 0);
    EXPECT_EQ(bus_.ReadReg(fpga_reg::kEchoBack), 0xA5);
    const int status = bus_.ReadReg(fpga_reg::kStatus);
    EXPECT_EQ(status & (fpga_reg::kStatusPllLocked | fpga_reg::kStatusDdrReady), fpga_reg::kStatusPllLocked | fpga_reg::kStatusDdrReady);
    EXPECT_NE(bus_.ReadReg(fpga_reg::kSystemState), fpga_reg::kSelfResetState);
    // Nothing acquired yet: neither a run status nor the state of a completed frame.
    EXPECT_EQ(bus_.ReadRunStatus(), 0);
    EXPECT_EQ(bus_.IsStateIdle(), 0);
    // A restart in auto sweep yields a frame within the 100 ms the wait allows.
    bus_.ResetAcquire();
    EXPECT_EQ(bus_.WaitStateReady(), 0);
    EXPECT_EQ(bus_.IsStateIdle(), 1);
    EXPECT_EQ(bus_.ReadReg(fpga_reg::kComparatorLatch), 0);
    EXPECT_EQ(bus_.ReadReg(fpga_reg::kEcho), 0);  // written registers read back as 0
    EXPECT_EQ(bus_.ReadBoardId(), 6);
}

// What the hardware detection and the bus users check, and which checks each fault fails.
enum Check { kEcho, kPll, kDdr, kSelfReset, kStateReady, kSpi, kLocalBus };

// Runs through the whole series without stopping at the first failure and returns a set, so
// comparing for equality also catches a failure that was not expected.
std::set<Check> FailingChecks(FpgaBus& bus)
{
    std::set<Check> failing;
    // The result is ignored here because a lost write shows in the read-back; the return code gets
    // its own check further down.
    bus.WriteReg(fpga_reg::kEcho, 0xA5);
    if (bus.ReadReg(fpga_reg::kEchoBack) != 0xA5)
        failing.insert(kEcho);
    const int status = bus.ReadReg(fpga_reg::kStatus);
    // A failed read gives -1, which has all its bits set, so without the sign test both status
    // bits would seem to be present.
    if (status < 0 || !(status & fpga_reg::kStatusPllLocked))
        failing.insert(kPll);
    if (status < 0 || !(status & fpga_reg::kStatusDdrReady))
        failing.insert(kDdr);
    if (bus.ReadReg(fpga_reg::kSystemState) == fpga_reg::kSelfResetState)
        failing.insert(kSelfReset);
    bus.ResetAcquire();
    if (bus.WaitStateReady() != 0)
        failing.insert(kStateReady);
    // Looks at the return code alone. Under not_configured the write still reports 0 although the
    // echo is wrong, so only spi_missing lists kSpi.
    if (bus.WriteReg(fpga_reg::kEcho, 0) != 0)
        failing.insert(kSpi);
    std::array<uint8_t, 32> block{};
    if (bus.ReadSampleFifo(block) != static_cast<int>(block.size()))
        failing.insert(kLocalBus);
    return failing;
}

TEST(SimulatedFpgaFaultTest, EachFaultInBoardJsonFailsItsOwnChecks)
{
    struct Case {
        const char* fault;
        std::set<Check> failing;
    };
    // One fault can fail several checks: self_reset also keeps WaitStateReady from succeeding.
    // Without SPI the sample FIFO can still be read, as that goes over the local bus.
    const Case cases[] = {
        {nullptr, {}},
        {"pll_unlocked", {kPll}},
        {"ddr_not_ready", {kDdr}},
        {"echo_mismatch", {kEcho}},
        {"self_reset", {kSelfReset, kStateReady}},
        {"state_never_ready", {kStateReady}},
        {"not_configured", {kEcho, kPll, kDdr, kStateReady}},
        {"spi_missing", {kEcho, kPll, kDdr, kStateReady, kSpi}},
        {"localbus_missing", {kLocalBus}},
    };
    // Each case has its own root, semaphore key, board and bus, so no fault or register value
    // carries over to the next.
    for (const Case& c : cases) {
        TempDir dir;
        PrivateSemKey key;
        std::filesystem::create_directories(dir.Path() / "sim");
        std::ofstream(dir.Path() / "sim" / "board.json")
            << (c.fault ? std::string(R"({"fpga": {"faults": [")") + c.fault + "\"]}}" : "{}");
        SimBoard board(dir.Path(), std::make_unique<ManualClock>());
        std::string error;
        ASSERT_TRUE(board.Start(error)) << error;
        InstallCommandRunner(&board.Runner());
        FpgaBus bus(board.BoardClock(), key.Key());
        bus.Open(board.Fpga(), kLocalBusDevice, kSpiDevice);
        EXPECT_EQ(FailingChecks(bus), c.failing) << (c.fault ? c.fault : "no fault");
        InstallCommandRunner(nullptr);
    }
}

TEST_F(SimulatedFpgaBusTest, WithoutSpiEveryWriteAndReadFails)
{
    Start(R"({"fpga": {"faults": ["spi_missing"]}})");
    EXPECT_EQ(bus_.WriteReg(fpga_reg::kEcho, 0xA5), -1);
    for (const uint16_t reg : {fpga_reg::kStatus, fpga_reg::kRunStatus, fpga_reg::kEchoBack, fpga_reg::kSystemState,
                               fpga_reg::kCounterReady, fpga_reg::kEcho})
        EXPECT_EQ(bus_.ReadReg(reg), -1) << reg;
    EXPECT_EQ(bus_.ReadRunStatus(), -1);
    EXPECT_EQ(bus_.ReadBoardId(), -1);
    // Negative return codes are not enough: a refused write must not reach the virtual FPGA
    // either.
    EXPECT_TRUE(board_.SimFpga().Writes().empty());
}

TEST_F(SimulatedFpgaBusTest, OpenPreparesTheBeeperThenTheBoardIdPads)
{
    Start();
    EXPECT_EQ(LogCommands(dir_.Path() / "sim" / "commands.log"),
              std::vector<std::string>({
                  R"(echo 0 >\t/sys/class/pwm/pwmchip4/export)",  // the log spells out the tab
                  "echo 1000000 >/sys/class/pwm/pwmchip4/pwm0/period",
                  "echo 500000 >/sys/class/pwm/pwmchip4/pwm0/duty_cycle",
                  "echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable",
                  "devmem2 0x20e0084 w 5",
                  "devmem2 0x20e0088 w 5",
                  "devmem2 0x20e008c w 5",
              }));

    // Opening sets a duty of half the period, 500000 of 1000000, but leaves the output off with no
    // enable counted.
    const SimctlResult pwm = RunSimctl(dir_.Path(), {"pwm"});
    EXPECT_EQ(pwm.exitCode, 0);
    EXPECT_EQ(pwm.output, "exported 1\nperiod 1000000\nduty 500000\nenabled 0\nenables 0\n");

    // The beep waits on the manual clock, so its 10 ms cost no real time. Afterwards enabled is 0
    // again while enables went from 0 to 1: switched on once, then off.
    const int64_t before = clock_.NowMs();
    bus_.Beep();
    EXPECT_EQ(clock_.NowMs() - before, 10);
    EXPECT_EQ(RunSimctl(dir_.Path(), {"pwm"}).output, "exported 1\nperiod 1000000\nduty 500000\nenabled 0\nenables 1\n");
}

TEST_F(SimulatedFpgaBusTest, StrobedBatchesOfTwoThreadsStayWhole)
{
    Start();
    constexpr int kBatches = 200;
    // Each thread writes strobe := 0, its data registers, strobe := 1, on the shared strobe.
    auto fill = [this](uint16_t tag) {
        for (int batch = 0; batch < kBatches; ++batch) {
            bus_.ClearWriteQueue();
            bus_.QueueWrite(32, 0);
            bus_.QueueWrite(10, tag);
            bus_.QueueWrite(34, tag);
            bus_.QueueWrite(32, 1);
            bus_.FlushWriteQueue();
        }
    };
    std::thread dac(fill, uint16_t{2});
    std::thread serial(fill, uint16_t{1});
    dac.join();
    serial.join();

    const std::vector<FpgaWrite> writes = board_.SimFpga().Writes();
    // Two threads with 200 batches of four make 1600 writes. The loop indexes up to start + 3, so
    // a wrong count has to end the test here.
    ASSERT_EQ(writes.size(), 2u * kBatches * 4);
    for (size_t start = 0; start < writes.size(); start += 4) {
        // The threads may take turns in any order, so the expected tag is read from the batch
        // itself.
        const uint16_t tag = writes[start + 1].value;
        EXPECT_EQ(writes[start].reg, 32);
        EXPECT_EQ(writes[start].value, 0);
        EXPECT_EQ(writes[start + 1].reg, 10);
        EXPECT_EQ(writes[start + 2].reg, 34);
        EXPECT_EQ(writes[start + 2].value, tag) << "a batch was split at write " << start;
        EXPECT_EQ(writes[start + 3].reg, 32);
        EXPECT_EQ(writes[start + 3].value, 1);
    }
}

TEST_F(SimulatedFpgaBusTest, ChannelBlockComesThroughTheSampleWindow)
{
    Start();
    const std::span<uint8_t> window = board_.SimFpga().Window();
    ASSERT_EQ(window.size(), kLocalBusWindowBytes);
    // The factor 7 makes neighbouring bytes differ, so a shifted copy shows: window[2] is 14 and
    // window[703] is 4921 modulo 256, which is 57.
    for (size_t i = 0; i < 704; ++i)
        window[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> block(704, 0xEE);
    EXPECT_EQ(bus_.ReadChannelBlock(1, block, true), 704);
    // The skip flag drops two bytes at the front, so window[2] to window[703] land in block[0] to
    // block[701], 702 bytes in all.
    EXPECT_EQ(block[0], window[2]);
    EXPECT_EQ(block[701], window[703]);
    EXPECT_EQ(block[702], 0);  // as the request left it: no samples rendered yet
}

TEST_F(SimulatedFpgaBusTest, FinishedFrameMarksTheSystemStateSettled)
{
    Start();
    auto info = std::make_unique<_SysRunInfo>();
    SysRunState state(*info, clock_);
    FpgaBus::BindSysRunState(&state);
    board_.SimFpga().RaiseFrameComplete();
    // The binding is static and would outlast this test, so it is cleared before state and info go
    // out of scope.
    FpgaBus::BindSysRunState(nullptr);
    EXPECT_EQ(state.GetSettledFlag(), 1);
    EXPECT_EQ(state.GetSettledCount(), 1u);
}

}  // namespace
