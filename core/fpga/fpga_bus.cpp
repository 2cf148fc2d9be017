/*
 * Carries register traffic to the FPGA over SPI and bulk reads over the local bus, both through
 * the port given to Open, which must run first. busMutex_ orders the threads of this object and
 * lock_ is taken inside it around each transfer. Writes can go out at once, be gathered per thread
 * until a flush, or be merged per register until changes pause. The acquisition, status and beeper
 * calls are built on these.
 */
#include "core/fpga/fpga_bus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/state/sys_run_state.h"
#include "core/text/system_printf.h"

namespace {

// A pair with this register number ends a run early, so nothing queued or listed after it is sent.
constexpr uint16_t kListEnd = 0xFFFF;
constexpr size_t kChannelBlockSkip = 2;
// The board-id pins are GPIO1 bits 16..18.
constexpr int kBoardIdShift = 16;
constexpr uint32_t kBoardIdMask = 0x7;
// The pads settle within 100 us of their multiplexing; the clock counts whole milliseconds.
constexpr int64_t kPadSettleMs = 1;
constexpr int64_t kBeepMs = 10;
constexpr int64_t kStateReadyPollMs = 1;

constexpr const char* kBeeperSetup[] = {
    "echo 0 >\t/sys/class/pwm/pwmchip4/export",
    "echo 1000000 >/sys/class/pwm/pwmchip4/pwm0/period",
    "echo 500000 >/sys/class/pwm/pwmchip4/pwm0/duty_cycle",
    "echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable",
};
constexpr const char* kBeeperOn = "echo 1 > /sys/class/pwm/pwmchip4/pwm0/enable";
constexpr const char* kBeeperOff = "echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable";
// The three board-id pins to their GPIO function.
constexpr const char* kBoardIdPads[] = {
    "devmem2 0x20e0084 w 5",
    "devmem2 0x20e0088 w 5",
    "devmem2 0x20e008c w 5",
};

int StateNibble(int value) { return (value >> 8) & 0xF; }

void RunCommand(const char* command) { _SystemPrintf("%s", command); }

// Read in signal context, so it must stay lock-free.
std::atomic<SysRunState*> settledTarget{nullptr};
static_assert(std::atomic<SysRunState*>::is_always_lock_free);

}  // namespace

FpgaBus::FpgaBus(Clock& clock, int semKey) : clock_(clock), lock_(semKey) {}

// Clears both queues and the ready flags, then brings up the beeper, local bus, SPI and GPIO in
// turn. An empty local-bus path stops after the beeper, leaving both buses off. A local bus that
// fails to open does not stop SPI, but an SPI failure skips the GPIO part. The port is kept by
// pointer and must outlive its use here.
void FpgaBus::Open(FpgaPort& port, std::string_view lbusPath, std::string_view spiPath)
{
    port_ = &port;
    spiReady_ = false;
    localBusReady_ = false;
    {
        std::lock_guard busLock(busMutex_);
        coalesceCount_ = 0;
        coalesceStamp_ = clock_.NowMs();
    }
    {
        std::lock_guard batchesLock(batchesMutex_);
        batches_.clear();
    }
    acquiring_ = false;
    auxStamp_ = clock_.NowMs();

    for (const char* command : kBeeperSetup)
        RunCommand(command);
    if (lbusPath.empty())
        return;

    // Without the device there is nothing to map and no notice to set up.
    localBusReady_ = port.OpenLocalBus(lbusPath);
    if (localBusReady_)
        port.SetFrameCompleteHandler(&FpgaBus::OnSigio);

    if (!port.OpenSpi(spiPath))
        return;
    spiReady_ = true;

    switch (port.MapGpio()) {
    case GpioMapResult::Mapped:
        std::puts("map GPIO_BASEADDR OK");
        break;
    case GpioMapResult::CannotOpen:
        std::puts("Can't Open /dev/mem !");
        break;
    case GpioMapResult::MapFailed:
        break;
    }
    for (const char* command : kBoardIdPads)
        RunCommand(command);
    // ReadBoardId reads these pins later, so Open does not return until they have settled.
    clock_.SleepFor(kPadSettleMs);
}

// Runs in signal context, so it only loads a pointer and sets a flag. Before BindSysRunState, or
// after binding null, the signal has no effect.
void FpgaBus::OnSigio()
{
    if (SysRunState* state = settledTarget.load())
        state->SetSettledFlag();
}

void FpgaBus::BindSysRunState(SysRunState* state) { settledTarget.store(state); }

// Sends register and value low byte first: register 0x0123 with value 0x4567 goes out as 23 01 67
// 45. Returns -1 when SPI is not open or the write is short. The caller holds busMutex_.
int FpgaBus::SendFrameLocked(uint16_t reg, uint16_t value)
{
    if (!spiReady_)
        return -1;
    const std::array<uint8_t, kFpgaFrameBytes> frame = {
        static_cast<uint8_t>(reg & 0xFF), static_cast<uint8_t>(reg >> 8),
        static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    SemLockGuard lock(lock_);
    return port_->WriteSpi(frame) == static_cast<int>(frame.size()) ? 0 : -1;
}

// Keeps going when one frame fails; the results are not passed on, so callers cannot tell.
void FpgaBus::SendRunLocked(std::span<const RegisterPair> pairs)
{
    for (const RegisterPair& pair : pairs) {
        if (pair.reg == kListEnd)
            return;
        SendFrameLocked(pair.reg, pair.value);
    }
}

int FpgaBus::WriteReg(uint16_t reg, uint16_t value)
{
    std::lock_guard busLock(busMutex_);
    return SendFrameLocked(reg, value);
}

int FpgaBus::ReadReg(uint16_t reg)
{
    std::lock_guard busLock(busMutex_);
    if (!spiReady_)
        return -1;
    const std::array<uint8_t, kFpgaFrameBytes> sent = {static_cast<uint8_t>(reg & 0xFF),
                                                       static_cast<uint8_t>(reg >> 8), 0, 0};
    std::array<uint8_t, kFpgaFrameBytes> received{};
    SemLockGuard lock(lock_);
    if (!port_->TransferSpi(sent, received))
        return -1;
    // The reply comes high byte first, the opposite of a write: 0x12 then 0x34 is 0x1234. Good
    // values are 0..65535, so -1 can only mean failure.
    return received[2] << 8 | received[3];
}

void FpgaBus::WriteList(std::span<const RegisterPair> pairs)
{
    std::lock_guard busLock(busMutex_);
    SendRunLocked(pairs);
}

// Takes the calling thread's batch out of the map and returns a copy, so the sending can happen
// without batchesMutex_. A thread with nothing queued gets an empty batch.
FpgaBus::WriteBatch FpgaBus::TakeBatch()
{
    std::lock_guard batchesLock(batchesMutex_);
    const auto entry = batches_.find(std::this_thread::get_id());
    if (entry == batches_.end())
        return {};
    WriteBatch batch = entry->second;
    batches_.erase(entry);
    return batch;
}

void FpgaBus::ClearWriteQueue() { TakeBatch(); }

void FpgaBus::QueueWrite(uint16_t reg, uint16_t value)
{
    {
        std::lock_guard batchesLock(batchesMutex_);
        WriteBatch& batch = batches_[std::this_thread::get_id()];
        if (batch.count < batch.pairs.size()) {
            batch.pairs[batch.count++] = {reg, value};
            return;
        }
    }
    // The flush takes batchesMutex_ itself, so the lock above must be released first or the thread
    // would lock it twice. Afterwards the entry is gone and the pair starts a new batch.
    FlushWriteQueue();
    std::lock_guard batchesLock(batchesMutex_);
    WriteBatch& batch = batches_[std::this_thread::get_id()];
    batch.pairs[batch.count++] = {reg, value};
}

int FpgaBus::FlushWriteQueue()
{
    const WriteBatch batch = TakeBatch();
    if (batch.count == 0)
        return 0;
    // One hold of the bus mutex covers the whole batch, so writes from other threads cannot land
    // between its pairs.
    std::lock_guard busLock(busMutex_);
    SendRunLocked(std::span(batch.pairs).first(batch.count));
    return 0;
}

// Keeps one entry per register, so a value that changes quickly is sent once with its last value.
// A repeated register keeps its place in the queue and is accepted even when the queue is full; a
// new one is then refused with -1.
int FpgaBus::QueueCoalesced(uint16_t reg, uint16_t value)
{
    std::lock_guard busLock(busMutex_);
    const auto queued = std::span(coalesce_).first(coalesceCount_);
    const auto same = std::find_if(queued.begin(), queued.end(), [reg](const RegisterPair& pair) { return pair.reg == reg; });
    if (same != queued.end()) {
        same->value = value;
        coalesceStamp_ = clock_.NowMs();
        return static_cast<int>(same - queued.begin());
    }
    if (coalesceCount_ == coalesce_.size())
        return -1;
    coalesce_[coalesceCount_++] = {reg, value};
    coalesceStamp_ = clock_.NowMs();
    return static_cast<int>(coalesceCount_);
}

// Meant to be called repeatedly: it sends nothing and returns -1 until kCoalesceSettleMs have
// passed since the last queued change. Each new change restarts that wait.
int FpgaBus::FlushCoalesced()
{
    std::lock_guard busLock(busMutex_);
    if (coalesceCount_ == 0 || clock_.NowMs() - coalesceStamp_ < kCoalesceSettleMs)
        return -1;
    SendRunLocked(std::span(coalesce_).first(coalesceCount_));
    coalesceCount_ = 0;
    return 0;
}

int FpgaBus::ReadLocalBusLocked(uint32_t address, uint8_t* destination, size_t count)
{
    if (!localBusReady_)
        return 0;
    const LbusRequest request{kLbusOperationRead, 4, address, static_cast<uint32_t>(count), destination};
    SemLockGuard lock(lock_);
    return port_->ReadLocalBus(request);
}

int FpgaBus::BulkRead(uint32_t address, std::span<uint8_t> destination)
{
    std::lock_guard busLock(busMutex_);
    return ReadLocalBusLocked(address, destination.data(), destination.size());
}

int FpgaBus::ReadSampleFifo(std::span<uint8_t> destination) { return BulkRead(kLbusSampleFifo, destination); }

// Starts a local-bus read and then copies the data from the mapped window, if there is one.
// Without a window the destination keeps what the read itself put there. The bus mutex is held
// through the copy, so another read cannot replace the window's contents in between.
int FpgaBus::ReadThroughWindow(uint32_t address, std::span<uint8_t> destination, size_t windowOffset)
{
    std::lock_guard busLock(busMutex_);
    const std::span<uint8_t> window = localBusReady_ ? port_->Window() : std::span<uint8_t>();
    // Checked before the read, because the copy below would otherwise run past the end of the
    // window.
    if (!window.empty() && destination.size() > window.size()) {
        std::fprintf(stderr, "FpgaBus: a read of %zu bytes does not fit the %zu-byte window\n", destination.size(),
                     window.size());
        return -1;
    }
    const int result = ReadLocalBusLocked(address, destination.data(), destination.size());
    if (result > 0 && !window.empty() && destination.size() >= windowOffset) {
        // The offset shortens the copy: for 1000 bytes and offset 2, window bytes 2..999 land at
        // 0..997 and the last two bytes are not overwritten.
        const size_t count = destination.size() - windowOffset;
        std::memcpy(destination.data(), window.data() + windowOffset, count);
    }
    return result;
}

int FpgaBus::ReadChannelBlock(int channel, std::span<uint8_t> destination, bool skip2)
{
    // Any channel number other than 1 selects the first channel's block.
    return ReadThroughWindow(channel == 1 ? kLbusCh2Block : kLbusCh1Block, destination,
                             skip2 ? kChannelBlockSkip : 0);
}

int FpgaBus::ReadFrame(std::span<uint8_t, kDisplayFrameBytes> destination)
{
    return BulkRead(kLbusFrameMemory, destination);
}

int FpgaBus::ReadWindow(std::span<uint8_t> destination, uint32_t address)
{
    if (destination.empty())
        return -1;
    return ReadThroughWindow(address, destination, 0);
}

int FpgaBus::ReadFrame2(std::span<uint8_t, kDisplayFrameBytes> destination)
{
    return BulkRead(kLbusSecondFrame, destination);
}

int FpgaBus::DumpFrame(std::span<uint8_t, kDisplayFrameBytes> destination)
{
    WriteReg(fpga_reg::kFrameDump, 1);
    // The result is kept so that both registers are cleared even after a failed read. Each call
    // locks the bus separately.
    const int result = ReadThroughWindow(kLbusFrameMemory, destination, 0);
    WriteReg(fpga_reg::kHold, 0);
    WriteReg(fpga_reg::kFrameDump, 0);
    return result;
}

void FpgaBus::WriteBusRequest(int which)
{
    std::lock_guard busLock(busMutex_);
    if (!localBusReady_)
        return;
    const LbusRequest request{kLbusOperationWrite, 4, which == 1 ? kLbusWriteRequest1 : kLbusWriteRequestOther, 1,
                              nullptr};
    SemLockGuard lock(lock_);
    port_->WriteLocalBus(request);
}

// Takes the restart bit through 0, 1 and 0 so that it gives a full pulse whatever its state was,
// and clears hold and the read latch on the way.
void FpgaBus::ResetAcquire()
{
    WriteReg(fpga_reg::kRestart, 0);
    WriteReg(fpga_reg::kRestart, 1);
    WriteReg(fpga_reg::kHold, 0);
    WriteReg(fpga_reg::kRestart, 0);
    WriteReg(fpga_reg::kReadLatch, 0);
    acquiring_ = false;
}

void FpgaBus::StartAcquire()
{
    WriteReg(fpga_reg::kRestart, 1);
    WriteReg(fpga_reg::kHold, 1);
    acquiring_ = true;
}

void FpgaBus::StopAcquire()
{
    WriteReg(fpga_reg::kRestart, 0);
    WriteReg(fpga_reg::kHold, 0);
    acquiring_ = false;
}

void FpgaBus::SetRunBit() { WriteReg(fpga_reg::kHold, 1); }

void FpgaBus::ClearRunBit() { WriteReg(fpga_reg::kHold, 0); }

// Low then high gives a rising edge from either starting level and leaves the output high.
void FpgaBus::PulseAuxOutput()
{
    WriteReg(fpga_reg::kAuxOut, 0);
    WriteReg(fpga_reg::kAuxOut, 1);
}

void FpgaBus::PulseCounterStrobe()
{
    WriteReg(fpga_reg::kFieldStrobe, 3);
    WriteReg(fpga_reg::kFieldStrobe, 0);
    WriteReg(fpga_reg::kFieldStrobe, 3);
}

// The word is returned as signed 16 bits, so callers should mask the fields they need. A word of
// 0xFFFF looks the same as a failed read.
int FpgaBus::ReadRunStatus()
{
    const int value = ReadReg(fpga_reg::kRunStatus);
    return value < 0 ? -1 : static_cast<int16_t>(value);
}

// The first try comes without a wait, so a ready FPGA costs no delay. A failed read counts as not
// ready and is tried again; -1 means the tries ran out.
int FpgaBus::WaitStateReady()
{
    for (int attempt = 0; attempt < kStateReadyTries; ++attempt) {
        if (attempt > 0)
            clock_.SleepFor(kStateReadyPollMs);
        const int value = ReadReg(fpga_reg::kSystemState);
        if (value >= 0 && StateNibble(value) == fpga_reg::kStateReady)
            return 0;
    }
    return -1;
}

// The state is the nibble in bits 8..11. A failed read answers 0, so a dead bus is never taken for
// idle.
int FpgaBus::IsStateIdle()
{
    const int value = ReadReg(fpga_reg::kSystemState);
    if (value < 0)
        return 0;
    const int state = StateNibble(value);
    return state == fpga_reg::kStateReady || state == fpga_reg::kStateIdle ? 1 : 0;
}

int FpgaBus::ReadBoardId()
{
    const std::optional<uint32_t> data = port_ ? port_->ReadGpioData() : std::nullopt;
    if (!data)
        return -1;
    // Data of 0x50000 gives board 5. Before Open, or without GPIO data, the answer is -1.
    return static_cast<int>((*data >> kBoardIdShift) & kBoardIdMask);
}

void FpgaBus::BeeperOn() { RunCommand(kBeeperOn); }

void FpgaBus::BeeperOff() { RunCommand(kBeeperOff); }

// Blocks the calling thread for the length of the tone, but holds no bus lock while it does.
void FpgaBus::Beep()
{
    BeeperOn();
    clock_.SleepFor(kBeepMs);
    BeeperOff();
}

void FpgaBus::StampTime() { auxStamp_ = clock_.NowMs(); }
