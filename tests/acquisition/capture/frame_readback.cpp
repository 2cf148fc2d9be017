/*
 * Reads one channel's frame from the FPGA without the acquisition core, so a test has a second
 * source for the samples. The stream is latched first, then drained in whole blocks into a staging
 * buffer, and the samples are cut out behind the header. Both kinds of waiting are bounded, and
 * running out gives an empty result.
 */
#include "frame_readback.h"

#include <algorithm>
#include <span>

#include "core/fpga/fpga_bus.h"
#include "platform/fpga_registers.h"

namespace {

// Counted over the whole frame, not per block.
constexpr int kMaxPolls = 5000;
constexpr int kTriesPerBlock = 50;
constexpr size_t kBlockBytes = 32;
constexpr size_t kHeaderBytes = 2;
// 7032 bytes, reached after 220 whole blocks, or 7040 bytes.
constexpr size_t kWantedBytes = kFrameSamples + kHeaderBytes + 30;

void LatchStream(FpgaBus& bus, const FrameReadout& readout)
{
    const auto start = static_cast<uint32_t>(readout.start);
    bus.WriteReg(fpga_reg::kHold, 1);
    bus.WriteReg(fpga_reg::kPairB, 0);
    bus.WriteReg(fpga_reg::kReadLatch, 1);
    bus.WriteReg(fpga_reg::kReadSource, static_cast<uint16_t>(readout.channel > 1 ? 1 : readout.channel + 1));
    // The signed start is sent as two's complement halves: -3500 becomes 0xFFFFF254, so low 0xF254
    // and high 0xFFFF.
    bus.WriteReg(fpga_reg::kReadStartLow, static_cast<uint16_t>(start));
    bus.WriteReg(fpga_reg::kReadStartHigh, static_cast<uint16_t>(start >> 16));
    bus.WriteReg(fpga_reg::kPairStrobe, 1);
    bus.WriteReg(fpga_reg::kReadStepLow, static_cast<uint16_t>(readout.step));
    bus.WriteReg(fpga_reg::kReadStepHigh, static_cast<uint16_t>(readout.step >> 16));
    bus.WriteReg(fpga_reg::kReadLatch, 0);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFrame(FpgaBus& bus, const FrameReadout& readout, bool keepHeld)
{
    LatchStream(bus, readout);
    std::vector<uint8_t> staging(kWantedBytes + 64 * kBlockBytes);
    size_t have = 0;
    int polls = 0;
    while (have <= kWantedBytes - 1) {
        size_t blocks = 0;
        for (int tries = 0; tries < kTriesPerBlock && blocks == 0; ++tries) {
            while ((bus.ReadReg(fpga_reg::kFifoReady) & 1) == 0) {
                if (++polls > kMaxPolls)
                    return std::nullopt;
                bus.BusClock().SleepFor(1);
            }
            // Read as signed and rounded down to blocks: 95 gives 2, while a negative count or one
            // below 32 gives none.
            const int count = static_cast<int16_t>(bus.ReadReg(fpga_reg::kFifoCount)) / static_cast<int>(kBlockBytes);
            blocks = count > 0 ? static_cast<size_t>(count) : 0;
        }
        if (blocks == 0)
            return std::nullopt;
        // Keeps a large reported count inside the staging buffer.
        const size_t bytes = std::min(blocks * kBlockBytes, staging.size() - have);
        bus.ReadSampleFifo(std::span(staging).subspan(have, bytes));
        have += bytes;
    }
    if (!keepHeld)
        bus.WriteReg(fpga_reg::kHold, 0);
    return std::vector<uint8_t>(staging.begin() + kHeaderBytes, staging.begin() + kHeaderBytes + kFrameSamples);
}
