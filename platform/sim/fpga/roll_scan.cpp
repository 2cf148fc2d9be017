/*
 * Works out from the clock how many points have been made, without storing any. Reanchor fixes a
 * count, an instant and a rate, from which ProducedBy extrapolates. consumed_ is each channel's
 * read position, moved on by Read and pushed forward by DropOverflow when too many points wait.
 * Read turns a point's number back into its instant and asks the live frame for the code there.
 */
#include "platform/sim/fpga/roll_scan.h"

#include <algorithm>
#include <cmath>

#include "platform/fpga_registers.h"

namespace {

constexpr uint16_t kRoll = 1;
constexpr uint16_t kScan = 2;
constexpr int64_t kMostWaiting = 32767;
constexpr int64_t kHandedModulo = 7000;

int64_t RollDivide(uint16_t code)
{
    switch (code) {
    case 2:
        return 2;
    case 4:
        return 5;
    default:
        return 1;
    }
}

bool ChangesRate(uint16_t reg)
{
    using namespace fpga_reg;
    constexpr uint16_t kRateRegisters[] = {kPrescale,      kDecimationLow, kDecimationHigh, kInterpolate,
                                           kRollPrescale, kRollCountLow,  kRollCountHigh};
    return std::find(std::begin(kRateRegisters), std::end(kRateRegisters), reg) != std::end(kRateRegisters);
}

}  // namespace

bool RollStreams::Active(const FpgaRegisterFile& registers)
{
    const uint16_t word = registers[fpga_reg::kRollWord];
    return word == kRoll || word == kScan;
}

double RollStreams::PointsPerNs(const FpgaRegisterFile& registers)
{
    // A count of 0 is taken as 1, which keeps the divisor from becoming zero. With 100 ns samples,
    // prescale code 4 and count 20, a point takes 100 * 5 * 20 = 10000 ns.
    const int64_t count = std::max<int64_t>(RegisterPair32(registers, fpga_reg::kRollCountLow), 1);
    const int64_t nsPerPoint =
        DecodeTimeBase(registers).tsNs * RollDivide(registers[fpga_reg::kRollPrescale]) * count;
    return 1.0 / static_cast<double>(nsPerPoint);
}

int64_t RollStreams::ProducedBy(int64_t nowNs) const
{
    if (!producing_)
        return producedAtAnchor_;
    return producedAtAnchor_ + static_cast<int64_t>(std::floor(static_cast<double>(nowNs - anchorNs_) * pointsPerNs_));
}

void RollStreams::Reanchor(const FpgaRegisterFile& registers, int64_t nowNs)
{
    // This has to come first, as ProducedBy still needs the old anchor, rate and producing_ flag.
    producedAtAnchor_ = ProducedBy(nowNs);
    anchorNs_ = nowNs;
    pointsPerNs_ = PointsPerNs(registers);
    producing_ = Active(registers) && registers[fpga_reg::kHold] == 0;
}

void RollStreams::Restart(const FpgaRegisterFile& registers, int64_t nowNs)
{
    producedAtAnchor_ = 0;
    // With producing_ off, ProducedBy inside Reanchor returns the zero just set instead of
    // extrapolating from the old anchor.
    producing_ = false;
    Reanchor(registers, nowNs);
    consumed_ = {};
    handedOver_ = {};
    const bool scan = registers[fpga_reg::kRollWord] == kScan;
    headerDue_ = {scan, scan};
}

void RollStreams::Advance(const FpgaRegisterFile&, int64_t nowNs) { DropOverflow(nowNs); }

void RollStreams::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous, int64_t nowNs)
{
    // Writing the same roll word again does not restart the streams.
    if (reg == fpga_reg::kRollWord && registers[reg] != previous)
        Restart(registers, nowNs);
    else if (reg == fpga_reg::kHold || ChangesRate(reg))
        Reanchor(registers, nowNs);
}

void RollStreams::DropOverflow(int64_t nowNs)
{
    const int64_t produced = ProducedBy(nowNs);
    // With 40000 points produced, a read position of 5000 moves to 7233 and the points between are
    // lost.
    for (int64_t& consumed : consumed_)
        consumed = std::max(consumed, produced - kMostWaiting);
}

uint16_t RollStreams::Waiting(int64_t nowNs)
{
    DropOverflow(nowNs);
    // The reader takes as many from each channel as 0x310 says.
    return static_cast<uint16_t>(ProducedBy(nowNs) - std::max(consumed_[0], consumed_[1]));
}

uint16_t RollStreams::HandedOver(int channel) const
{
    return static_cast<uint16_t>(handedOver_[static_cast<size_t>(channel)] % kHandedModulo);
}

void RollStreams::Read(int channel, const CapturedFrame& live, int64_t nowNs, std::span<uint8_t> destination)
{
    DropOverflow(nowNs);
    const auto index = static_cast<size_t>(channel);
    size_t byte = 0;
    // The header takes up room in the destination but counts neither as consumed nor as handed
    // over.
    if (headerDue_[index]) {
        byte = WriteStreamHeader(destination);
        headerDue_[index] = false;
    }
    const int64_t produced = ProducedBy(nowNs);
    for (; byte < destination.size(); ++byte) {
        int64_t& next = consumed_[index];
        // Past the newest point the rest is filled with zeros, and the read position stays, so
        // those points can still be read later.
        if (next >= produced) {
            destination[byte] = 0;
            continue;
        }
        const auto instant =
            anchorNs_ + static_cast<int64_t>(std::llround(static_cast<double>(next - producedAtAnchor_) / pointsPerNs_));
        destination[byte] = live.Code(channel, instant);
        ++next;
        ++handedOver_[index];
    }
}
