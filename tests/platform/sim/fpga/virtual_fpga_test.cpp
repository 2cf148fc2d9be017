/*
 * Tests the simulated FPGA at two levels. The first fixture drives a bare VirtualFpga directly
 * through its SPI, local bus and GPIO calls. The second starts a SimBoard from a board.json and
 * steers the board's FPGA with simctl commands, partly mixed with direct SPI writes, so both ways
 * must act on the same device. Manual clocks starting at 42 and 7 make each logged time an exact
 * number. Many tests are sequences on one device, so the order of their writes and table rows
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fpga_registers.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/fpga/virtual_fpga.h"
#include "support/run_simctl.h"
#include "support/temp_dir.h"

namespace {

using Frame = std::array<uint8_t, kFpgaFrameBytes>;

// Builds a write frame with the register first and then the value, both low byte first. FrameOf(8,
// 0x12A5) gives 08 00 A5 12. Read answers carry the value the other way round, high byte first.
Frame FrameOf(uint16_t reg, uint16_t value)
{
    return {static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(value),
            static_cast<uint8_t>(value >> 8)};
}

// Returns an empty string for a file that cannot be opened, so a missing file and an empty one
// look the same to the caller.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class VirtualFpgaTest : public ::testing::Test {
protected:
    // A failed fatal assertion here keeps the test body from running, so the tests can take an
    // open SPI device for granted.
    void SetUp() override { ASSERT_TRUE(fpga_.OpenSpi(kSpiDevice)); }

    // Expects the call to report the whole 4-byte frame. The assertion is fatal only to this
    // helper: the calling test records the failure and goes on.
    void Write(uint16_t reg, uint16_t value) { ASSERT_EQ(fpga_.WriteSpi(FrameOf(reg, value)), 4); }

    // Sends the register low byte first with two zero bytes behind it and returns all four bytes
    // clocked in. It uses EXPECT because a fatal assertion cannot stand in a function that returns
    // a value.
    Frame Read(uint16_t reg)
    {
        // The answer starts out as 0xEE bytes, so a zero in an expected frame proves that the
        // transfer wrote it.
        Frame received{0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_TRUE(fpga_.TransferSpi(Frame{static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), 0, 0}, received));
        return received;
    }

    // The order of these members matters: fpga_ is built from the folder path and the clock, so
    // both must exist before it, and it is destroyed before them.
    TempDir dir_;
    ManualClock clock_{42};
    VirtualFpga fpga_{clock_, dir_.Path() / "fpga-writes.log", FpgaFaultSet{}, 0};
};

TEST_F(VirtualFpgaTest, ReadTransfersAnswerTheValueHighByteFirst)
{
    // What is written to register 8 comes back from 0x30C, here as the bytes 12 A5 in the last two
    // places of the frame.
    Write(8, 0x12A5);
    EXPECT_EQ(Read(0x30C), (Frame{0, 0, 0x12, 0xA5}));
    EXPECT_EQ(Read(0x300), (Frame{0, 0, 0x00, 0x0C}));
    // The run and state registers are the acquisition engine's; a bare core answers 0.
    EXPECT_EQ(Read(0x334), (Frame{0, 0, 0, 0}));
    // Written registers keep their value but read back as 0.
    EXPECT_EQ(Read(8), (Frame{0, 0, 0, 0}));
    // Status registers take no writes.
    Write(0x30C, 0x7777);
    // ReadRegister gives the plain number without a transfer. It is still the value from register
    // 8, so the 0x7777 written to 0x30C had no effect.
    EXPECT_EQ(fpga_.ReadRegister(fpga_reg::kEchoBack), 0x12A5);
}

TEST_F(VirtualFpgaTest, FaultsChangeOnlyTheirStatusBits)
{
    // The echo needs a known value before the mismatch fault can be seen: 0xA5 with its eight bits
    // flipped is the 0x5A expected below.
    Write(8, 0x00A5);
    struct Case {
        FpgaFault fault;
        uint16_t reg;
        uint16_t value;
    };
    // Without faults 0x300 reads 0x000C. PllUnlocked takes away 0x0004 and leaves 0x0008, while
    // DdrNotReady does the reverse. NotConfigured turns all three registers to 0, the echo
    // included.
    const Case cases[] = {
        {FpgaFault::PllUnlocked, 0x300, 0x0008},   {FpgaFault::DdrNotReady, 0x300, 0x0004},
        {FpgaFault::EchoMismatch, 0x30C, 0x005A},  {FpgaFault::SelfReset, 0x334, 0x0101},
        {FpgaFault::StateNeverReady, 0x334, 0x0100}, {FpgaFault::NotConfigured, 0x300, 0},
        {FpgaFault::NotConfigured, 0x30C, 0},      {FpgaFault::NotConfigured, 0x334, 0},
    };
    for (const Case& c : cases) {
        // Faults add up, so each case has to start from none. With the first two set together,
        // 0x300 would read 0 instead of either expected value.
        fpga_.ClearFaults();
        fpga_.SetFault(c.fault);
        EXPECT_EQ(fpga_.ReadRegister(c.reg), c.value) << FpgaFaultName(c.fault);
    }
}

TEST_F(VirtualFpgaTest, MissingDevicesDoNotOpen)
{
    // The fault set is indexed by the enum's numeric value. This device has the fault from
    // construction, before its first OpenSpi.
    VirtualFpga fpga(clock_, dir_.Path() / "log", FpgaFaultSet{}.set(static_cast<size_t>(FpgaFault::SpiMissing)), 0);
    EXPECT_FALSE(fpga.OpenSpi(kSpiDevice));
    EXPECT_EQ(fpga.WriteSpi(FrameOf(8, 1)), -1);
    Frame received{};
    EXPECT_FALSE(fpga.TransferSpi(Frame{}, received));
    // A missing SPI device leaves the local bus alone, so the two faults are independent.
    EXPECT_TRUE(fpga.OpenLocalBus(kLocalBusDevice));

    // Setting the second fault here serves to build a set with both, which the next device takes
    // over at construction. The bus of the first device is already open by now.
    fpga.SetFault(FpgaFault::LocalbusMissing);
    VirtualFpga noBus(clock_, dir_.Path() / "log", fpga.Faults(), 0);
    EXPECT_FALSE(noBus.OpenLocalBus(kLocalBusDevice));
    // Without an open bus there is no memory to show, and a frame-complete handler is refused
    // instead of being quietly dropped.
    EXPECT_TRUE(noBus.Window().empty());
    EXPECT_FALSE(noBus.SetFrameCompleteHandler([] {}));
}

TEST_F(VirtualFpgaTest, AcquisitionControlKeepsEdgesAndLevels)
{
    // One register write and the whole decoded state expected after it. The steps run on one
    // device, so each state includes the effects of all the steps before it.
    struct Step {
        uint16_t reg;
        uint16_t value;
        AcquisitionControlState after;
    };
    // Register 0 counts a restart when it goes from 0 to 1: the writes 0, 1, 1, 0, 1 give 0, 1, 1,
    // 1, 2. Register 122 counts a release when it goes from 1 to 0, so 1, 0, 0 gives 0, 1, 1.
    // Registers 128 and 170 are plain levels. Register 72 holds two levels: bit 0 is
    // waitForTrigger and bit 1 is singleFrame, so 3 sets both and 2 leaves only the second.
    const Step steps[] = {
        {0, 0, {0, false, false, false, 0, false}},
        {0, 1, {1, false, false, false, 0, false}},
        {0, 1, {1, false, false, false, 0, false}},  // a level is no edge
        {0, 0, {1, false, false, false, 0, false}},
        {0, 1, {2, false, false, false, 0, false}},
        {128, 1, {2, true, false, false, 0, false}},
        {72, 3, {2, true, true, true, 0, false}},
        {72, 2, {2, true, false, true, 0, false}},
        {122, 1, {2, true, false, true, 0, false}},
        {122, 0, {2, true, false, true, 1, false}},
        {122, 0, {2, true, false, true, 1, false}},
        {170, 1, {2, true, false, true, 1, true}},
        {128, 0, {2, false, false, true, 1, true}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        Write(steps[i].reg, steps[i].value);
        const AcquisitionControlState state = fpga_.AcquisitionControl();
        const AcquisitionControlState& want = steps[i].after;
        // The fields are compared one at a time so that a failure names both the field and the
        // step.
        EXPECT_EQ(state.restarts, want.restarts) << "step " << i;
        EXPECT_EQ(state.hold, want.hold) << "step " << i;
        EXPECT_EQ(state.waitForTrigger, want.waitForTrigger) << "step " << i;
        EXPECT_EQ(state.singleFrame, want.singleFrame) << "step " << i;
        EXPECT_EQ(state.readLatchReleases, want.readLatchReleases) << "step " << i;
        EXPECT_EQ(state.frameDump, want.frameDump) << "step " << i;
    }
}

TEST_F(VirtualFpgaTest, WriteLogKeepsTheLastTenThousandOldestFirst)
{
    // Five writes more than the log can hold push out the first five. The clock moves 1 ms after
    // each write, so write i carries the time 42 + i, and the oldest one left is i = 5 at 47 ms.
    for (uint32_t i = 0; i < kFpgaWriteLogCapacity + 5; ++i) {
        // The modulo keeps the register numbers below 0x300, where the status registers tested
        // above begin. The value is cut to 16 bits, which is why the last check casts its expected
        // value in the same way.
        Write(static_cast<uint16_t>(i % 0x300), static_cast<uint16_t>(i));
        clock_.Advance(1);
    }
    const std::vector<FpgaWrite> writes = fpga_.Writes();
    ASSERT_EQ(writes.size(), kFpgaWriteLogCapacity);
    EXPECT_EQ(writes.front().value, 5);
    EXPECT_EQ(writes.front().ms, 42 + 5);
    EXPECT_EQ(writes.back().value, static_cast<uint16_t>(kFpgaWriteLogCapacity + 4));
}

TEST_F(VirtualFpgaTest, FileLogHasOneLinePerWriteWhileOn)
{
    std::string error;
    // Written before the file log is on, so it must not appear in the file. The write of register
    // 2 after switching off is the counterpart at the other end.
    Write(1, 1);
    ASSERT_TRUE(fpga_.SetFileLog(true, error)) << error;
    Write(8, 0xA5);
    clock_.Advance(3);
    // The log records the write as sent, even though 0x30C is a status register and ignores it.
    Write(0x30C, 0xBEEF);
    ASSERT_TRUE(fpga_.SetFileLog(false, error));
    Write(2, 2);
    // Each line holds the time in ms, the register in decimal and the value as four hex digits,
    // parted by tabs: 0x30C appears as 780, at 42 + 3 = 45 ms.
    EXPECT_EQ(ReadFile(dir_.Path() / "fpga-writes.log"), "42\t8\t0x00A5\n45\t780\t0xBEEF\n");

    // The parent folder does not exist, so switching on must fail and the error text must name the
    // path. Constructing the device with such a path is no error by itself.
    VirtualFpga unwritable(clock_, dir_.Path() / "no-such-folder" / "log", FpgaFaultSet{}, 0);
    EXPECT_FALSE(unwritable.SetFileLog(true, error));
    EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
}

TEST_F(VirtualFpgaTest, LocalBusRequestsAreCheckedAndAnsweredWithTheCount)
{
    ASSERT_TRUE(fpga_.OpenLocalBus(kLocalBusDevice));
    EXPECT_EQ(fpga_.Window().size(), kLocalBusWindowBytes);
    // One byte longer than the window and filled with 0xEE. The last byte is a guard that no
    // accepted read may touch.
    std::vector<uint8_t> buffer(kLocalBusWindowBytes + 1, 0xEE);
    struct Case {
        LbusRequest request;
        int answer;
    };
    // The limit depends on the address: 140000 is the most at address 0 and 307200 at 320, and one
    // more is refused outright, not shortened. An unlisted address such as 96, a null buffer and a
    // write operation passed to the read call all give -1.
    const Case cases[] = {
        {{kLbusOperationRead, 4, 0, 140000, buffer.data()}, 140000},
        {{kLbusOperationRead, 4, 0, 140001, buffer.data()}, -1},
        {{kLbusOperationRead, 4, 64, 32, buffer.data()}, 32},
        {{kLbusOperationRead, 4, 128, 704, buffer.data()}, 704},
        {{kLbusOperationRead, 4, 192, 704, buffer.data()}, 704},
        {{kLbusOperationRead, 4, 256, 704, buffer.data()}, 704},
        {{kLbusOperationRead, 4, 320, 307200, buffer.data()}, 307200},
        {{kLbusOperationRead, 4, 320, 307201, buffer.data()}, -1},
        {{kLbusOperationRead, 4, 2048, 140000, buffer.data()}, 140000},
        {{kLbusOperationRead, 4, 96, 32, buffer.data()}, -1},
        {{kLbusOperationRead, 4, 64, 32, nullptr}, -1},
        {{kLbusOperationWrite, 4, 64, 32, buffer.data()}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fpga_.ReadLocalBus(c.request), c.answer) << c.request.address << " " << c.request.count;
    // The first byte was 0xEE before the reads, so the zero shows that they really filled the
    // buffer.
    EXPECT_EQ(buffer[0], 0);  // the data are zero until frames are rendered
    EXPECT_EQ(buffer[kLocalBusWindowBytes], 0xEE);

    struct WriteCase {
        uint32_t address;
        uint32_t count;
        int answer;
    };
    // Single-unit writes pass at 1008 and 1023, while address 1000 and a count of 2 are refused.
    // The buffer is null in every case, so the accepted writes need no data.
    const WriteCase writes[] = {{1008, 1, 1}, {1023, 1, 1}, {1000, 1, -1}, {1008, 2, -1}};
    for (const WriteCase& c : writes)
        EXPECT_EQ(fpga_.WriteLocalBus({kLbusOperationWrite, 4, c.address, c.count, nullptr}), c.answer) << c.address;
}

TEST_F(VirtualFpgaTest, BoardIdAppearsOnceTheGpioBlockIsMapped)
{
    // The last argument is the board id. It shows up in the GPIO data from bit 16 upwards, so 5
    // reads as 5 << 16 = 0x50000, and before the mapping there is no value at all rather than 0.
    VirtualFpga fpga(clock_, dir_.Path() / "log", FpgaFaultSet{}, 5);
    EXPECT_EQ(fpga.ReadGpioData(), std::nullopt);
    EXPECT_EQ(fpga.MapGpio(), GpioMapResult::Mapped);
    EXPECT_EQ(fpga.ReadGpioData(), 5u << 16);
}

// The board's FPGA steered through the real simctl.
class VirtualFpgaControlTest : public ::testing::Test {
protected:
    // Each test must call this before its first simctl command. It stores the configuration,
    // starts the board and opens SPI as the program would, so that frames sent with WriteSpi are
    // accepted.
    void Start(const std::string& boardJson)
    {
        std::filesystem::create_directories(dir_.Path() / "sim");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the board starts and reads it.
        std::ofstream(dir_.Path() / "sim" / "board.json") << boardJson;
        std::string error;
        ASSERT_TRUE(board_.Start(error)) << error;
        ASSERT_TRUE(board_.Fpga().OpenSpi(kSpiDevice));
    }
    SimctlResult Simctl(const std::vector<std::string>& words) { return RunSimctl(dir_.Path(), words); }

    TempDir dir_;
    // The folder is declared first because the board is rooted in it. The board owns its clock,
    // which stands at 7 until a test advances it, so log lines carry the time 7.
    SimBoard board_{dir_.Path(), std::make_unique<ManualClock>(7)};
};

TEST_F(VirtualFpgaControlTest, FaultsAndRegistersThroughSimctl)
{
    Start(R"({"board_id": 3, "fpga": {"faults": ["ddr_not_ready"]}})");
    struct Case {
        std::vector<std::string> words;
        int exitCode;
        std::string output;
    };
    // The rows run in order against one board. Register 0x300 starts at 0x0004 from the configured
    // fault, falls to 0 when pll_unlocked joins it and returns to 0x000C after the clear, which
    // therefore also removes faults that came from board.json. 768 is the same register in
    // decimal. 0x10000 is one past the 16-bit range, and 0x1g is refused as a whole rather than
    // read as 1.
    const Case cases[] = {
        {{"fpga", "reg", "0x300"}, 0, "0x0300 0x0004\n"},
        {{"fpga", "fault", "pll_unlocked"}, 0, ""},
        {{"fpga", "reg", "768"}, 0, "0x0300 0x0000\n"},
        {{"fpga", "faults"}, 0,
         "pll_unlocked 1\nddr_not_ready 1\necho_mismatch 0\nself_reset 0\nstate_never_ready 0\n"
         "not_configured 0\nspi_missing 0\nlocalbus_missing 0\nfifo_stall 0\nno_frames 0\ndeep_endless 0\n"
         "roll_flood 0\n"},
        {{"fpga", "fault", "clear"}, 0, ""},
        {{"fpga", "reg", "0x300"}, 0, "0x0300 0x000C\n"},
        {{"fpga", "reg", "8"}, 0, "0x0008 0x0000\n"},
        {{"fpga", "fault", "melted"}, 1, "simctl: error: unknown fault 'melted'; known: pll_unlocked|ddr_not_ready|"
                                         "echo_mismatch|self_reset|state_never_ready|not_configured|spi_missing|"
                                         "localbus_missing|fifo_stall|no_frames|deep_endless|roll_flood|clear\n"},
        {{"fpga", "reg", "0x10000"}, 1, "simctl: error: usage: fpga reg <register, decimal or 0x hex, up to 0xFFFF>\n"},
        {{"fpga", "reg"}, 1, "simctl: error: usage: fpga reg <register, decimal or 0x hex, up to 0xFFFF>\n"},
        {{"fpga", "log", "maybe"}, 1, "simctl: error: usage: fpga log on|off\n"},
        {{"fpga"}, 1,
         "simctl: error: usage: fpga state|reg <n>|write <reg> <value>|frame FILE [points]|vcd FILE|faults|"
         "fault <name>|fault clear|log on|off\n"},
        {{"fpga", "write", "26"}, 1,
         "simctl: error: usage: fpga write <register> <value>, each decimal or 0x hex, up to 0xFFFF\n"},
        {{"fpga", "write", "0x10000", "1"}, 1,
         "simctl: error: usage: fpga write <register> <value>, each decimal or 0x hex, up to 0xFFFF\n"},
        {{"fpga", "write", "26", "0x1g"}, 1,
         "simctl: error: usage: fpga write <register> <value>, each decimal or 0x hex, up to 0xFFFF\n"},
        {{"fpga", "frame", "relative.csv"}, 1, "simctl: error: usage: fpga frame FILE [points], FILE an absolute path\n"},
        // simctl names the dump from its own folder; there is nothing to dump before a read-out.
        {{"fpga", "vcd", "bus.vcd"}, 1, "simctl: error: no deep read-out of bus records yet\n"},
        {{"fpga", "vcd"}, 1, "simctl: error: usage: fpga vcd FILE, FILE an absolute path\n"},
    };
    for (const Case& c : cases) {
        const SimctlResult result = Simctl(c.words);
        // The last word serves as the label of a failure, so no row may have an empty word list.
        EXPECT_EQ(result.exitCode, c.exitCode) << c.words.back();
        EXPECT_EQ(result.output, c.output) << c.words.back();
    }
}

TEST_F(VirtualFpgaControlTest, StateShowsWhatWasDecoded)
{
    Start(R"({"board_id": 3})");
    // These go over SPI directly, and simctl must then report their effect. Writing 1 to register
    // 0 counts as a restart without a 0 written first, and the 1 in register 72 sets only its
    // lower level.
    for (const auto& [reg, value] : std::vector<std::pair<uint16_t, uint16_t>>{{8, 0xA5}, {0, 1}, {128, 1}, {72, 1}})
        board_.Fpga().WriteSpi(FrameOf(reg, value));
    const SimctlResult state = Simctl({"fpga", "state"});
    EXPECT_EQ(state.exitCode, 0);
    // Each line is searched for with its newline, so "restarts 1" cannot match "restarts 10".
    // Other lines of the output may change without breaking this test. The local bus is closed
    // because Start opens only SPI.
    for (const char* line : {"board_id 3\n", "faults none\n", "spi_open 1\n", "localbus_open 0\n", "log_writes 0\n",
                             "echo 0x00A5\n", "restarts 1\n", "hold 1\n", "wait_for_trigger 1\n", "single_frame 0\n"})
        EXPECT_NE(state.output.find(line), std::string::npos) << line << state.output;
}

TEST_F(VirtualFpgaControlTest, VersionRegistersAnswerTheBoardsVersion)
{
    // A device that was never given a version answers the defaults. It can be built before Start
    // because the board's clock already exists.
    VirtualFpga unset(board_.BoardClock(), dir_.Path() / "log", FpgaFaultSet{}, 0);
    EXPECT_EQ(unset.ReadRegister(fpga_reg::kFpgaVersion), 259);
    EXPECT_EQ(unset.ReadRegister(fpga_reg::kFpgaBuild), 5);

    // The first number of the pair goes to 0x340 and the second to 0x33E, so the higher register
    // holds the first: 513 is 0x0201 and 42 is 0x002A.
    Start(R"({"fpga": {"version": [513, 42]}})");
    EXPECT_EQ(Simctl({"fpga", "reg", "832"}).output, "0x0340 0x0201\n");
    EXPECT_EQ(Simctl({"fpga", "reg", "830"}).output, "0x033E 0x002A\n");
}

TEST_F(VirtualFpgaControlTest, LanShowsTheLeaseAndTurnsItOff)
{
    Start("{}");
    EXPECT_EQ(Simctl({"lan"}).output, "mac 02:53:43:00:00:01\nlease on\naddress 192.168.1.77\nmask 255.255.255.0\n");
    // Turning the lease off zeroes address and mask but keeps the MAC. The check after it reads
    // the board's own network interface, to show that simctl changed the state behind it and not
    // just its printout.
    EXPECT_EQ(Simctl({"lan", "lease", "off"}).output, "mac 02:53:43:00:00:01\nlease off\naddress 0.0.0.0\nmask 0.0.0.0\n");
    EXPECT_EQ(board_.NetworkInterface().Read("eth0").address, 0u);
    EXPECT_EQ(Simctl({"lan", "lease", "maybe"}).exitCode, 1);
    EXPECT_EQ(ReadFile(dir_.Path() / "sys/class/net/eth0/address"), "02:53:43:00:00:01\n");
}

TEST_F(VirtualFpgaControlTest, WritesAreDecodedAndLoggedLikeTheProgramsOwn)
{
    Start(R"({"fpga": {"log_writes": true}})");
    // Registers 26 and 28 carry the low and high part of one word, written between a 0 and a 1 in
    // register 24: 0x0E above 0xA485 gives 0x0EA485.
    for (const auto& [reg, value] : std::vector<std::pair<std::string, std::string>>{
             {"24", "0"}, {"26", "0xA485"}, {"28", "0x0E"}, {"24", "1"}})
        ASSERT_EQ(Simctl({"fpga", "write", reg, value}).exitCode, 0);
    const SimctlResult state = Simctl({"fpga", "state"});
    EXPECT_NE(state.output.find("front_end_word 0x0EA485\n"), std::string::npos) << state.output;
    EXPECT_NE(state.output.find("ch1_volts_div 0.1\n"), std::string::npos) << state.output;
    // Writes from simctl land in the same log as SPI writes, and 0x0E is padded to four digits
    // there.
    EXPECT_EQ(ReadFile(dir_.Path() / "sim" / "fpga-writes.log"),
              "7\t24\t0x0000\n7\t26\t0xA485\n7\t28\t0x000E\n7\t24\t0x0001\n");
}

TEST_F(VirtualFpgaControlTest, FrameGoesToACsvFileOnceThereIsOne)
{
    Start("{}");
    // The path is absolute because simctl refuses a relative one for this command.
    const std::filesystem::path file = dir_.Path() / "frame.csv";
    SimctlResult result = Simctl({"fpga", "frame", file.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "simctl: error: no frame in memory yet\n");
    // A refused request must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(file));

    for (const auto& [reg, value] : std::vector<std::pair<std::string, std::string>>{{"124", "7"}, {"0", "1"}})
        ASSERT_EQ(Simctl({"fpga", "write", reg, value}).exitCode, 0);
    // The downcast is unchecked and holds only because the fixture built the board with a
    // ManualClock.
    auto& clock = static_cast<ManualClock&>(board_.BoardClock());
    clock.Advance(100);
    ASSERT_EQ(Simctl({"fpga", "frame", file.string(), "3"}).exitCode, 0);
    const std::string csv = ReadFile(file);
    EXPECT_TRUE(csv.starts_with("address,ch1,ch2\n0,")) << csv;
    // Three points plus the header line make four newlines.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << csv;
    ASSERT_EQ(Simctl({"fpga", "frame", file.string()}).exitCode, 0);
    const std::string whole = ReadFile(file);
    // Without a count all 7000 points are written, plus the header. The earlier three-point file
    // is replaced, not appended to.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 7001);

    result = Simctl({"fpga", "frame", file.string(), "7001"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "simctl: error: points must be 1..7000\n");
}

TEST_F(VirtualFpgaControlTest, WriteLogFileFollowsBoardJsonAndSimctl)
{
    Start(R"({"fpga": {"log_writes": true}})");
    const std::filesystem::path log = dir_.Path() / "sim" / "fpga-writes.log";
    // The first write is logged because of board.json, the second falls in the off period, and the
    // third follows the switch back on.
    board_.Fpga().WriteSpi(FrameOf(128, 1));
    EXPECT_EQ(Simctl({"fpga", "log", "off"}).exitCode, 0);
    board_.Fpga().WriteSpi(FrameOf(128, 0));
    EXPECT_EQ(Simctl({"fpga", "log", "on"}).exitCode, 0);
    board_.Fpga().WriteSpi(FrameOf(0, 1));
    // The first line is still there, so switching the log on again appends to the file. The log is
    // on during this read, so lines must reach the file without waiting for it to be switched off.
    EXPECT_EQ(ReadFile(log), "7\t128\t0x0001\n7\t0\t0x0001\n");
}

}  // namespace
