#include "frame_readback.h"

#include <algorithm>
#include <span>

#include "core/fpga/fpga_bus.h"

namespace {

constexpr uint16_t kReadyRegister = 782;
constexpr uint16_t kCountRegister = 800;
constexpr int kMaxPolls = 5000;
constexpr int kTriesPerBlock = 50;
constexpr size_t kBlockBytes = 32;
constexpr size_t kHeaderBytes = 2;
constexpr size_t kWantedBytes = kFrameSamples + kHeaderBytes + 30;

void LatchStream(FpgaBus& bus, const FrameReadout& readout)
{
    const auto start = static_cast<uint32_t>(readout.start);
    bus.WriteReg(128, 1);
    bus.WriteReg(288, 0);
    bus.WriteReg(122, 1);
    bus.WriteReg(176, static_cast<uint16_t>(readout.channel > 1 ? 1 : readout.channel + 1));
    bus.WriteReg(148, static_cast<uint16_t>(start));
    bus.WriteReg(150, static_cast<uint16_t>(start >> 16));
    bus.WriteReg(114, 1);
    bus.WriteReg(160, static_cast<uint16_t>(readout.step));
    bus.WriteReg(162, static_cast<uint16_t>(readout.step >> 16));
    bus.WriteReg(122, 0);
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
            while ((bus.ReadReg(kReadyRegister) & 1) == 0) {
                if (++polls > kMaxPolls)
                    return std::nullopt;
                bus.BusClock().SleepFor(1);
            }
            const int count = static_cast<int16_t>(bus.ReadReg(kCountRegister)) / static_cast<int>(kBlockBytes);
            blocks = count > 0 ? static_cast<size_t>(count) : 0;
        }
        if (blocks == 0)
            return std::nullopt;
        const size_t bytes = std::min(blocks * kBlockBytes, staging.size() - have);
        bus.ReadSampleFifo(std::span(staging).subspan(have, bytes));
        have += bytes;
    }
    if (!keepHeld)
        bus.WriteReg(128, 0);
    return std::vector<uint8_t>(staging.begin() + kHeaderBytes, staging.begin() + kHeaderBytes + kFrameSamples);
}
