/*
 * Stands in for the FPGA by answering SPI, local-bus and GPIO calls from memory. An SPI write is
 * logged, stored and shown to the decoders; a status read asks the decoders for a value and then
 * lets the active faults alter it. Local-bus requests are checked against tables, and accepted
 * reads deliver zeros. SPI and local bus work only once opened, and opening fails while the
 * matching fault is set. mutex_ guards the shared state, and the methods whose names end in Locked
 * expect it to be held.
 */
#include "platform/sim/virtual_fpga.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sim/fpga_core_decoders.h"

namespace {

constexpr uint16_t kRegStatus = 0x300;
constexpr uint16_t kRegEchoBack = 0x30C;
constexpr uint16_t kRegSysState = 0x334;

constexpr uint16_t kPllLocked = 1u << 2;
constexpr uint16_t kDdrReady = 1u << 3;
// A mask over bits 8 to 11; the busy value below is what a fault puts into them.
constexpr uint16_t kStateNibble = 0x0F00;
constexpr uint16_t kStateBusy = 0x0100;
constexpr uint16_t kSelfResetState = 0x0101;

// How a fault changes one status register as the program reads it.
struct FaultEffect {
    FpgaFault fault;
    uint16_t reg;
    uint16_t (*apply)(uint16_t value);
};

// Applied in this order by ReadRegisterLocked. Two rows share kRegSysState: with both faults set
// SelfReset wins, as it comes later and ignores its input. The others alter only their own bits:
// EchoMismatch turns 0x1234 into 0x12CB, and StateNeverReady turns 0x0A34 into 0x0134.
constexpr FaultEffect kFaultEffects[] = {
    {FpgaFault::PllUnlocked, kRegStatus, [](uint16_t value) -> uint16_t { return value & ~kPllLocked; }},
    {FpgaFault::DdrNotReady, kRegStatus, [](uint16_t value) -> uint16_t { return value & ~kDdrReady; }},
    {FpgaFault::EchoMismatch, kRegEchoBack, [](uint16_t value) -> uint16_t { return value ^ 0x00FF; }},
    {FpgaFault::StateNeverReady, kRegSysState,
     [](uint16_t value) -> uint16_t { return (value & ~kStateNibble) | kStateBusy; }},
    {FpgaFault::SelfReset, kRegSysState, [](uint16_t) -> uint16_t { return kSelfResetState; }},
};

// What the local bus can read, and how many bytes each source holds. The two frame areas
// hold one display raster; the FIFO and channel blocks come through the window.
struct LbusSource {
    uint32_t address;
    uint32_t bytes;
};

constexpr uint32_t kRasterBytes = 140000;
// A read must name one of these addresses exactly; 65, for example, is no source.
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

// Returns a pointer into the static table, or null for an address that is not listed.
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
    // Tested here because ReadLocalBus fills the destination straight after the check.
    if (request.destination == nullptr)
        return "no destination";
    // A shorter read is fine, and so is a count of 0; the limit belongs to the address, so 140000
    // bytes pass at 0 and 2048.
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

// Returns -1 so that callers can pass it straight on. errno is set after the message because
// fprintf may change it.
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

// Only the low three bits of the board id count, so 9 becomes 1.
VirtualFpga::VirtualFpga(Clock& clock, std::filesystem::path writeLogFile, FpgaFaultSet faults, int boardId)
    : clock_(clock),
      writeLogFile_(std::move(writeLogFile)),
      boardId_(boardId & kBoardIdMask),
      window_(kLocalBusWindowBytes),
      faults_(faults)
{
    // Reserved in full, so logging a write never has to grow the vector.
    writes_.reserve(kFpgaWriteLogCapacity);
    AddDecoder(std::make_unique<FpgaHealthDecoder>());
    auto acquisitionControl = std::make_unique<AcquisitionControlDecoder>();
    // The plain pointer is taken before ownership moves into decoders_. It stays valid because the
    // decoder itself does not move and is not removed from the list.
    acquisitionControl_ = acquisitionControl.get();
    AddDecoder(std::move(acquisitionControl));
}

VirtualFpga::~VirtualFpga() = default;

// Order matters: ReadRegisterLocked takes the first decoder that answers, so the two added by the
// constructor come before later ones.
void VirtualFpga::AddDecoder(std::unique_ptr<FpgaDecoder> decoder)
{
    std::lock_guard lock(mutex_);
    decoders_.push_back(std::move(decoder));
}

bool VirtualFpga::OpenSpi(std::string_view)
{
    std::lock_guard lock(mutex_);
    // The fault is looked at only while opening; setting SpiMissing later does not close an open
    // SPI.
    spiOpen_ = !HasFault(faults_, FpgaFault::SpiMissing);
    return spiOpen_;
}

int VirtualFpga::WriteSpi(std::span<const uint8_t, kFpgaFrameBytes> frame)
{
    std::lock_guard lock(mutex_);
    if (!spiOpen_) {
        errno = EBADF;
        return -1;
    }
    // Register and value both come low byte first: 10 00 34 12 writes 0x1234 to register 0x0010.
    const uint16_t reg = static_cast<uint16_t>(frame[0] | frame[1] << 8);
    const uint16_t value = static_cast<uint16_t>(frame[2] | frame[3] << 8);
    // Logged before the range check, so writes to the status range appear in the log although they
    // are not stored.
    LogWriteLocked(reg, value);
    if (reg < kFpgaStatusBase)
        StoreWriteLocked(reg, value);
    return static_cast<int>(frame.size());
}

bool VirtualFpga::TransferSpi(std::span<const uint8_t, kFpgaFrameBytes> sent, std::span<uint8_t, kFpgaFrameBytes> received)
{
    std::lock_guard lock(mutex_);
    if (!spiOpen_)
        return false;
    // The request carries the register low byte first, but the answer comes high byte first: 34 03
    // asks for 0x0334, and a value of 0x0101 or 0x0A34 returns as 01 01 or 0A 34 in the last two
    // bytes.
    const uint16_t value = ReadRegisterLocked(static_cast<uint16_t>(sent[0] | sent[1] << 8));
    received[0] = 0;
    received[1] = 0;
    received[2] = static_cast<uint8_t>(value >> 8);
    received[3] = static_cast<uint8_t>(value & 0xFF);
    return true;
}

// The caller holds mutex_ and has checked that reg lies below kFpgaStatusBase.
void VirtualFpga::StoreWriteLocked(uint16_t reg, uint16_t value)
{
    // Kept because the decoders run after the store: they find the new value in registers_ and
    // need the old one to see what changed.
    const uint16_t previous = registers_[reg];
    registers_[reg] = value;
    for (const auto& decoder : decoders_)
        decoder->OnWrite(registers_, reg, previous);
}

void VirtualFpga::LogWriteLocked(uint16_t reg, uint16_t value)
{
    const FpgaWrite write{clock_.NowMs(), reg, value};
    if (writes_.size() < kFpgaWriteLogCapacity)
        writes_.push_back(write);
    else
        writes_[nextWrite_] = write;
    // Advances while the log fills as well, so it is back at 0 when the log is full and then marks
    // the oldest entry, the next to be overwritten.
    nextWrite_ = (nextWrite_ + 1) % kFpgaWriteLogCapacity;

    if (!fileLog_.IsOpen())
        return;
    char line[64];
    // The longest possible line is well below 64 bytes, so length is what was really stored and
    // can be compared with the result of write.
    const int length = std::snprintf(line, sizeof(line), "%lld\t%u\t0x%04X\n", static_cast<long long>(write.ms),
                                     static_cast<unsigned>(reg), static_cast<unsigned>(value));
    // One append per line, so a reader never sees half of one.
    if (::write(fileLog_.Get(), line, static_cast<size_t>(length)) != length)
        std::fprintf(stderr, "virtual FPGA: cannot append to %s: %s\n", writeLogFile_.c_str(), std::strerror(errno));
}

uint16_t VirtualFpga::ReadRegisterLocked(uint16_t reg)
{
    // Written registers cannot be read back this way; they give 0. An unconfigured FPGA gives 0
    // for every register, and no other fault is applied to that.
    if (reg < kFpgaStatusBase || HasFault(faults_, FpgaFault::NotConfigured))
        return 0;
    uint16_t value = 0;
    // A status register that no decoder knows stays 0, but faults may still change it.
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
    // Decided anew at each open: opening again while the fault is set closes the bus for all later
    // calls.
    localBusOpen_ = !HasFault(faults_, FpgaFault::LocalbusMissing);
    return localBusOpen_;
}

int VirtualFpga::ReadLocalBus(const LbusRequest& request)
{
    std::lock_guard lock(mutex_);
    if (!localBusOpen_) {
        errno = EBADF;
        return -1;
    }
    // Everything about the request is checked before the destination is touched, so a refused read
    // leaves it unchanged.
    if (const std::string reason = CheckRead(request); !reason.empty())
        return Refuse("read", reason);
    std::memset(request.destination, 0, request.count);
    return static_cast<int>(request.count);
}

int VirtualFpga::WriteLocalBus(const LbusRequest& request)
{
    std::lock_guard lock(mutex_);
    if (!localBusOpen_) {
        errno = EBADF;
        return -1;
    }
    if (const std::string reason = CheckWrite(request); !reason.empty())
        return Refuse("write", reason);
    // The word is accepted and acknowledged but stored nowhere.
    return static_cast<int>(request.count);
}

std::span<uint8_t> VirtualFpga::Window()
{
    std::lock_guard lock(mutex_);
    // Empty until the bus is open. The lock covers only this check; the caller uses the returned
    // memory without it, and the span is valid as long as this object lives.
    return localBusOpen_ ? std::span<uint8_t>(window_) : std::span<uint8_t>();
}

bool VirtualFpga::SetFrameCompleteHandler(FrameCompleteHandler handler)
{
    std::lock_guard lock(mutex_);
    // The bus has to be open first; a handler set earlier stays in place if this call fails.
    if (!localBusOpen_)
        return false;
    frameComplete_.store(handler);
    return true;
}

void VirtualFpga::RaiseFrameComplete()
{
    // Called without mutex_, so the handler may call back into methods that take it. Without a
    // handler nothing happens.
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
    // The id sits in bits 16 to 18: board 5 reads as 0x50000. Before MapGpio there is no value at
    // all.
    return static_cast<uint32_t>(boardId_) << kBoardIdShift;
}

// Gives the value an SPI read would, faults included, but does not need the SPI to be open.
uint16_t VirtualFpga::ReadRegister(uint16_t reg)
{
    std::lock_guard lock(mutex_);
    return ReadRegisterLocked(reg);
}

void VirtualFpga::SetFault(FpgaFault fault)
{
    std::lock_guard lock(mutex_);
    AddFault(faults_, fault);
}

void VirtualFpga::ClearFaults()
{
    std::lock_guard lock(mutex_);
    // Takes effect on the next register read; an SPI or local bus that failed to open still has to
    // be opened again.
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
    // Switching on twice keeps the open file.
    if (fileLog_.IsOpen())
        return true;
    // Appends, so lines from an earlier run or an earlier switch-on are kept.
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
    // Once full, the oldest entry is at nextWrite_, so that part goes first and the wrapped part
    // after it. With room for 4, six writes a to f leave e f c d with nextWrite_ at 2, and the
    // result is c d e f.
    std::vector<FpgaWrite> ordered(writes_.begin() + static_cast<std::ptrdiff_t>(nextWrite_), writes_.end());
    ordered.insert(ordered.end(), writes_.begin(), writes_.begin() + static_cast<std::ptrdiff_t>(nextWrite_));
    return ordered;
}

AcquisitionControlState VirtualFpga::AcquisitionControl() const
{
    std::lock_guard lock(mutex_);
    // Asks the constructor's own decoder under the lock, since SPI writes update the decoders
    // under it too.
    return acquisitionControl_->State();
}

std::vector<std::string> VirtualFpga::StateLines() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> lines = {
        "board_id " + std::to_string(boardId_),
        "faults " + FaultList(faults_),
        "spi_open " + std::to_string(spiOpen_),
        "localbus_open " + std::to_string(localBusOpen_),
        "log_writes " + std::to_string(fileLog_.IsOpen()),
    };
    // Each decoder adds its own lines, in the order the decoders were added.
    for (const auto& decoder : decoders_)
        decoder->AppendState(registers_, lines);
    return lines;
}
