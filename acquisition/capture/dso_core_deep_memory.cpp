// The deep-memory read-out: the long record around the trigger comes out of the FPGA in
// chunks of at most 10,240 bytes for the serial-bus decoder, navigation and recording.

#include <algorithm>
#include <cstdio>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/vertical/code_doubling.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/run_codes.h"
#include "platform/fpga_registers.h"

namespace {

constexpr size_t kMostChunkBytes = 10240;
constexpr uint16_t kEndCode = 0xFFFF;
constexpr uint16_t kEndCodeAlt = 0xFFE0;
// The FPGA owes data within this long; a stream that goes quiet is cut off.
constexpr int64_t kQuietLimitMs = 2000;

// The count arrives sign-extended from 16 bits, so 0xFFFF is -1 and 0xFFE0 is -32; casting back
// makes both comparable. The test has to come before the division into blocks, where -1 / 32 gives
// 0 and -32 / 32 gives -1 and either would pass for an empty chunk.
bool IsEndCode(int count)
{
    const auto code = static_cast<uint16_t>(count);
    return code == kEndCode || code == kEndCodeAlt;
}

}  // namespace

// Points the FPGA at the start of the deep window; ReadDeepMemory then drains the stream from
// there. The answer is 0 for a rejected source as well as for a completed seek, so it carries no
// success information.
int DsoCore::SeekDeepMemory(int src)
{
    if (!Bound() || src < 0 || static_cast<size_t>(src) >= kDsoSourceCount)
        return 0;
    const DsoSettings settings = Settings();
    const size_t record = settings.MultiScope() ? static_cast<size_t>(src) : 0;
    const int64_t trigPos = settings.Horizontal(record, horizontal_field::kTrigPos);
    const int64_t lower = settings.Horizontal(record, horizontal_field::kLowerLimit);
    int64_t start = 0;
    // With the trigger below the lower limit the start stays 0. Otherwise a running scope with
    // lower limit -5000 and trigger position 200 starts at -5200, while a stopped one subtracts
    // its reference position instead.
    if (trigPos >= lower)
        start = lower - (settings.Stopped() ? settings.Horizontal(record, horizontal_field::kCenterRefPos) : trigPos);
    deepWindowStart_.store(start, std::memory_order_relaxed);
    // Acquisition is held before the read address changes; DeepReadEnd lets go again under the
    // same condition.
    if (HoldsForDeepRead())
        bus_->WriteReg(fpga_reg::kHold, 1);
    // The start may be negative and goes out as two's complement halves: -5200 is 0xFFFFEBB0, so
    // the low word is 0xEBB0 and the high word 0xFFFF.
    const auto start32 = static_cast<uint32_t>(start);
    bus_->WriteReg(fpga_reg::kReadLatch, 1);
    bus_->WriteReg(fpga_reg::kReadSource, fpga_reg::kReadSourceDeep);
    bus_->WriteReg(fpga_reg::kReadStartLow, static_cast<uint16_t>(start32));
    bus_->WriteReg(fpga_reg::kReadStartHigh, static_cast<uint16_t>(start32 >> 16));
    bus_->WriteReg(fpga_reg::kReadLatch, 0);
    return 0;
}

// Decides whether a deep read owns the hold register. The seek and the end of the read evaluate it
// separately, so its inputs must not change between them if the hold set by one is to be released
// by the other.
bool DsoCore::HoldsForDeepRead() const
{
    return recordActive_ == 0 && Settings().State(state_field::kTrigSweep) != kSweepSingle && deepReadPass_ == 0;
}

// Drains the stream into deepBuf until an end code, a full buffer or a quiet spell. The answer is
// 0 in these three cases; the amount stored is in deepLength_, which advances with each chunk, so
// bytes received before a timeout still count.
int DsoCore::ReadDeepMemory()
{
    if (!Bound())
        return -1;
    Clock& clock = bus_->BusClock();
    const DsoSettings settings = Settings();
    const VerticalSourceRecord ch1 = settings.Vertical(0);
    // Decoder records are bytes, not codes: doubling them would break their sync.
    const bool records = settings.State(state_field::kTrigType) >= kFirstBusTriggerType ||
                         settings.State(state_field::kBusDisplay) != 0;
    const bool doubled = ch1.Get(vertical_record::kAcqIndex) == kDoubledScaleIndex && !records;
    const int acqPosition = ch1.Get(vertical_record::kAcqPosition);
    const std::span<uint8_t> deep(buffers_->deepBuf);

    size_t offset = 0;
    size_t lastChunk = 0;
    int64_t lastDataMs = clock.NowMs();
    while (true) {
        // Wait for data; 836 asks for an acknowledge of the count.
        bool acknowledge = false;
        while ((bus_->ReadReg(fpga_reg::kFifoReady) & 1) == 0) {
            if (bus_->ReadReg(fpga_reg::kDecodeReady) == 1) {
                acknowledge = true;
                break;
            }
            if (clock.NowMs() - lastDataMs > kQuietLimitMs) {
                std::printf("Deep read: no data for %lld ms, %zu bytes kept\n", static_cast<long long>(kQuietLimitMs),
                            offset);
                DeepReadEnd(false);
                return 0;
            }
            clock.SleepFor(1);
        }
        // The register is read as signed so that end codes turn negative instead of looking like
        // huge counts.
        const int count = static_cast<int16_t>(bus_->ReadReg(fpga_reg::kFifoCount));
        if (acknowledge)
            bus_->ReadReg(fpga_reg::kDeepAcknowledge);
        if (IsEndCode(count))
            break;
        // Whole blocks alone are read: a count of 100 gives 3 blocks of 32, and the other 4 bytes
        // wait for a later count.
        const int blocks = count / static_cast<int>(kFifoBlockBytes);
        // An empty count clears lastChunk, so an end code that follows directly is reported to
        // DeepReadEnd as an empty finish.
        if (blocks <= 0) {
            lastChunk = 0;
            continue;
        }
        // The smallest of three limits wins: the blocks offered, the chunk cap and the room left.
        // An offer of 12,000 bytes is cut to 10,240 even in an empty buffer, and the remainder is
        // picked up by the next pass.
        const size_t size = std::min({static_cast<size_t>(blocks) * kFifoBlockBytes, kMostChunkBytes, deep.size() - offset});
        const std::span<uint8_t> chunk = deep.subspan(offset, size);
        bus_->ReadSampleFifo(chunk);
        if (doubled)
            DoubleAroundPosition(chunk, acqPosition);
        offset += size;
        deepLength_ = static_cast<uint32_t>(offset);
        lastChunk = size;
        lastDataMs = clock.NowMs();
        if (offset == deep.size()) {
            std::printf("Deep read: buffer full at %zu bytes\n", offset);
            break;
        }
    }
    // True when the last count before the end code held no full block, or when no chunk came at
    // all. The timeout path passes false instead, which keeps its partial data.
    DeepReadEnd(lastChunk == 0);
    return 0;
}

// Closes a deep read on its normal and timeout paths alike. An empty finish wipes the whole
// buffer; the read counter moves in either case.
void DsoCore::DeepReadEnd(bool lastChunkEmpty)
{
    if (lastChunkEmpty)
        buffers_->deepBuf.fill(0);
    ++deepReadCount_;
    if (HoldsForDeepRead())
        bus_->WriteReg(fpga_reg::kHold, 0);
}

// Both channel numbers return the same shared deep buffer; ch is checked for range but does not
// select data. The answer is the byte count copied, cut to the smaller of the stored length and
// the destination.
int DsoCore::CopyDeepMemory(int ch, std::span<uint8_t> dst)
{
    if (ch < 0 || ch > 1 || dst.empty())
        return -1;
    const size_t count = std::min<size_t>(deepLength_, dst.size());
    std::copy_n(buffers_->deepBuf.begin(), count, dst.begin());
    return static_cast<int>(count);
}

void DsoCore::SetDecodeLength(uint32_t value) { decodeLength_ = value; }
uint32_t DsoCore::GetDecodeLength() const { return decodeLength_; }
// A nonzero pass makes HoldsForDeepRead false, so neither the seek nor the end of the read touches
// the hold register.
void DsoCore::SetDeepReadPass(uint8_t value) { deepReadPass_ = value; }
uint8_t DsoCore::GetDeepReadPass() const { return deepReadPass_; }
