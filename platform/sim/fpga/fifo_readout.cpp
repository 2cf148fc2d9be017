#include "platform/sim/fpga/fifo_readout.h"

#include <algorithm>

#include "platform/fpga_registers.h"

namespace {

constexpr auto kHeaderBytes = static_cast<int64_t>(kStreamHeader.size());
constexpr int64_t kBlockBytes = 32;
constexpr uint16_t kChannelCount = 0x2000;
constexpr uint16_t kDeepEnd = 0xFFFF;
constexpr int64_t kMostTenths = 9;

}  // namespace

void FifoReadout::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    using namespace fpga_reg;
    if (reg != kReadLatch || previous == 0 || registers[reg] != 0)
        return;
    switch (registers[kReadSource]) {
    case 1:
        source_ = Source::Ch1;
        break;
    case 2:
        source_ = Source::Ch2;
        break;
    case 5:
        source_ = Source::Deep;
        break;
    default:
        source_ = Source::None;
        break;
    }
    start_ = SignedRegisterPair32(registers, kReadStartLow);
    const uint32_t step = RegisterPair32(registers, kReadStepLow);
    stepTenths_ = 10 * static_cast<int64_t>(step >> 4) + std::min<int64_t>(step & 0xF, kMostTenths);
    position_ = 0;
}

int64_t FifoReadout::DeepBytes(const CapturedFrame& frame) const
{
    const int64_t samples = std::max<int64_t>(0, frame.timeBase.EndAddress() - start_);
    return (kHeaderBytes + samples + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}

uint16_t FifoReadout::Ready(const std::optional<CapturedFrame>& memory) const
{
    return memory && source_ != Source::None ? 1 : 0;
}

uint16_t FifoReadout::Count(const std::optional<CapturedFrame>& memory) const
{
    if (!memory || source_ == Source::None)
        return 0;
    if (source_ != Source::Deep)
        return kChannelCount;
    const int64_t remaining = DeepBytes(*memory) - position_;
    return remaining > 0 ? static_cast<uint16_t>(std::min<int64_t>(remaining, kChannelCount)) : kDeepEnd;
}

uint8_t FifoReadout::ByteAt(const CapturedFrame& frame, int64_t position) const
{
    if (position < kHeaderBytes)
        return kStreamHeader[static_cast<size_t>(position)];
    const int64_t sample = position - kHeaderBytes;
    if (source_ == Source::Deep)
        return start_ + sample < frame.timeBase.EndAddress() ? frame.Code(0, start_ + sample) : 0;
    return frame.Code(source_ == Source::Ch2 ? 1 : 0, start_ + sample * stepTenths_ / 10);
}

void FifoReadout::Read(const std::optional<CapturedFrame>& memory, std::span<uint8_t> destination)
{
    const bool streams = memory && source_ != Source::None;
    const int64_t end = streams && source_ == Source::Deep ? DeepBytes(*memory) : INT64_MAX;
    for (uint8_t& byte : destination) {
        byte = streams && position_ < end ? ByteAt(*memory, position_) : 0;
        ++position_;
    }
}

std::string FifoReadout::Description() const
{
    constexpr const char* kSources[] = {"none", "ch1", "ch2", "deep"};
    return std::string(kSources[static_cast<int>(source_)]) + " start " + std::to_string(start_) + " step " +
           std::to_string(stepTenths_ / 10) + "." + std::to_string(stepTenths_ % 10) + " read " +
           std::to_string(position_);
}
