#pragma once
// The simulated board's FPGA: a register-level model behind the same port as the real SPI
// and local-bus drivers. It sees only frames and bus requests, never the program's objects,
// so a wrong register value shows up as wrong simulated hardware. Calls run on the caller's
// thread under one mutex; each first lets the model catch up with the board's clock.
//
// Registers below 0x300 keep their last value (a read of one answers 0); status registers
// from 0x300 up are computed by decoders, then faults are applied. Decoders plug in to see
// every write, to compute status registers and to report their decoded state; the
// acquisition engine also fills the local-bus sources.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/fpga_port.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_faults.h"
#include "platform/sim/fpga/fpga_version.h"
#include "platform/unique_fd.h"

inline constexpr uint16_t kFpgaStatusBase = fpga_reg::kStatus;
inline constexpr size_t kFpgaWriteLogCapacity = 10000;

// The written registers, indexed by register number.
using FpgaRegisterFile = std::array<uint16_t, kFpgaStatusBase>;

// A 32-bit setting from its low register and the high one two numbers up.
inline uint32_t RegisterPair32(const FpgaRegisterFile& registers, uint16_t low)
{
    return registers[low] | static_cast<uint32_t>(registers[low + 2]) << 16;
}

inline int32_t SignedRegisterPair32(const FpgaRegisterFile& registers, uint16_t low)
{
    return static_cast<int32_t>(RegisterPair32(registers, low));
}

// The byte of a channel (0 CH1, 1 CH2) in a register that holds CH1 low and CH2 high.
inline uint8_t ChannelByte(uint16_t value, int channel) { return static_cast<uint8_t>(value >> (8 * channel)); }

struct FpgaWrite {
    int64_t ms;  // monotonic
    uint16_t reg;
    uint16_t value;
};

// A part of the model. All calls come under the virtual FPGA's mutex and must not call
// back into it.
class FpgaDecoder {
public:
    virtual ~FpgaDecoder() = default;
    // Before every access, with the time it happens (ns on the board's clock): a part that
    // lives in time catches up to it here.
    virtual void Advance(const FpgaRegisterFile&, int64_t /*nowNs*/) {}
    // After the register file took the value; previous is what the register held before,
    // so a decoder sees edges (a strobe's rising edge: previous 0, now 1).
    virtual void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) = 0;
    // A status register (0x300 up) this decoder computes; nothing when it is not its own.
    virtual std::optional<uint16_t> ReadStatus(const FpgaRegisterFile& registers, uint16_t reg) = 0;
    // "name value" lines for simctl fpga state.
    virtual void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const = 0;
};

// The part of the model that acquires: it fills the local-bus sources and completes frames.
class FpgaAcquisition : public FpgaDecoder {
public:
    // Fills a local-bus read of one of its sources (the window too where the data come
    // through it); false when the address is not one of them.
    virtual bool ReadLocalBus(const FpgaRegisterFile& registers, uint32_t address, std::span<uint8_t> destination,
                              std::span<uint8_t> window) = 0;
    // Frames completed since the last call.
    virtual uint32_t TakeCompletedFrames() = 0;
    // When the next frame completes unless a write changes it (ns); nothing while none is due.
    virtual std::optional<int64_t> NextCompletionNs(const FpgaRegisterFile& registers) = 0;
    // The frame in memory as "address,ch1,ch2" lines after a header, from the record's start;
    // false, with the reason, when there is none or points is out of range.
    virtual bool MemoryFrameCsv(std::optional<int64_t> points, std::string& csv, std::string& error) const = 0;
    // The lines the bus decoder saw in the last deep read-out of records, as a value change
    // dump; false, with the reason, before the first.
    virtual bool BusVcd(std::string& vcd, std::string& error) const = 0;
};

// What the acquisition-control registers asked for so far.
struct AcquisitionControlState {
    uint32_t restarts = 0;           // rising edges of register 0
    bool hold = false;               // register 128: 1 freezes, 0 acquires
    bool waitForTrigger = false;     // register 72 bit 0
    bool singleFrame = false;        // register 72 bit 1
    uint32_t readLatchReleases = 0;  // falling edges of register 122
    bool frameDump = false;          // register 170
};

class AcquisitionControlDecoder;

// Frame-complete notices are raised outside the mutex: on a manual clock by its observer as
// time steps, else by the notifier thread when a frame is due; a frame that an access
// completes first is handed to the notifier.
class VirtualFpga final : public FpgaPort {
public:
    // writeLogFile receives one line per write while the file log is on.
    VirtualFpga(Clock& clock, std::filesystem::path writeLogFile, FpgaFaultSet faults, int boardId,
                SimFpgaVersion version = {});
    ~VirtualFpga() override;
    VirtualFpga(const VirtualFpga&) = delete;
    VirtualFpga& operator=(const VirtualFpga&) = delete;

    // Plugs a decoder in; decoders answer status reads in the order they were added.
    void AddDecoder(std::unique_ptr<FpgaDecoder> decoder);
    // Plugs the acquisition engine in, as the last decoder.
    void AttachAcquisition(std::unique_ptr<FpgaAcquisition> acquisition);

    bool OpenSpi(std::string_view path) override;
    int WriteSpi(std::span<const uint8_t, kFpgaFrameBytes> frame) override;
    bool TransferSpi(std::span<const uint8_t, kFpgaFrameBytes> sent,
                     std::span<uint8_t, kFpgaFrameBytes> received) override;
    bool OpenLocalBus(std::string_view path) override;
    // Checked (a known source, a destination, a count within the source) and answered with
    // the count; the destination is zero-filled.
    int ReadLocalBus(const LbusRequest& request) override;
    int WriteLocalBus(const LbusRequest& request) override;
    std::span<uint8_t> Window() override;
    bool SetFrameCompleteHandler(FrameCompleteHandler handler) override;
    GpioMapResult MapGpio() override;
    std::optional<uint32_t> ReadGpioData() override;

    // The control side (simctl, tests).
    // A register as a read transfer would answer it.
    uint16_t ReadRegister(uint16_t reg);
    // One register write as the program's would be, logged and decoded, whether SPI is open
    // or not.
    void WriteRegister(uint16_t reg, uint16_t value);
    // The memory frame as CSV; see FpgaAcquisition.
    bool MemoryFrameCsv(std::optional<int64_t> points, std::string& csv, std::string& error);
    bool BusVcd(std::string& vcd, std::string& error);
    void SetFault(FpgaFault fault);
    void ClearFaults();
    FpgaFaultSet Faults() const;
    // Opens or closes the file log; false with the reason when the file cannot be opened.
    bool SetFileLog(bool on, std::string& error);
    bool FileLogOn() const;
    // The last writes, oldest first.
    std::vector<FpgaWrite> Writes() const;
    AcquisitionControlState AcquisitionControl() const;
    // "name value" lines of everything decoded.
    std::vector<std::string> StateLines();
    // Raises the stored frame-complete notice, as a finished frame does.
    void RaiseFrameComplete();

private:
    struct ClockLink;

    // Catches every decoder up with the clock; the frames completed meanwhile.
    uint32_t AdvanceLocked();
    void WriteLocked(uint16_t reg, uint16_t value);
    void StoreWriteLocked(uint16_t reg, uint16_t value);
    void LogWriteLocked(uint16_t reg, uint16_t value);
    uint16_t ReadRegisterLocked(uint16_t reg);
    std::vector<std::string> StateLinesLocked() const;
    // After an access, outside the mutex: frames it completed go to the notifier, which also
    // hears of an earlier deadline.
    void AfterAccess(uint32_t completed, bool deadlineMoved);
    bool DeadlineMovedLocked();
    void RaiseNotices(uint32_t count);
    void OnClockStep();
    void NotifierLoop();

    Clock& clock_;
    const bool manualClock_;
    const std::filesystem::path writeLogFile_;
    const int boardId_;
    std::atomic<FrameCompleteHandler> frameComplete_{nullptr};
    // Shared memory on the device: the program reads it under its own bus lock after a
    // request, as it reads the driver's mapping.
    std::vector<uint8_t> window_;

    mutable std::mutex mutex_;  // guards everything below up to the notifier's part
    FpgaFaultSet faults_;
    bool spiOpen_ = false;
    bool localBusOpen_ = false;
    bool gpioMapped_ = false;
    FpgaRegisterFile registers_{};
    std::vector<FpgaWrite> writes_;  // a ring of kFpgaWriteLogCapacity once full
    size_t nextWrite_ = 0;
    UniqueFd fileLog_;
    std::vector<std::unique_ptr<FpgaDecoder>> decoders_;
    const AcquisitionControlDecoder* acquisitionControl_ = nullptr;  // one of decoders_
    FpgaAcquisition* acquisition_ = nullptr;                          // one of decoders_
    std::optional<int64_t> notifierDeadlineNs_;                       // when the notifier wakes by itself

    // The notifier's part.
    std::atomic<uint32_t> pendingNotices_{0};  // completed by accesses, for the notifier to raise
    std::mutex notifierMutex_;                 // guards wake_ and stop_
    std::condition_variable notifierWake_;
    bool wake_ = false;
    bool stop_ = false;
    std::shared_ptr<ClockLink> clockLink_;  // lets a manual clock's observer reach us while we live
    std::thread notifier_;                  // last: it starts once everything else is built
};

class ControlSocket;

// "fpga state|reg <n>|write <reg> <value>|frame FILE [points]|vcd FILE|faults|fault <name>|fault clear|
// log on|off".
void RegisterFpgaControl(ControlSocket& control, VirtualFpga& fpga);
