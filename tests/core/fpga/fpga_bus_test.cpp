// The bus against a fake port that records the bytes it is handed.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"
#include "support/private_sem_key.h"

namespace {

using Frame = std::array<uint8_t, kFpgaFrameBytes>;

// Checks the bus byte by byte against an in-memory port that takes the place of the SPI device,
// the local bus, the mapped window and the GPIO. A test sets the port's switches and replies,
// opens the bus on it, calls bus methods and compares the recorded frames, transfers and requests
// with the expected ones. Time comes from a manual clock, so waits are measured to the millisecond
// without sleeping. Written frames and read replies differ in byte order, which is why each has
// its own helper.
class FakeFpgaPort final : public FpgaPort {
public:
    bool spiOpens = true;
    bool localBusOpens = true;
    bool transfersFail = false;
    // Called once per transfer, so a test can answer with a changing series; the default is four
    // zero bytes.
    std::function<Frame()> reply = [] { return Frame{}; };
    // Window() hands out a view of this vector; a test fills it with a pattern, or clears it to
    // act as a window that is not mapped.
    std::vector<uint8_t> window = std::vector<uint8_t>(kLocalBusWindowBytes);
    std::optional<uint32_t> gpioData;

    // The opening steps of all devices share one list, so their order relative to each other can
    // be compared.
    std::vector<std::string> calls;
    std::vector<Frame> frames;
    std::vector<Frame> transfers;
    std::vector<LbusRequest> reads;
    std::vector<LbusRequest> writes;
    FrameCompleteHandler handler = nullptr;

    bool OpenSpi(std::string_view path) override
    {
        calls.push_back("spi " + std::string(path));
        return spiOpens;
    }
    int WriteSpi(std::span<const uint8_t, kFpgaFrameBytes> frame) override
    {
        // The span only views the caller's buffer, so the bytes are copied to be there after the
        // call.
        frames.push_back({frame[0], frame[1], frame[2], frame[3]});
        return static_cast<int>(frame.size());
    }
    bool TransferSpi(std::span<const uint8_t, kFpgaFrameBytes> sent, std::span<uint8_t, kFpgaFrameBytes> received) override
    {
        // Recorded whether or not the transfer then fails, so the state test can count 101
        // attempts on a failing port.
        transfers.push_back({sent[0], sent[1], sent[2], sent[3]});
        const Frame answer = reply();
        // The answer is filled in even for a failing transfer, so a bus that ignored the result
        // would be caught returning it as a value.
        std::copy(answer.begin(), answer.end(), received.begin());
        return !transfersFail;
    }
    bool OpenLocalBus(std::string_view path) override
    {
        calls.push_back("localbus " + std::string(path));
        return localBusOpens;
    }
    int ReadLocalBus(const LbusRequest& request) override
    {
        // The destination stays untouched although the full count is returned, so whatever changes
        // in a caller's block was put there by the bus.
        reads.push_back(request);
        return static_cast<int>(request.count);
    }
    int WriteLocalBus(const LbusRequest& request) override
    {
        writes.push_back(request);
        return static_cast<int>(request.count);
    }
    std::span<uint8_t> Window() override { return window; }
    bool SetFrameCompleteHandler(FrameCompleteHandler frameComplete) override
    {
        calls.push_back("handler");
        handler = frameComplete;
        return true;
    }
    GpioMapResult MapGpio() override
    {
        calls.push_back("gpio");
        return GpioMapResult::Mapped;
    }
    std::optional<uint32_t> ReadGpioData() override { return gpioData; }
};

// Commands of Open and the beeper are accepted and dropped.
class QuietRunner final : public CommandRunner {
public:
    int RunShell(std::string_view) override { return 0; }
    int RunArgv(std::span<const std::string>) override { return 0; }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view) override {}
};

// A written frame carries register and value low byte first: register 0x1234 with value 0xABCD
// becomes 34 12 CD AB.
Frame FrameOf(uint16_t reg, uint16_t value)
{
    return {static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(value),
            static_cast<uint8_t>(value >> 8)};
}

std::vector<Frame> FramesOf(std::initializer_list<RegisterPair> pairs)
{
    std::vector<Frame> frames;
    for (const RegisterPair& pair : pairs)
        frames.push_back(FrameOf(pair.reg, pair.value));
    return frames;
}

// A read reply has its value in the last two bytes, high byte first, the reverse of a written
// frame: 0x0500 becomes 0, 0, 5, 0.
Frame StateReply(uint16_t value) { return {0, 0, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }

// The bus is built but not opened, so a test can set the port's switches before it calls Open.
// port_ is declared ahead of bus_ and therefore outlives it.
class FpgaBusTest : public ::testing::Test {
protected:
    void SetUp() override { InstallCommandRunner(&runner_); }
    void TearDown() override { InstallCommandRunner(nullptr); }

    void Open() { bus_.Open(port_, kLocalBusDevice, kSpiDevice); }

    QuietRunner runner_;
    PrivateSemKey key_;
    ManualClock clock_{1000};
    FakeFpgaPort port_;
    FpgaBus bus_{clock_, key_.Key()};
};

TEST_F(FpgaBusTest, OpenRunsItsStepsInOrderAndStopsWhereTheyFail)
{
    struct Case {
        const char* what;
        std::string_view lbusPath;
        bool localBusOpens;
        bool spiOpens;
        std::vector<std::string> calls;
    };
    // An empty local-bus path ends Open before any device is touched. A local bus that fails to
    // open only skips the handler, while a failing SPI leaves out the GPIO mapping.
    const Case cases[] = {
        {"all devices", kLocalBusDevice, true, true,
         {"localbus /dev/localbus16", "handler", "spi /dev/spidev3.0", "gpio"}},
        {"no local-bus path", "", true, true, {}},
        {"local bus missing", kLocalBusDevice, false, true, {"localbus /dev/localbus16", "spi /dev/spidev3.0", "gpio"}},
        {"SPI missing", kLocalBusDevice, true, false, {"localbus /dev/localbus16", "handler", "spi /dev/spidev3.0"}},
    };
    for (const Case& c : cases) {
        FakeFpgaPort port;
        port.localBusOpens = c.localBusOpens;
        port.spiOpens = c.spiOpens;
        FpgaBus bus(clock_, key_.Key());
        bus.Open(port, c.lbusPath, kSpiDevice);
        EXPECT_EQ(port.calls, c.calls) << c.what;
        // Either device works without the other: a write needs only SPI and a bulk read only the
        // local bus, but after an empty path both are refused.
        EXPECT_EQ(bus.WriteReg(8, 1), c.spiOpens && !c.lbusPath.empty() ? 0 : -1) << c.what;
        std::array<uint8_t, 4> block{};
        EXPECT_EQ(bus.BulkRead(kLbusSampleFifo, block), c.localBusOpens && !c.lbusPath.empty() ? 4 : 0) << c.what;
    }
}

TEST_F(FpgaBusTest, FramesAndReadTransfersCarryTheBytesOnTheWire)
{
    Open();
    EXPECT_EQ(bus_.WriteReg(0x1234, 0xABCD), 0);
    EXPECT_EQ(port_.frames, std::vector<Frame>({{0x34, 0x12, 0xCD, 0xAB}}));

    // The first two bytes differ from the value on purpose: the result 0x1234 must come from the
    // last two, high byte first.
    port_.reply = [] { return Frame{0xAB, 0xCD, 0x12, 0x34}; };
    EXPECT_EQ(bus_.ReadReg(0x30C), 0x1234);
    EXPECT_EQ(port_.transfers, std::vector<Frame>({{0x0C, 0x03, 0, 0}}));

    port_.transfersFail = true;
    EXPECT_EQ(bus_.ReadReg(0x30C), -1);
}

TEST_F(FpgaBusTest, WithoutSpiNothingGoesOutButTheAcquiringFlagFollows)
{
    port_.spiOpens = false;
    Open();
    EXPECT_EQ(bus_.WriteReg(8, 0xA5), -1);
    EXPECT_EQ(bus_.ReadReg(0x300), -1);
    // The flag records what was asked for, not what reached the hardware, so it changes although
    // no frame goes out.
    bus_.StartAcquire();
    EXPECT_TRUE(bus_.Acquiring());
    bus_.ResetAcquire();
    EXPECT_FALSE(bus_.Acquiring());
    EXPECT_TRUE(port_.frames.empty());
    EXPECT_TRUE(port_.transfers.empty());
}

TEST_F(FpgaBusTest, NamedSequencesWriteTheirFramesInOrder)
{
    struct Case {
        const char* name;
        void (FpgaBus::*call)();
        std::vector<Frame> frames;
        bool acquiringAfter;
    };
    // The cases share one bus, so their order counts. StartAcquire stands before both ResetAcquire
    // and StopAcquire so that each finds the flag set and has to clear it. SetRunBit writes
    // register 128 like StartAcquire but leaves the flag alone.
    const Case cases[] = {
        {"StartAcquire", &FpgaBus::StartAcquire, FramesOf({{0, 1}, {128, 1}}), true},
        {"ResetAcquire", &FpgaBus::ResetAcquire, FramesOf({{0, 0}, {0, 1}, {128, 0}, {0, 0}, {122, 0}}), false},
        {"StartAcquire", &FpgaBus::StartAcquire, FramesOf({{0, 1}, {128, 1}}), true},
        {"StopAcquire", &FpgaBus::StopAcquire, FramesOf({{0, 0}, {128, 0}}), false},
        {"SetRunBit", &FpgaBus::SetRunBit, FramesOf({{128, 1}}), false},
        {"ClearRunBit", &FpgaBus::ClearRunBit, FramesOf({{128, 0}}), false},
        {"PulseAuxOutput", &FpgaBus::PulseAuxOutput, FramesOf({{66, 0}, {66, 1}}), false},
        {"PulseCounterStrobe", &FpgaBus::PulseCounterStrobe, FramesOf({{106, 3}, {106, 0}, {106, 3}}), false},
    };
    Open();
    for (const Case& c : cases) {
        port_.frames.clear();
        (bus_.*c.call)();
        EXPECT_EQ(port_.frames, c.frames) << c.name;
        EXPECT_EQ(bus_.Acquiring(), c.acquiringAfter) << c.name;
    }
}

TEST_F(FpgaBusTest, WriteListStopsAtTheEndMarker)
{
    Open();
    // Register 0xFFFF ends the list: neither the marker nor the pair after it is sent.
    const RegisterPair list[] = {{20, 1}, {22, 2}, {0xFFFF, 0}, {24, 3}};
    bus_.WriteList(list);
    EXPECT_EQ(port_.frames, FramesOf({{20, 1}, {22, 2}}));
}

TEST_F(FpgaBusTest, FiftyFirstQueuedPairSendsTheFirstFifty)
{
    Open();
    // Flushing an empty queue counts as success and sends nothing.
    EXPECT_EQ(bus_.FlushWriteQueue(), 0);
    EXPECT_TRUE(port_.frames.empty());

    std::vector<Frame> firstFifty;
    for (uint16_t i = 0; i < kWriteQueueCapacity; ++i) {
        bus_.QueueWrite(i, static_cast<uint16_t>(1000 + i));
        firstFifty.push_back(FrameOf(i, static_cast<uint16_t>(1000 + i)));
    }
    EXPECT_TRUE(port_.frames.empty());
    // The full queue is sent first and the new pair starts the next one, so nothing is lost and
    // the order is kept; 77 leaves only with the flush below.
    bus_.QueueWrite(77, 7);
    EXPECT_EQ(port_.frames, firstFifty);

    port_.frames.clear();
    EXPECT_EQ(bus_.FlushWriteQueue(), 0);
    EXPECT_EQ(port_.frames, FramesOf({{77, 7}}));
}

TEST_F(FpgaBusTest, BatchesBelongToTheThreadThatFillsThem)
{
    Open();
    bus_.QueueWrite(1, 1);
    std::thread other([this] {
        bus_.QueueWrite(2, 2);
        bus_.FlushWriteQueue();
        // The clear must drop only this thread's pair 3; pair 1 of the main thread is still
        // waiting and goes out last.
        bus_.QueueWrite(3, 3);
        bus_.ClearWriteQueue();
        bus_.FlushWriteQueue();
    });
    // The port records without a lock, so the frames are read only after the other thread has
    // ended.
    other.join();
    EXPECT_EQ(port_.frames, FramesOf({{2, 2}}));
    bus_.FlushWriteQueue();
    EXPECT_EQ(port_.frames, FramesOf({{2, 2}, {1, 1}}));
}

TEST_F(FpgaBusTest, CoalescingQueueReplacesInPlaceAndWaitsNineHundredMilliseconds)
{
    Open();
    EXPECT_EQ(bus_.FlushCoalesced(), -1);
    // For a new register the result is the number of pairs now waiting; for one already queued it
    // is the index of the replaced pair, hence 0 for register 10 below.
    EXPECT_EQ(bus_.QueueCoalesced(10, 1), 1);
    EXPECT_EQ(bus_.QueueCoalesced(11, 2), 2);
    clock_.Advance(500);
    EXPECT_EQ(bus_.QueueCoalesced(10, 3), 0);

    // The replacement restarted the wait. Queued at 1000 ms and replaced at 1500 ms, the pairs are
    // still held at 2399 ms and leave at 2400 ms, 900 ms after the last change.
    clock_.Advance(899);
    EXPECT_EQ(bus_.FlushCoalesced(), -1);
    EXPECT_TRUE(port_.frames.empty());
    clock_.Advance(1);
    EXPECT_EQ(bus_.FlushCoalesced(), 0);
    // Register 10 keeps its first place but carries the newer value 3.
    EXPECT_EQ(port_.frames, FramesOf({{10, 3}, {11, 2}}));
    EXPECT_EQ(bus_.FlushCoalesced(), -1);

    for (uint16_t reg = 0; reg < kWriteQueueCapacity; ++reg)
        EXPECT_EQ(bus_.QueueCoalesced(reg, 0), reg + 1);
    // A full queue refuses a new register with -1 instead of sending early as the plain queue
    // does, yet still accepts a new value for a register it holds.
    EXPECT_EQ(bus_.QueueCoalesced(500, 0), -1);
    EXPECT_EQ(bus_.QueueCoalesced(49, 5), 49);
    clock_.Advance(5000);
    port_.frames.clear();
    EXPECT_EQ(bus_.FlushCoalesced(), 0);
    EXPECT_EQ(port_.frames.size(), kWriteQueueCapacity);
    EXPECT_EQ(port_.frames.back(), FrameOf(49, 5));
}

TEST_F(FpgaBusTest, ChannelBlockIsCopiedOutOfTheWindow)
{
    Open();
    std::iota(port_.window.begin(), port_.window.end(), uint8_t{0});
    struct Case {
        int channel;
        bool skip2;
        uint32_t address;
        std::vector<uint8_t> expected;
    };
    // Channel 1 uses the second block address, while 0 and 3 use the first. With skip2 the copy
    // begins at window[2] and is two bytes shorter, so the last two bytes keep their 0xEE although
    // the result is still 6.
    const Case cases[] = {
        {0, false, kLbusCh1Block, {0, 1, 2, 3, 4, 5}},
        {1, false, kLbusCh2Block, {0, 1, 2, 3, 4, 5}},
        {1, true, kLbusCh2Block, {2, 3, 4, 5, 0xEE, 0xEE}},
        {3, true, kLbusCh1Block, {2, 3, 4, 5, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        port_.reads.clear();
        std::vector<uint8_t> block(6, 0xEE);
        EXPECT_EQ(bus_.ReadChannelBlock(c.channel, block, c.skip2), 6);
        EXPECT_EQ(block, c.expected) << c.channel << " " << c.skip2;
        ASSERT_EQ(port_.reads.size(), 1u);
        EXPECT_EQ(port_.reads[0].address, c.address);
        EXPECT_EQ(port_.reads[0].count, 6u);
        EXPECT_EQ(port_.reads[0].destination, block.data());
    }

    // One byte more than the window holds is refused as a whole, with nothing copied.
    std::vector<uint8_t> tooLong(kLocalBusWindowBytes + 1, 0xEE);
    EXPECT_EQ(bus_.ReadChannelBlock(0, tooLong, false), -1);
    EXPECT_EQ(tooLong[0], 0xEE);

    // Cleared after Open, so the bus has to ask for the window at the time of the read. Without
    // one the copy is left out, but the count of the request is still returned.
    port_.window.clear();
    std::vector<uint8_t> unmapped(6, 0xEE);
    EXPECT_EQ(bus_.ReadChannelBlock(0, unmapped, true), 6);
    EXPECT_EQ(unmapped, std::vector<uint8_t>(6, 0xEE));
}

TEST_F(FpgaBusTest, BulkReadsNameTheirSourceAndCount)
{
    Open();
    auto frame = std::make_unique<std::array<uint8_t, kDisplayFrameBytes>>();
    std::array<uint8_t, 32> block{};
    struct Case {
        const char* name;
        std::function<int()> read;
        uint32_t address;
        uint32_t count;
    };
    const Case cases[] = {
        {"BulkRead", [&] { return bus_.BulkRead(256, block); }, 256, 32},
        {"ReadSampleFifo", [&] { return bus_.ReadSampleFifo(block); }, kLbusSampleFifo, 32},
        {"ReadFrame", [&] { return bus_.ReadFrame(*frame); }, kLbusFrameMemory, kDisplayFrameBytes},
        {"ReadFrame2", [&] { return bus_.ReadFrame2(*frame); }, kLbusSecondFrame, kDisplayFrameBytes},
        {"ReadWindow", [&] { return bus_.ReadWindow(block, 320); }, 320, 32},
    };
    for (const Case& c : cases) {
        port_.reads.clear();
        EXPECT_EQ(c.read(), static_cast<int>(c.count)) << c.name;
        ASSERT_EQ(port_.reads.size(), 1u) << c.name;
        EXPECT_EQ(port_.reads[0].operation, kLbusOperationRead) << c.name;
        EXPECT_EQ(port_.reads[0].address, c.address) << c.name;
        EXPECT_EQ(port_.reads[0].count, c.count) << c.name;
    }
    // An empty destination is an error, unlike a missing local bus, which gives 0.
    EXPECT_EQ(bus_.ReadWindow({}, 0), -1);

    // The argument selects the address, not the data: 1 goes to one request address and 0 to the
    // other, each with a count of 1.
    bus_.WriteBusRequest(1);
    bus_.WriteBusRequest(0);
    ASSERT_EQ(port_.writes.size(), 2u);
    EXPECT_EQ(port_.writes[0].address, kLbusWriteRequest1);
    EXPECT_EQ(port_.writes[1].address, kLbusWriteRequestOther);
    EXPECT_EQ(port_.writes[1].operation, kLbusOperationWrite);
    EXPECT_EQ(port_.writes[1].count, 1u);
}

TEST_F(FpgaBusTest, DumpFrameWrapsTheWindowCopyInItsRegisterWrites)
{
    Open();
    // Marks the first and last byte of a frame, so a copy that starts late or ends early is
    // noticed.
    port_.window[0] = 0x5A;
    port_.window[kDisplayFrameBytes - 1] = 0xA5;
    auto frame = std::make_unique<std::array<uint8_t, kDisplayFrameBytes>>();
    EXPECT_EQ(bus_.DumpFrame(*frame), static_cast<int>(kDisplayFrameBytes));
    EXPECT_EQ(port_.frames, FramesOf({{170, 1}, {128, 0}, {170, 0}}));
    EXPECT_EQ((*frame)[0], 0x5A);
    EXPECT_EQ((*frame)[kDisplayFrameBytes - 1], 0xA5);
}

TEST_F(FpgaBusTest, WithoutTheLocalBusReadsReturnZeroAndLeaveTheDestination)
{
    port_.localBusOpens = false;
    Open();
    std::vector<uint8_t> block(8, 0xEE);
    // The result is 0 here, not the 6 of a window that is merely unmapped: the request itself
    // never went out.
    EXPECT_EQ(bus_.ReadChannelBlock(0, block, false), 0);
    EXPECT_EQ(bus_.ReadWindow(block, 0), 0);
    EXPECT_EQ(block, std::vector<uint8_t>(8, 0xEE));
    bus_.WriteBusRequest(1);
    EXPECT_TRUE(port_.reads.empty());
    EXPECT_TRUE(port_.writes.empty());
}

TEST_F(FpgaBusTest, StateReadsLookAtTheStateNibble)
{
    Open();
    struct Case {
        const char* what;
        std::vector<uint16_t> replies;  // the last one repeats
        bool transfersFail;
        int ready;
        size_t reads;
        int64_t elapsedMs;
        int idle;
    };
    // Only the nibble in bits 8 to 11 decides, so 0x05FF is as ready as 0x0500. The wait accepts 5
    // alone, while the idle check accepts 2 as well. Ready at the third read takes 2 ms, one per
    // retry; giving up takes the first read plus 100 retries, so 101 reads in 100 ms.
    const Case cases[] = {
        {"ready at once", {0x0500}, false, 0, 1, 0, 1},
        {"ready at the third read", {0x0100, 0x0200, 0x05FF}, false, 0, 3, 2, 0},
        {"never ready", {0x0100}, false, -1, 101, 100, 0},
        {"self reset", {0x0101}, false, -1, 101, 100, 0},
        {"idle", {0x0200}, false, -1, 101, 100, 1},
        {"transfers fail", {0x0500}, true, -1, 101, 100, 0},
    };
    for (const Case& c : cases) {
        size_t next = 0;
        // The index stops at the last reply, so a list with one entry answers every read the same
        // way.
        port_.reply = [&] { return StateReply(c.replies[std::min(next++, c.replies.size() - 1)]); };
        port_.transfersFail = c.transfersFail;
        port_.transfers.clear();
        const int64_t start = clock_.NowMs();
        EXPECT_EQ(bus_.WaitStateReady(), c.ready) << c.what;
        EXPECT_EQ(port_.transfers.size(), c.reads) << c.what;
        EXPECT_EQ(clock_.NowMs() - start, c.elapsedMs) << c.what;
        EXPECT_TRUE(std::all_of(port_.transfers.begin(), port_.transfers.end(),
                                [](const Frame& sent) { return sent == Frame{0x34, 0x03, 0, 0}; }))
            << c.what;
        // Starts the replies over, so the idle check sees the first one: 0x0100 in the third-read
        // case, which is not idle although the wait ended well.
        next = 0;
        EXPECT_EQ(bus_.IsStateIdle(), c.idle) << c.what;
    }
}

TEST_F(FpgaBusTest, RunStatusIsSigned)
{
    Open();
    // 0xFFFE has its top bit set, so as a signed 16-bit value it reads -2 and not 65534.
    port_.reply = [] { return StateReply(0xFFFE); };
    EXPECT_EQ(bus_.ReadRunStatus(), -2);
    port_.reply = [] { return StateReply(0x0004); };
    EXPECT_EQ(bus_.ReadRunStatus(), 4);
    port_.transfersFail = true;
    EXPECT_EQ(bus_.ReadRunStatus(), -1);
}

TEST_F(FpgaBusTest, BoardIdIsGpioBitsSixteenToEighteen)
{
    Open();
    EXPECT_EQ(bus_.ReadBoardId(), -1);
    // Bits 16 to 18 of 0x00050000 hold 101, which is 5. The next value sets all the other bits and
    // must give 0, so none of them may leak in.
    port_.gpioData = 0x00050000;
    EXPECT_EQ(bus_.ReadBoardId(), 5);
    port_.gpioData = 0xFFF8FFFF;
    EXPECT_EQ(bus_.ReadBoardId(), 0);
}

TEST_F(FpgaBusTest, FrameCompleteNoticeMarksTheBoundSystemState)
{
    auto info = std::make_unique<_SysRunInfo>();
    SysRunState state(*info, clock_);
    Open();
    ASSERT_NE(port_.handler, nullptr);
    FpgaBus::BindSysRunState(&state);
    port_.handler();
    port_.handler();
    FpgaBus::BindSysRunState(nullptr);
    // With nothing bound the notice is dropped, so three calls leave the count at 2.
    port_.handler();
    EXPECT_EQ(state.GetSettledFlag(), 1);
    EXPECT_EQ(state.GetSettledCount(), 2u);
}

}  // namespace
