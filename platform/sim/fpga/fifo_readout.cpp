/*
 * Serves a captured frame as a byte stream cut by latched read settings. OnWrite freezes source,
 * start and step and rewinds the position; Count says how much may be taken, and Read moves the
 * position on byte by byte. Bus records are decoded on the first call that needs the deep length
 * or a payload byte and then kept until the next latch, so another frame passed during the same
 * read-out does not change them.
 */
#include "platform/sim/fpga/fifo_readout.h"

#include <algorithm>

#include "platform/sim/fpga/bus_record_decoder.h"

#include "platform/fpga_registers.h"

namespace {

constexpr auto kHeaderBytes = static_cast<int64_t>(kStreamHeader.size());
constexpr int64_t kBlockBytes = 32;
constexpr uint16_t kChannelCount = 0x2000;
constexpr uint16_t kDeepEnd = 0xFFFF;
constexpr int64_t kMostTenths = 9;
constexpr uint16_t kFirstBusType = 12;
constexpr uint16_t kLastBusType = 16;

// CH1, CH2, EXT.
const Waveform& InputOf(const CapturedFrame& frame, size_t input)
{
    return input < frame.inputs.size() ? frame.inputs[input] : frame.ext;
}

bool BusTriggerType(const FpgaRegisterFile& registers)
{
    const uint16_t type = registers[fpga_reg::kTriggerType];
    return type >= kFirstBusType && type <= kLastBusType;
}

}  // namespace

void FifoReadout::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    using namespace fpga_reg;
    // The register file already holds the new value here, so the change from nonzero to 0 is what
    // latches. Later writes to the source, start or step registers do not touch a stream under
    // way.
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
    // Tenths above 9 are clamped: the step word 0x2F gives 10 · 2 + 9 = 29 tenths, a step of 2.9
    // samples.
    stepTenths_ = 10 * static_cast<int64_t>(step >> 4) + std::min<int64_t>(step & 0xF, kMostTenths);
    position_ = 0;
    records_.reset();
    decodeRegisters_.reset();
    // A copy of the whole register file, because decoding happens later and must use the settings
    // of this moment. Its presence also marks the stream as records instead of samples.
    if (source_ == Source::Deep && BusTriggerType(registers))
        decodeRegisters_ = registers;
}

const std::vector<uint8_t>& FifoReadout::Records(const CapturedFrame& frame)
{
    if (records_)
        return *records_;
    BusWindow window;
    window.count = std::max<int64_t>(0, frame.timeBase.EndAddress() - start_);
    window.tsNs = frame.timeBase.tsNs;
    for (size_t input = 0; input < window.lines.size(); ++input)
        if (InputOf(frame, input).CarriesBus())
            window.lines[input] = SliceLine(InputOf(frame, input), frame.InstantOf(start_), window.tsNs, window.count);
    std::vector<SlicedLine> lines;
    // The decoder gets a line for each input it is set to, also one that carries no bus stream;
    // such a line is sliced here and stays out of the window.
    for (const int input : DecodedBusInputs(*decodeRegisters_)) {
        const std::optional<SlicedLine>& carried = window.lines[static_cast<size_t>(input)];
        lines.push_back(carried ? *carried
                                : SliceLine(frame.inputs[static_cast<size_t>(input)], frame.InstantOf(start_),
                                            window.tsNs, window.count));
    }
    records_ = DecodeBusRecords(*decodeRegisters_, lines, window.count, window.tsNs);
    // OnWrite leaves this window alone, so it outlives later latches until the next records are
    // decoded.
    busWindow_ = std::move(window);
    return *records_;
}

int64_t FifoReadout::DeepPayloadBytes(const CapturedFrame& frame)
{
    if (decodeRegisters_)
        return static_cast<int64_t>(Records(frame).size());
    return std::max<int64_t>(0, frame.timeBase.EndAddress() - start_);
}

int64_t FifoReadout::DeepBytes(const CapturedFrame& frame)
{
    // Rounds up to whole blocks: 100 payload bytes give 2 + 100 + 31 = 133, and 133 / 32 · 32 =
    // 128.
    return (kHeaderBytes + DeepPayloadBytes(frame) + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}

uint16_t FifoReadout::Ready(const std::optional<CapturedFrame>& memory) const
{
    return memory && source_ != Source::None ? 1 : 0;
}

uint16_t FifoReadout::Count(const std::optional<CapturedFrame>& memory)
{
    if (!memory || source_ == Source::None)
        return 0;
    if (source_ != Source::Deep)
        return kChannelCount;
    const int64_t remaining = DeepBytes(*memory) - position_;
    // The cap of 0x2000 keeps a real count from ever equalling the end code 0xFFFF.
    return remaining > 0 ? static_cast<uint16_t>(std::min<int64_t>(remaining, kChannelCount)) : kDeepEnd;
}

uint8_t FifoReadout::ByteAt(const CapturedFrame& frame, int64_t position)
{
    if (position < kHeaderBytes)
        return kStreamHeader[static_cast<size_t>(position)];
    const int64_t sample = position - kHeaderBytes;
    if (decodeRegisters_) {
        const std::vector<uint8_t>& records = Records(frame);
        return sample < static_cast<int64_t>(records.size()) ? records[static_cast<size_t>(sample)] : 0;
    }
    if (source_ == Source::Deep)
        return start_ + sample < frame.timeBase.EndAddress() ? frame.Code(0, start_ + sample) : 0;
    // Multiplying before dividing keeps the tenths: at 25 tenths, samples 0, 1, 2, 3 come from
    // start + 0, 2, 5, 7.
    return frame.Code(source_ == Source::Ch2 ? 1 : 0, start_ + sample * stepTenths_ / 10);
}

void FifoReadout::Read(const std::optional<CapturedFrame>& memory, std::span<uint8_t> destination)
{
    const bool streams = memory && source_ != Source::None;
    const int64_t end = streams && source_ == Source::Deep ? DeepBytes(*memory) : INT64_MAX;
    for (uint8_t& byte : destination) {
        byte = streams && position_ < end ? ByteAt(*memory, position_) : 0;
        // Zeros count as read too, so reading past the deep end makes the remainder negative and
        // Count goes on answering the end code.
        ++position_;
    }
}

std::string FifoReadout::Description() const
{
    // Indexed by Source, so the order must match its enumerators.
    constexpr const char* kSources[] = {"none", "ch1", "ch2", "deep"};
    return std::string(kSources[static_cast<int>(source_)]) + " start " + std::to_string(start_) + " step " +
           std::to_string(stepTenths_ / 10) + "." + std::to_string(stepTenths_ % 10) + " read " +
           std::to_string(position_);
}
