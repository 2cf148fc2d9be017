/*
 * Simulates the FPGA as the program meets it over SPI, the local bus and GPIO. A register access
 * locks mutex_, advances the decoders to the current clock time, and then stores the write or asks
 * the decoders for a status value, which active faults may alter. Frames completed on the way are
 * counted under the lock and announced after it is released, by the notifier thread or by a step
 * of a manual clock. Methods ending in Locked expect mutex_ to be held already.
 */
#include "platform/sim/fpga/virtual_fpga.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_core_decoders.h"

namespace {

constexpr uint16_t kStateNibble = 0x0F00;
constexpr uint16_t kStateBusy = 0x0100;
constexpr uint16_t kDeepEndCode = 0xFFFF;
// A deep stream that never ends keeps offering a full portion.
constexpr uint16_t kEndlessPortion = 0x2000;
constexpr uint16_t kRollFloodPoints = 32000;

// How a fault changes one status register as the program reads it.
struct FaultEffect {
    FpgaFault fault;
    uint16_t reg;
    uint16_t (*apply)(uint16_t value);
};

// The rows are applied from top to bottom and each gets the previous one's result, so their order
// matters when several faults hit one register. StateNeverReady turns 0x0234 into 0x0134, a later
// SelfReset replaces the whole value, and NoFrames then rewrites the state nibble again. NoFrames
// needs two rows because it changes two registers.
constexpr FaultEffect kFaultEffects[] = {
    {FpgaFault::PllUnlocked, fpga_reg::kStatus, [](uint16_t value) -> uint16_t { return value & ~fpga_reg::kStatusPllLocked; }},
    {FpgaFault::DdrNotReady, fpga_reg::kStatus, [](uint16_t value) -> uint16_t { return value & ~fpga_reg::kStatusDdrReady; }},
    {FpgaFault::EchoMismatch, fpga_reg::kEchoBack, [](uint16_t value) -> uint16_t { return value ^ 0x00FF; }},
    {FpgaFault::StateNeverReady, fpga_reg::kSystemState,
     [](uint16_t value) -> uint16_t { return (value & ~kStateNibble) | kStateBusy; }},
    {FpgaFault::SelfReset, fpga_reg::kSystemState, [](uint16_t) -> uint16_t { return fpga_reg::kSelfResetState; }},
    {FpgaFault::FifoStall, fpga_reg::kFifoReady, [](uint16_t) -> uint16_t { return 0; }},
    {FpgaFault::NoFrames, fpga_reg::kFrameDone, [](uint16_t) -> uint16_t { return 0; }},
    {FpgaFault::NoFrames, fpga_reg::kSystemState,
     [](uint16_t value) -> uint16_t { return (value & ~kStateNibble) | kStateBusy; }},
    {FpgaFault::DeepEndless, fpga_reg::kFifoCount,
     [](uint16_t value) -> uint16_t { return value == kDeepEndCode ? kEndlessPortion : value; }},
    {FpgaFault::RollFlood, fpga_reg::kRollPoints, [](uint16_t) -> uint16_t { return kRollFloodPoints; }},
};

// What the local bus can read, and how many bytes each source holds. The two frame areas
// hold one display raster; the FIFO and channel blocks come through the window.
struct LbusSource {
    uint32_t address;
    uint32_t bytes;
};

constexpr uint32_t kRasterBytes = 140000;
constexpr LbusSource kLbusSources[] = {
    {0, kRasterBytes},
    {64, kLocalBusWindowBytes},
    {128, kLocalBusWindowBytes},
    {192, kLocalBusWindowBytes},
    {256, kLocalBusWindowBytes},
    {320, kLocalBusWindowBytes},
    {2048, kRasterBytes},
};

constexpr uint32_t kLbusWriteAddresses[] = {1008, 1023};

constexpr int kBoardIdShift = 16;
constexpr int kBoardIdMask = 0x7;

constexpr int64_t kNsPerMs = 1'000'000;

// Matches exact addresses only, so an address inside a block is unknown. The result points into
// the static table, and null means no such source.
const LbusSource* FindSource(uint32_t address)
{
    for (const LbusSource& source : kLbusSources)
        if (source.address == address)
            return &source;
    return nullptr;
}

// Empty when the request is sound, else why the driver refuses it.
std::string CheckRead(const LbusRequest& request)
{
    if (request.operation != kLbusOperationRead)
        return "operation " + std::to_string(request.operation) + " is not a read";
    const LbusSource* source = FindSource(request.address);
    if (source == nullptr)
        return "address " + std::to_string(request.address) + " is not a source";
    if (request.destination == nullptr)
        return "no destination";
    // Shorter reads are allowed and only an excess is refused: at address 0, 140000 bytes pass and
    // 140001 do not.
    if (request.count > source->bytes)
        return "count " + std::to_string(request.count) + " exceeds the " + std::to_string(source->bytes) +
               " bytes at address " + std::to_string(request.address);
    return {};
}

std::string CheckWrite(const LbusRequest& request)
{
    if (request.operation != kLbusOperationWrite)
        return "operation " + std::to_string(request.operation) + " is not a write";
    if (std::find(std::begin(kLbusWriteAddresses), std::end(kLbusWriteAddresses), request.address) ==
        std::end(kLbusWriteAddresses))
        return "address " + std::to_string(request.address) + " takes no write";
    if (request.count != 1)
        return "count " + std::to_string(request.count) + " is not one word";
    return {};
}

// Sets errno after printing, because the print itself may change it. The −1 lets a caller return
// the refusal directly.
int Refuse(const char* kind, const std::string& reason)
{
    std::fprintf(stderr, "virtual FPGA: local-bus %s refused: %s\n", kind, reason.c_str());
    errno = EINVAL;
    return -1;
}

std::string FaultList(const FpgaFaultSet& faults)
{
    std::string list;
    for (const std::string& name : FpgaFaultNameList(faults))
        list += (list.empty() ? "" : ",") + name;
    return list.empty() ? "none" : list;
}

}  // namespace

// A manual clock keeps its observers for good; the link goes quiet when we go.
struct VirtualFpga::ClockLink {
    std::mutex mutex;  // guards fpga, and holds our destructor off while an observer runs
    // Null once the FPGA is being destroyed. Read and written only with the mutex above held.
    VirtualFpga* fpga;
};

VirtualFpga::VirtualFpga(Clock& clock, std::filesystem::path writeLogFile, FpgaFaultSet faults, int boardId,
                         SimFpgaVersion version)
    : clock_(clock),
      manualClock_(dynamic_cast<ManualClock*>(&clock) != nullptr),
      writeLogFile_(std::move(writeLogFile)),
      boardId_(boardId & kBoardIdMask),
      window_(kLocalBusWindowBytes),
      faults_(faults)
{
    // Reserving the full capacity up front keeps logging from reallocating while mutex_ is held.
    writes_.reserve(kFpgaWriteLogCapacity);
    AddDecoder(std::make_unique<FpgaHealthDecoder>(version));
    auto acquisitionControl = std::make_unique<AcquisitionControlDecoder>();
    // Keeps a plain pointer for AcquisitionControl before ownership moves into decoders_. It stays
    // valid because decoders are only ever added.
    acquisitionControl_ = acquisitionControl.get();
    AddDecoder(std::move(acquisitionControl));
    if (auto* manual = dynamic_cast<ManualClock*>(&clock)) {
        clockLink_ = std::make_shared<ClockLink>();
        clockLink_->fpga = this;
        // The observer holds its own share of the link, not of the FPGA, so a clock that outlives
        // this object still has a valid mutex to lock and finds a null pointer behind it.
        manual->AddObserver([link = clockLink_](int64_t) {
            std::lock_guard lock(link->mutex);
            if (link->fpga)
                link->fpga->OnClockStep();
        });
    }
    // Started at the end, since the loop uses the decoders and the clock at once.
    notifier_ = std::thread(&VirtualFpga::NotifierLoop, this);
    // Linux limits a thread name to 15 characters; a longer one is rejected, not cut.
    pthread_setname_np(notifier_.native_handle(), "vfpga-notify");
}

VirtualFpga::~VirtualFpga()
{
    // Cuts the clock link first. Taking its mutex waits for a running observer to finish, and
    // later clock steps then see null and do nothing.
    if (clockLink_) {
        std::lock_guard lock(clockLink_->mutex);
        clockLink_->fpga = nullptr;
    }
    {
        // Set under the mutex that the notifier waits with, so the change cannot slip in between
        // its check and its sleep and leave join hanging.
        std::lock_guard lock(notifierMutex_);
        stop_ = true;
    }
    notifierWake_.notify_one();
    notifier_.join();
}

// Decoders are appended, and a status read takes the first answer, so for a register that two of
// them serve, the one added earlier wins.
void VirtualFpga::AddDecoder(std::unique_ptr<FpgaDecoder> decoder)
{
    std::lock_guard lock(mutex_);
    // A part that lives in time comes up now.
    decoder->Advance(registers_, clock_.NowMs() * kNsPerMs);
    decoders_.push_back(std::move(decoder));
}

// AddDecoder locks mutex_ itself, so it has to run before the lock is taken here. The list owns
// the engine and acquisition_ only points to it. Until that pointer is set, the engine already
// receives writes as a decoder, but its completed frames are not collected.
void VirtualFpga::AttachAcquisition(std::unique_ptr<FpgaAcquisition> acquisition)
{
    FpgaAcquisition* engine = acquisition.get();
    AddDecoder(std::move(acquisition));
    std::lock_guard lock(mutex_);
    acquisition_ = engine;
}

// Brings every decoder up to the present and returns how many frames completed. The clock counts
// milliseconds, so 5 ms becomes 5,000,000 ns. Each caller passes the count on to AfterAccess or
// RaiseNotices, and one that dropped it would leave the program without those notices.
uint32_t VirtualFpga::AdvanceLocked()
{
    const int64_t nowNs = clock_.NowMs() * kNsPerMs;
    for (const auto& decoder : decoders_)
        decoder->Advance(registers_, nowNs);
    return acquisition_ ? acquisition_->TakeCompletedFrames() : 0;
}

bool VirtualFpga::DeadlineMovedLocked()
{
    // A manual clock's observer sees every step of time; only the real clock needs waking for.
    if (manualClock_ || acquisition_ == nullptr)
        return false;
    const std::optional<int64_t> next = acquisition_->NextCompletionNs(registers_);
    // Only an earlier deadline needs a wake-up. If the notifier sleeps until 20 ms, a new
    // completion at 12 ms must wake it, while one at 30 ms can wait, because the thread works out
    // its deadline afresh when it wakes. With no recorded deadline, any completion counts.
    return next && (!notifierDeadlineNs_ || *next < *notifierDeadlineNs_);
}

// Runs after mutex_ is released and leaves the handler calls to the notifier thread, so the
// program's handler does not run inside its own register access. The count is added before the
// wake flag is set, so that the woken thread finds it.
void VirtualFpga::AfterAccess(uint32_t completed, bool deadlineMoved)
{
    if (completed == 0 && !deadlineMoved)
        return;
    pendingNotices_ += completed;
    {
        std::lock_guard lock(notifierMutex_);
        wake_ = true;
    }
    notifierWake_.notify_one();
}

// Call without mutex_ held: a handler that reads a register would otherwise block on it. The
// handler is loaded once, so one batch goes to a single handler, and with none set the notices are
// dropped.
void VirtualFpga::RaiseNotices(uint32_t count)
{
    const FrameCompleteHandler handler = frameComplete_.load();
    for (uint32_t notice = 0; handler != nullptr && notice < count; ++notice)
        handler();
}

void VirtualFpga::OnClockStep()
{
    uint32_t completed = 0;
    {
        std::lock_guard lock(mutex_);
        completed = AdvanceLocked();
    }
    // The exchange claims the waiting notices and zeroes the count in one step, so the notifier
    // thread cannot raise the same ones again.
    RaiseNotices(completed + pendingNotices_.exchange(0));
}

// Each round advances the simulation, raises the notices due, and sleeps until the next completion
// or a wake-up. With a manual clock it leaves time alone and only delivers notices that accesses
// have queued.
void VirtualFpga::NotifierLoop()
{
    for (;;) {
        uint32_t completed = 0;
        std::optional<int64_t> nextNs;
        if (!manualClock_) {
            std::lock_guard lock(mutex_);
            completed = AdvanceLocked();
            nextNs = acquisition_ ? acquisition_->NextCompletionNs(registers_) : std::nullopt;
            // Recorded under mutex_ so that DeadlineMovedLocked can compare a new completion with
            // what this thread is about to sleep for.
            notifierDeadlineNs_ = nextNs;
        }
        RaiseNotices(completed + pendingNotices_.exchange(0));

        std::unique_lock lock(notifierMutex_);
        // Tested before sleeping as well as after, so a wake flag set since the deadline was
        // computed ends the wait at once.
        const auto woken = [this] { return stop_ || wake_; };
        if (nextNs) {
            // Rounds up because the clock shows whole milliseconds: a frame due at 12,300,000 ns
            // is first seen as done at 13 ms. With the clock at 10 the wait is 3 ms. The minimum
            // of 1 ms keeps an overdue deadline from turning the loop into a busy spin.
            const auto dueMs = static_cast<int64_t>(std::ceil(static_cast<double>(*nextNs) / kNsPerMs));
            const int64_t waitMs = std::max<int64_t>(1, dueMs - clock_.NowMs());
            notifierWake_.wait_for(lock, std::chrono::milliseconds(waitMs), woken);
        } else {
            notifierWake_.wait(lock, woken);
        }
        if (stop_)
            return;
        // Cleared while the lock is still held and before the next round recomputes the deadline,
        // so a flag set from here on brings another round.
        wake_ = false;
    }
}

// The fault is looked at only on opening. Setting SpiMissing later does not close a port that is
// already open.
bool VirtualFpga::OpenSpi(std::string_view)
{
    std::lock_guard lock(mutex_);
    spiOpen_ = !HasFault(faults_, FpgaFault::SpiMissing);
    return spiOpen_;
}

int VirtualFpga::WriteSpi(std::span<const uint8_t, kFpgaFrameBytes> frame)
{
    uint32_t completed = 0;
    bool deadlineMoved = false;
    {
        std::lock_guard lock(mutex_);
        if (!spiOpen_) {
            errno = EBADF;
            return -1;
        }
        // Time is advanced before the write, so whatever happened up to now is worked out with the
        // old register values.
        completed = AdvanceLocked();
        // Register and value both arrive low byte first: the bytes 30 00 01 00, in hex, write 1 to
        // register 48.
        WriteLocked(static_cast<uint16_t>(frame[0] | frame[1] << 8), static_cast<uint16_t>(frame[2] | frame[3] << 8));
        deadlineMoved = DeadlineMovedLocked();
    }
    AfterAccess(completed, deadlineMoved);
    return static_cast<int>(frame.size());
}

// Takes the same path as WriteSpi, log and decoders included, but works without the SPI port being
// open.
void VirtualFpga::WriteRegister(uint16_t reg, uint16_t value)
{
    uint32_t completed = 0;
    bool deadlineMoved = false;
    {
        std::lock_guard lock(mutex_);
        completed = AdvanceLocked();
        WriteLocked(reg, value);
        deadlineMoved = DeadlineMovedLocked();
    }
    AfterAccess(completed, deadlineMoved);
}

// Only the first two sent bytes matter; they name the register, low byte first. The reply carries
// the value high byte first in its last two bytes, so 0x1234 comes back as 00 00 12 34. On a
// closed port the received buffer is left untouched.
bool VirtualFpga::TransferSpi(std::span<const uint8_t, kFpgaFrameBytes> sent, std::span<uint8_t, kFpgaFrameBytes> received)
{
    uint32_t completed = 0;
    bool deadlineMoved = false;
    uint16_t value = 0;
    {
        std::lock_guard lock(mutex_);
        if (!spiOpen_)
            return false;
        completed = AdvanceLocked();
        value = ReadRegisterLocked(static_cast<uint16_t>(sent[0] | sent[1] << 8));
        deadlineMoved = DeadlineMovedLocked();
    }
    AfterAccess(completed, deadlineMoved);
    received[0] = 0;
    received[1] = 0;
    received[2] = static_cast<uint8_t>(value >> 8);
    received[3] = static_cast<uint8_t>(value & 0xFF);
    return true;
}

// Every write is logged, but one aimed at the status range is neither stored nor shown to the
// decoders.
void VirtualFpga::WriteLocked(uint16_t reg, uint16_t value)
{
    LogWriteLocked(reg, value);
    if (reg < kFpgaStatusBase)
        StoreWriteLocked(reg, value);
}

void VirtualFpga::StoreWriteLocked(uint16_t reg, uint16_t value)
{
    const uint16_t previous = registers_[reg];
    registers_[reg] = value;
    // Decoders are told after the store, so they find the new value in registers_ and get the old
    // one as an argument to detect changes.
    for (const auto& decoder : decoders_)
        decoder->OnWrite(registers_, reg, previous);
}

void VirtualFpga::LogWriteLocked(uint16_t reg, uint16_t value)
{
    const FpgaWrite write{clock_.NowMs(), reg, value};
    // The log grows to its capacity and then becomes a ring. nextWrite_ moves along while it fills
    // and wraps to 0 exactly when it is full, so from then on it marks the oldest entry, the next
    // to be overwritten.
    if (writes_.size() < kFpgaWriteLogCapacity)
        writes_.push_back(write);
    else
        writes_[nextWrite_] = write;
    nextWrite_ = (nextWrite_ + 1) % kFpgaWriteLogCapacity;

    if (!fileLog_.IsOpen())
        return;
    // The longest possible line is 34 characters, so 64 bytes cannot cut one short.
    char line[64];
    const int length = std::snprintf(line, sizeof(line), "%lld\t%u\t0x%04X\n", static_cast<long long>(write.ms),
                                     static_cast<unsigned>(reg), static_cast<unsigned>(value));
    // One append per line, so a reader never sees half of one.
    if (::write(fileLog_.Get(), line, static_cast<size_t>(length)) != length)
        std::fprintf(stderr, "virtual FPGA: cannot append to %s: %s\n", writeLogFile_.c_str(), std::strerror(errno));
}

// Registers below the status base read as 0 even after a write, and NotConfigured makes everything
// read 0 before other faults apply. Otherwise the first decoder with an answer supplies the value,
// 0 stands in when none has one, and the fault table is applied last so that it overrides the
// simulation.
uint16_t VirtualFpga::ReadRegisterLocked(uint16_t reg)
{
    if (reg < kFpgaStatusBase || HasFault(faults_, FpgaFault::NotConfigured))
        return 0;
    uint16_t value = 0;
    for (const auto& decoder : decoders_) {
        if (const std::optional<uint16_t> computed = decoder->ReadStatus(registers_, reg)) {
            value = *computed;
            break;
        }
    }
    for (const FaultEffect& effect : kFaultEffects)
        if (effect.reg == reg && HasFault(faults_, effect.fault))
            value = effect.apply(value);
    return value;
}

bool VirtualFpga::OpenLocalBus(std::string_view)
{
    std::lock_guard lock(mutex_);
    localBusOpen_ = !HasFault(faults_, FpgaFault::LocalbusMissing);
    return localBusOpen_;
}

int VirtualFpga::ReadLocalBus(const LbusRequest& request)
{
    uint32_t completed = 0;
    bool deadlineMoved = false;
    {
        std::lock_guard lock(mutex_);
        if (!localBusOpen_) {
            errno = EBADF;
            return -1;
        }
        // The request is checked before anything touches its destination, and a refused one does
        // not advance time.
        if (const std::string reason = CheckRead(request); !reason.empty())
            return Refuse("read", reason);
        completed = AdvanceLocked();
        const std::span<uint8_t> destination(request.destination, request.count);
        // The destination is filled completely either way: when there is no engine, or it does not
        // serve the address, the caller gets zeros and not stale memory.
        if (acquisition_ == nullptr || !acquisition_->ReadLocalBus(registers_, request.address, destination, window_))
            std::memset(request.destination, 0, request.count);
        deadlineMoved = DeadlineMovedLocked();
    }
    AfterAccess(completed, deadlineMoved);
    return static_cast<int>(request.count);
}

// An accepted word is not stored anywhere. The call checks the request, advances time and returns
// 1, the only count that CheckWrite lets through.
int VirtualFpga::WriteLocalBus(const LbusRequest& request)
{
    uint32_t completed = 0;
    {
        std::lock_guard lock(mutex_);
        if (!localBusOpen_) {
            errno = EBADF;
            return -1;
        }
        if (const std::string reason = CheckWrite(request); !reason.empty())
            return Refuse("write", reason);
        completed = AdvanceLocked();
    }
    AfterAccess(completed, false);
    return static_cast<int>(request.count);
}

// Empty until the local bus is open. The span refers to window_, which keeps its size from
// construction, and its holder reads it without mutex_.
std::span<uint8_t> VirtualFpga::Window()
{
    std::lock_guard lock(mutex_);
    return localBusOpen_ ? std::span<uint8_t>(window_) : std::span<uint8_t>();
}

bool VirtualFpga::SetFrameCompleteHandler(FrameCompleteHandler handler)
{
    std::lock_guard lock(mutex_);
    if (!localBusOpen_)
        return false;
    // Stored atomically because RaiseNotices loads it without mutex_. A null handler switches the
    // notices off.
    frameComplete_.store(handler);
    return true;
}

// Calls the handler at once on the calling thread, past the pending count and the notifier.
void VirtualFpga::RaiseFrameComplete()
{
    if (const FrameCompleteHandler handler = frameComplete_.load())
        handler();
}

GpioMapResult VirtualFpga::MapGpio()
{
    std::lock_guard lock(mutex_);
    gpioMapped_ = true;
    return GpioMapResult::Mapped;
}

std::optional<uint32_t> VirtualFpga::ReadGpioData()
{
    std::lock_guard lock(mutex_);
    if (!gpioMapped_)
        return std::nullopt;
    // The board id fills bits 16 to 18 and the other bits read 0, so id 5 gives 0x00050000.
    return static_cast<uint32_t>(boardId_) << kBoardIdShift;
}

uint16_t VirtualFpga::ReadRegister(uint16_t reg)
{
    uint32_t completed = 0;
    uint16_t value = 0;
    {
        std::lock_guard lock(mutex_);
        completed = AdvanceLocked();
        value = ReadRegisterLocked(reg);
    }
    AfterAccess(completed, false);
    return value;
}

// Does not advance time first, unlike MemoryFrameCsv, so the engine is asked in the state that the
// last access or clock step left it.
bool VirtualFpga::BusVcd(std::string& vcd, std::string& error)
{
    std::lock_guard lock(mutex_);
    if (acquisition_ == nullptr) {
        error = "no acquisition engine";
        return false;
    }
    return acquisition_->BusVcd(vcd, error);
}

bool VirtualFpga::MemoryFrameCsv(std::optional<int64_t> points, std::string& csv, std::string& error)
{
    uint32_t completed = 0;
    bool made = false;
    {
        std::lock_guard lock(mutex_);
        completed = AdvanceLocked();
        if (acquisition_ == nullptr)
            error = "no acquisition engine";
        else
            made = acquisition_->MemoryFrameCsv(points, csv, error);
    }
    // Reached even when no CSV was made, so that frames completed by the advance are still
    // announced.
    AfterAccess(completed, false);
    return made;
}

void VirtualFpga::SetFault(FpgaFault fault)
{
    std::lock_guard lock(mutex_);
    AddFault(faults_, fault);
}

// A bus whose opening was refused by a fault stays closed until it is opened again.
void VirtualFpga::ClearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.reset();
}

FpgaFaultSet VirtualFpga::Faults() const
{
    std::lock_guard lock(mutex_);
    return faults_;
}

bool VirtualFpga::SetFileLog(bool on, std::string& error)
{
    std::lock_guard lock(mutex_);
    if (!on) {
        fileLog_.Reset();
        return true;
    }
    if (fileLog_.IsOpen())
        return true;
    // Appending keeps the lines of earlier sessions. Turning on a log that is already on returns
    // above without reopening, and a failed open leaves the log off.
    fileLog_.Reset(::open(writeLogFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!fileLog_.IsOpen()) {
        error = "cannot open " + writeLogFile_.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool VirtualFpga::FileLogOn() const
{
    std::lock_guard lock(mutex_);
    return fileLog_.IsOpen();
}

std::vector<FpgaWrite> VirtualFpga::Writes() const
{
    std::lock_guard lock(mutex_);
    if (writes_.size() < kFpgaWriteLogCapacity)
        return writes_;
    // Once the ring is full, the oldest entry is at nextWrite_, so the two halves are joined in
    // that order. With a capacity of 4 and nextWrite_ at 1, the slots come out as 1, 2, 3, 0.
    std::vector<FpgaWrite> ordered(writes_.begin() + static_cast<std::ptrdiff_t>(nextWrite_), writes_.end());
    ordered.insert(ordered.end(), writes_.begin(), writes_.begin() + static_cast<std::ptrdiff_t>(nextWrite_));
    return ordered;
}

AcquisitionControlState VirtualFpga::AcquisitionControl() const
{
    std::lock_guard lock(mutex_);
    return acquisitionControl_->State();
}

// Advances first, so the lines describe the present and not the moment of the last access.
std::vector<std::string> VirtualFpga::StateLines()
{
    uint32_t completed = 0;
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        completed = AdvanceLocked();
        lines = StateLinesLocked();
    }
    AfterAccess(completed, false);
    return lines;
}

std::vector<std::string> VirtualFpga::StateLinesLocked() const
{
    std::vector<std::string> lines = {
        "board_id " + std::to_string(boardId_),
        "faults " + FaultList(faults_),
        "spi_open " + std::to_string(spiOpen_),
        "localbus_open " + std::to_string(localBusOpen_),
        "log_writes " + std::to_string(fileLog_.IsOpen()),
    };
    // Each decoder appends its own lines, in the order in which the decoders were added.
    for (const auto& decoder : decoders_)
        decoder->AppendState(registers_, lines);
    return lines;
}
