/*
 * Answers reads of the DVM registers from sums kept for one frame. Read checks the register, has
 * Refresh recompute both channels when the frame in memory has another number than the one last
 * summed, and then cuts the wanted 16 bits out of the value.
 */
#include "platform/sim/fpga/dvm_accumulators.h"

#include "platform/fpga_registers.h"

namespace {

constexpr int64_t kDvmPoints = 7000;

struct Field {
    uint16_t first;
    int pieces;
};

}  // namespace

std::optional<uint16_t> DvmAccumulators::Read(const std::optional<CapturedFrame>& memory, uint16_t reg)
{
    using namespace fpga_reg;
    const uint16_t end = kDvmSquareSum + 2 * kDvmChannelStride;
    if (reg < kDvmSquareSum || reg >= end || (reg - kDvmSquareSum) % 2 != 0)
        return std::nullopt;
    const int channel = (reg - kDvmSquareSum) / kDvmChannelStride;
    // Folded onto the first channel's registers, so one set of bounds serves both channels.
    const auto within = static_cast<uint16_t>(reg - channel * kDvmChannelStride);
    if (memory && frameNumber_ != memory->number)
        Refresh(*memory);
    const Sums& sums = sums_[static_cast<size_t>(channel)];
    uint64_t value = 0;
    uint16_t first = 0;
    if (within < kDvmCount) {
        value = sums.squareSum;
        first = kDvmSquareSum;
    } else if (within < kDvmSum) {
        value = sums.count;
        first = kDvmCount;
    } else if (within < kDvmSquareSum + kDvmChannelStride) {
        value = sums.sum;
        first = kDvmSum;
    }
    // Registers go up by 2 a piece: the second piece of 0x12345678 is 0x1234.
    return static_cast<uint16_t>(value >> (16 * ((within - first) / 2)));
}

void DvmAccumulators::Refresh(const CapturedFrame& frame)
{
    frameNumber_ = frame.number;
    const int64_t depth = frame.timeBase.depth;
    const int64_t first = frame.timeBase.FirstAddress();
    for (int channel = 0; channel < 2; ++channel) {
        Sums sums;
        if (depth > 0) {
            for (int64_t point = 0; point < kDvmPoints; ++point) {
                // Multiplying before dividing spreads the points over the whole depth: 14000
                // samples give every second one, 3500 give each one twice.
                const uint64_t code = frame.Code(channel, first + point * depth / kDvmPoints);
                sums.sum += code;
                sums.squareSum += code * code;
            }
            sums.count = kDvmPoints;
        }
        sums_[static_cast<size_t>(channel)] = sums;
    }
}
