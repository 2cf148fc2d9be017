#pragma once
// The program's one way to the FPGA: register frames over SPI, bulk reads over the local
// bus, write batches, the acquisition control sequences, the board id and the beeper.
//
// Locks: every transfer takes the shared SemLock for that transfer only. Before it, the bus
// mutex is taken for each single WriteReg/ReadReg, for each bulk read and for a whole batch
// flush, so another thread's frame never falls between a strobe and its data. The batch
// queue is per thread, so two threads filling batches never mix their pairs.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>

#include "core/fpga/sem_lock.h"
#include "platform/clock.h"
#include "platform/fpga_port.h"
#include "platform/fpga_registers.h"

class SysRunState;

struct RegisterPair {
    uint16_t reg;
    uint16_t value;
};

// Local-bus sources.
inline constexpr uint32_t kLbusFrameMemory = 0;
inline constexpr uint32_t kLbusSampleFifo = 64;
inline constexpr uint32_t kLbusCh1Block = 128;
inline constexpr uint32_t kLbusCh2Block = 192;
inline constexpr uint32_t kLbusSecondFrame = 2048;
inline constexpr uint32_t kLbusWriteRequest1 = 1008;
inline constexpr uint32_t kLbusWriteRequestOther = 1023;

inline constexpr size_t kDisplayFrameBytes = 140000;
inline constexpr size_t kWriteQueueCapacity = 50;
inline constexpr int64_t kCoalesceSettleMs = 900;
inline constexpr int kStateReadyTries = 101;

class FpgaBus {
public:
    explicit FpgaBus(Clock& clock, int semKey = SharedLockKey());
    FpgaBus(const FpgaBus&) = delete;
    FpgaBus& operator=(const FpgaBus&) = delete;

    // Clears the queues, prepares the beeper, opens the local bus (window and frame-complete
    // notice) when a path is given, then SPI, the GPIO block and the board-id pads. Called once,
    // before other threads use the bus.
    void Open(FpgaPort& port, std::string_view lbusPath, std::string_view spiPath);

    // The frame-complete notice (SIGIO on the device): sets the settled flag of the bound
    // system state. Signal-safe.
    static void OnSigio();
    // The system state OnSigio marks; null stops the marking.
    static void BindSysRunState(SysRunState* state);

    // 0, or -1 when SPI is not usable or the frame did not go out.
    int WriteReg(uint16_t reg, uint16_t value);
    // 0..65535, or -1 when the transfer failed.
    int ReadReg(uint16_t reg);
    // Writes the pairs in order as one run, up to the end or the first register 0xFFFF.
    void WriteList(std::span<const RegisterPair> pairs);

    // The calling thread's batch.
    void ClearWriteQueue();
    // A full batch (50 pairs) is sent first, so the new pair is then the only one.
    void QueueWrite(uint16_t reg, uint16_t value);
    // Sends the batch as one run and empties it; 0.
    int FlushWriteQueue();

    // The shared coalescing queue: the new count when appended, the index of the pair whose
    // value was replaced, or -1 when 50 registers are queued.
    int QueueCoalesced(uint16_t reg, uint16_t value);
    // -1 when empty or changed less than 900 ms ago; else sends and empties the queue, 0.
    int FlushCoalesced();

    // Bulk reads: the count read, 0 without a local bus, -1 when the request was refused
    // (or, for the copying reads, does not fit the window).
    int BulkRead(uint32_t address, std::span<uint8_t> destination);
    int ReadSampleFifo(std::span<uint8_t> destination);
    // Channel 1 is CH2, any other CH1. The window is copied out afterwards, from byte 2 with
    // skip2 (then count - 2 bytes).
    int ReadChannelBlock(int channel, std::span<uint8_t> destination, bool skip2);
    int ReadFrame(std::span<uint8_t, kDisplayFrameBytes> destination);
    // -1 for an empty destination; the window is copied out afterwards.
    int ReadWindow(std::span<uint8_t> destination, uint32_t address);
    int ReadFrame2(std::span<uint8_t, kDisplayFrameBytes> destination);
    // Frame dump: 170 := 1, the frame through the window, then 128 := 0 and 170 := 0.
    int DumpFrame(std::span<uint8_t, kDisplayFrameBytes> destination);
    // A one-word write request to 1008 (which == 1) or 1023.
    void WriteBusRequest(int which);

    // Acquisition control; frames go out only with SPI, the flag follows regardless.
    void ResetAcquire();
    void StartAcquire();
    void StopAcquire();
    void SetRunBit();
    void ClearRunBit();
    void PulseAuxOutput();
    void PulseCounterStrobe();
    bool Acquiring() const { return acquiring_.load(); }

    // Register 0x302 as a signed 16-bit value; -1 on a failed transfer.
    int ReadRunStatus();
    // 0 once the state nibble of 0x334 is 5 (101 reads, 1 ms apart), else -1.
    int WaitStateReady();
    // 1 when the state nibble is 5 or 2, else 0.
    int IsStateIdle();
    // Bits 16..18 of the GPIO1 data register; -1 when the block is not mapped.
    int ReadBoardId();

    void BeeperOn();
    void BeeperOff();
    // On, 10 ms, off.
    void Beep();

    void StampTime();
    int64_t AuxStamp() const { return auxStamp_.load(); }
    void NoOp() {}

    // The pauses of the bus and of the sequences built on it.
    Clock& BusClock() { return clock_; }

private:
    struct WriteBatch {
        std::array<RegisterPair, kWriteQueueCapacity> pairs{};
        size_t count = 0;
    };

    // Each with busMutex_ held.
    int SendFrameLocked(uint16_t reg, uint16_t value);
    void SendRunLocked(std::span<const RegisterPair> pairs);
    int ReadLocalBusLocked(uint32_t address, uint8_t* destination, size_t count);

    int ReadThroughWindow(uint32_t address, std::span<uint8_t> destination, size_t windowOffset);
    // Takes the calling thread's pairs out of its batch.
    WriteBatch TakeBatch();

    Clock& clock_;
    SemLock lock_;

    // Set once by Open, before other threads use the bus.
    FpgaPort* port_ = nullptr;
    bool spiReady_ = false;
    bool localBusReady_ = false;

    std::mutex busMutex_;  // guards coalesce_, coalesceCount_, coalesceStamp_ and orders runs
    std::array<RegisterPair, kWriteQueueCapacity> coalesce_{};
    size_t coalesceCount_ = 0;
    int64_t coalesceStamp_ = 0;

    std::mutex batchesMutex_;  // guards batches_; a thread's entry lives while its batch holds pairs
    std::map<std::thread::id, WriteBatch> batches_;

    std::atomic<bool> acquiring_{false};
    std::atomic<int64_t> auxStamp_{0};
};
