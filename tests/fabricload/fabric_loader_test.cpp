/*
 * Runs LoadFabric, which clocks a bit file into the FPGA through three GPIO registers, and checks
 * what reaches the pins, what is printed and what status comes back. WriteBitStream puts the file
 * under the working directory, so a ScratchWorkingDirectory has to exist before it. Output then
 * runs the loader on a ManualClock, whose time shows how long the loader waited. RecordingGpio5 is
 * used where the exact order of register accesses counts, and SimGpio5 where the simulated pins,
 * the DONE answer and set-up failures do.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fabricload/fabric_loader.h"
#include "platform/sim/devices/sim_gpio5.h"
#include "support/scratch_working_directory.h"

namespace {

namespace fs = std::filesystem;

// Plain registers that remember every access in order.
class RecordingGpio5 final : public Gpio5 {
public:
    struct Access {
        bool write;
        uint32_t offset;
        uint32_t value;
    };

    bool Open() override { return true; }
    bool Map() override { return true; }
    uint32_t Read32(uint32_t offset) override
    {
        // Reads are recorded too, since the tests check that each write is preceded by its own
        // read.
        accesses.push_back({false, offset, registers[offset / 4]});
        // Offsets are in bytes and the registers are 32 bits wide, so offsets 0, 4 and 8 give the
        // indices 0, 1 and 2. The array has no room for others.
        return registers[offset / 4];
    }
    void Write32(uint32_t offset, uint32_t value) override
    {
        accesses.push_back({true, offset, value});
        registers[offset / 4] = value;
    }
    void Unmap() override {}
    void Close() override {}

    // The start value is chosen to make each change visible: bits 2 to 4 are clear and must become
    // set, bits 0 and 1 are set and must become clear, which turns 0xFFFFFFE3 into 0xFFFFFFFC.
    uint32_t registers[3] = {0, 0xFFFFFFE3u, 0};  // GDIR: bits the loader must keep, 2..4 clear
    std::vector<Access> accesses;
};

void WriteBitStream(const std::vector<uint8_t>& bytes)
{
    fs::create_directories("Data/FpgaBit");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and the loader finds it complete.
    std::ofstream(kFpgaBitFile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
}

// Returns the printed text and hands the exit status back through the reference. Callers preset it
// to -1, which is neither of the results they expect.
std::string Output(Gpio5& gpio, ManualClock& clock, int& status)
{
    std::ostringstream out;
    status = LoadFabric(gpio, clock, out);
    return out.str();
}

TEST(FabricLoader, ClocksEachBitMostSignificantFirstWithThreeReadModifyWritesAndNoWaits)
{
    const ScratchWorkingDirectory scratch;
    WriteBitStream({0xA5});
    RecordingGpio5 gpio;
    ManualClock clock;
    int status = -1;
    Output(gpio, clock, status);
    ASSERT_EQ(status, 0);

    // The direction write keeps the other bits, makes 2..4 outputs and 0..1 inputs.
    ASSERT_GE(gpio.accesses.size(), 2u);
    EXPECT_EQ(gpio.accesses[1].offset, gpio5::kDirectionRegister);
    EXPECT_EQ(gpio.accesses[1].value, 0xFFFFFFFCu);

    // After the PROG_B pulse (two read-modify-writes), 8 bits of 6 accesses, then DONE.
    const size_t bitsStart = 2 + 4;
    // The exact total, 6 + 48 + 1 = 55, also rules out extra accesses between the bits.
    ASSERT_EQ(gpio.accesses.size(), bitsStart + 8 * 6 + 1);
    // 0xA5 is 1010 0101 in binary.
    const int expectedDin[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    for (int bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(bit);
        // Each bit owns six accesses, so bit 3 starts at 6 + 3 * 6 = 24. Within a bit, 0, 2 and 4
        // are reads and 1, 3 and 5 are writes.
        const RecordingGpio5::Access* step = &gpio.accesses[bitsStart + static_cast<size_t>(bit) * 6];
        for (int access = 0; access < 6; ++access) {
            EXPECT_EQ(step[access].offset, gpio5::kDataRegister);
            EXPECT_EQ(step[access].write, access % 2 == 1);
        }
        EXPECT_EQ(step[1].value & gpio5::kCclk, 0u) << "clock low first";
        EXPECT_EQ(step[3].value & gpio5::kCclk, 0u) << "data changes while the clock is low";
        EXPECT_EQ((step[3].value & gpio5::kDin) != 0, expectedDin[bit] == 1);
        EXPECT_NE(step[5].value & gpio5::kCclk, 0u) << "then the rising edge";
        // The data line must hold its value across the rising edge, since that is when the FPGA
        // takes the bit.
        EXPECT_EQ(step[5].value & gpio5::kDin, step[3].value & gpio5::kDin);
    }
    EXPECT_EQ(gpio.accesses.back().offset, gpio5::kPadStatusRegister);
    // The clock moves only when the loader waits, so 200 ms in total means that no bit has a delay
    // of its own.
    EXPECT_EQ(clock.NowMs(), 200) << "PROG_B low 100 ms, high 100 ms, nothing else on the clock";
}

struct DoneCase {
    SimDoneMode mode;
    std::vector<uint8_t> stream;
    const char* verdict;
};

class FabricLoaderDone : public ::testing::TestWithParam<DoneCase> {};

// The verdict is only printed: a load that ends without DONE still gives status 0. Status 255 is
// kept for set-up failures.
TEST_P(FabricLoaderDone, ReportsDoneAndExitsZeroEitherWay)
{
    const ScratchWorkingDirectory scratch;
    WriteBitStream(GetParam().stream);
    ManualClock clock;
    SimGpio5 gpio(scratch.Root(), {SimGpio5Fault::None, GetParam().mode}, clock);
    int status = -1;
    const std::string out = Output(gpio, clock, status);
    EXPECT_EQ(status, 0);
    const std::string sizeLine = std::string(kFpgaBitFile) + " size " + std::to_string(GetParam().stream.size()) + " \n";
    // The whole output is compared, so its spelling and the blank after the size are part of what
    // the loader must print.
    EXPECT_EQ(out, "FPGA Config plase waiting...!\nOpen /dev/mem OK!\nmap GPIO_BASEADDR OK\n" + sizeLine + "read " +
                       kFpgaBitFile + " Success!\nFPGA Configuring.......\n" + GetParam().verdict + "\n");
    EXPECT_EQ(gpio.Captured(), GetParam().stream);
    const SimLoadRecord record = gpio.Record();
    // One rising edge for each bit, so three bytes need 24 and the empty stream none.
    EXPECT_EQ(record.cclkRisingEdges, GetParam().stream.size() * 8);
    EXPECT_EQ(record.progBPulses, 1);
    EXPECT_EQ(record.progBLowMs, 100);
    EXPECT_EQ(record.dinChangesWhileCclkHigh, 0u);
    EXPECT_EQ(record.directionErrors, 0u);
}

const std::vector<uint8_t> kSynced = {0xFF, 0xFF, 0xAA, 0x99, 0x55, 0x66, 0x20, 0x00};

// In Sync mode the stream decides: kSynced brings DONE, while other bytes or an empty file do not.
// Always and Never ignore the stream, so a single byte succeeds and kSynced fails.
INSTANTIATE_TEST_SUITE_P(Modes, FabricLoaderDone,
                         ::testing::Values(DoneCase{SimDoneMode::Sync, {0xA5, 0x00, 0xFF}, "FPGA Config Error!"},
                                           DoneCase{SimDoneMode::Sync, kSynced, "FPGA Config Success!"},
                                           DoneCase{SimDoneMode::Sync, {}, "FPGA Config Error!"},
                                           DoneCase{SimDoneMode::Always, {0x01}, "FPGA Config Success!"},
                                           DoneCase{SimDoneMode::Never, kSynced, "FPGA Config Error!"}));

TEST(FabricLoader, SetUpFailuresExit255AndDriveNoPin)
{
    struct Case {
        const char* name;
        SimGpio5Fault fault;
        int fileBytes;  // -1: no file
        std::string lastLine;
    };
    const std::string file = kFpgaBitFile;
    const Case cases[] = {
        {"open", SimGpio5Fault::Open, 1, "Can't Open /dev/mem !"},
        {"map", SimGpio5Fault::Map, 1, "map GPIO_BASEADDR failed!"},
        {"missing file", SimGpio5Fault::None, -1, "Open " + file + " failed!"},
        {"oversize", SimGpio5Fault::None, static_cast<int>(kFpgaBitSize) + 1, "read " + file + " failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that the missing file case cannot find the file
        // written for the case before it.
        const ScratchWorkingDirectory scratch;
        if (c.fileBytes >= 0)
            WriteBitStream(std::vector<uint8_t>(static_cast<size_t>(c.fileBytes), 0x55));
        ManualClock clock;
        SimGpio5 gpio(scratch.Root(), {c.fault, SimDoneMode::Sync}, clock);
        int status = -1;
        const std::string out = Output(gpio, clock, status);
        EXPECT_EQ(status, 255);
        // How much is printed earlier depends on how far the loader got, so only the last line is
        // compared.
        EXPECT_TRUE(out.ends_with(c.lastLine + "\n")) << out;
        const SimLoadRecord record = gpio.Record();
        // No pulse, no clock edge and no waiting: the loader has to finish opening, mapping and
        // reading before it touches a pin.
        EXPECT_EQ(record.progBPulses, 0);
        EXPECT_EQ(record.cclkRisingEdges, 0u);
        EXPECT_EQ(clock.NowMs(), 0);
    }
}

TEST(SimGpio5, DataDrivenBeforeTheDirectionWriteIsADirectionErrorAndDrivesNothing)
{
    const ScratchWorkingDirectory scratch;
    ManualClock clock;
    SimGpio5 gpio(scratch.Root(), {}, clock);
    // The pins are still inputs, so both data writes count as errors, and raising the clock bit in
    // the second one makes no edge.
    gpio.Write32(gpio5::kDataRegister, gpio5::kProgB | gpio5::kDin);
    gpio.Write32(gpio5::kDataRegister, gpio5::kProgB | gpio5::kDin | gpio5::kCclk);
    EXPECT_EQ(gpio.Record().directionErrors, 2u);
    EXPECT_EQ(gpio.Record().cclkRisingEdges, 0u) << "an input pin is not driven";
    // The data register still holds the clock bit high, so turning the pin into an output raises
    // it and gives the single edge.
    gpio.Write32(gpio5::kDirectionRegister, gpio5::kCclk | gpio5::kProgB | gpio5::kDin);
    EXPECT_EQ(gpio.Record().cclkRisingEdges, 1u) << "the pin follows the data once it is an output";
}

TEST(SimGpio5, CloseWritesTheCaptureAndTheLoadRecord)
{
    const ScratchWorkingDirectory scratch;
    WriteBitStream(kSynced);
    ManualClock clock;
    SimGpio5 gpio(scratch.Root(), {}, clock);
    std::ostringstream out;
    // The loader closes the GPIO itself. The test never calls Close, and gpio is still alive when
    // the files are read below.
    ASSERT_EQ(LoadFabric(gpio, clock, out), 0);
    std::ifstream captured(scratch.Root() / "sim/fpga-bitstream.bin", std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(captured)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, kSynced);
    const nlohmann::json load = nlohmann::json::parse(std::ifstream(scratch.Root() / "sim/fpga-load.json"));
    EXPECT_EQ(load["bytes"], 8);
    // Eight bytes of eight bits make 64 edges, which leaves no partial byte.
    EXPECT_EQ(load["cclk_rising_edges"], 64);
    EXPECT_EQ(load["partial_bits"], 0);
    EXPECT_EQ(load["prog_b_pulses"], 1);
    EXPECT_EQ(load["prog_b_low_ms"], 100);
    EXPECT_EQ(load["prog_b_high_to_first_clock_ms"], 100);
    EXPECT_EQ(load["gdir"], gpio5::kCclk | gpio5::kProgB | gpio5::kDin);
    EXPECT_EQ(load["done"], true);
}

}  // namespace
