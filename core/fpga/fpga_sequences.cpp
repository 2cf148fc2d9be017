/*
 * Turns the run information and DAC requests into register writes for the analog front end,
 * channel order and ground substitution. Each public method checks its input and computes its
 * values first, then takes mutex_ just for sending, so rejected input leaves the hardware as it
 * was. The front-end word and the DAC code go through WriteStrobed as one batch, while the other
 * settings are direct writes. A result of 0 means the record was accepted; transfer results are
 * not passed on.
 */
#include "core/fpga/fpga_sequences.h"

#include <algorithm>
#include <cstdio>

#include "core/fpga/front_end_tables.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"

namespace {

namespace sf = state_field;
namespace vf = vertical_field;

constexpr int16_t kCouplingDc = 0;
constexpr int16_t kCouplingGround = 2;
constexpr int64_t kFrontEndSettleMs = 10;

struct ChannelFrontEnd {
    const FrontEndRangeTable& ranges;
    uint32_t dcBit;
    uint32_t bandwidthLimitBit;
};

// Indexed by channel, 0 for CH1. CH2's bits are CH1's moved up by nine: 0x1 << 9 = 0x200 and 0x10
// << 9 = 0x2000.
constexpr ChannelFrontEnd kChannelFrontEnds[] = {
    {kCh1FrontEndRanges, 0x1, 0x10},
    {kCh2FrontEndRanges, 0x200, 0x2000},
};

// Trigger coupling code → trigger-path bits 16..19; any other code is DC.
struct TriggerPath {
    int16_t coupling;
    uint32_t bits;
};
constexpr TriggerPath kTriggerPaths[] = {
    {1, 0xC0000},
    {2, 0xF0000},
    {3, 0x80000},
    {4, 0x60000},
};
constexpr uint32_t kTriggerPathDc = 0xE0000;

// DAC channel 0..3 → its select bits; 0x1000 is the DAC's write command.
constexpr std::array<uint16_t, 4> kDacChannelBits = {0xC000, 0x0000, 0x8000, 0x4000};
constexpr uint16_t kDacWriteCommand = 0x1000;
// Exclusive: a value has 12 bits, below the command bit 12 and the select bits 14 and 15.
constexpr int kDacLimit = 4096;

// Channel order register values when not in MultiScope.
constexpr uint16_t kOrderBothNormal = 1;
constexpr uint16_t kOrderBothSwapped = 84;
constexpr uint16_t kOrderCh1Only = 0;
constexpr uint16_t kOrderOther = 1;

std::span<const uint8_t> Bytes(const _SysRunInfo& info) { return info.bytes; }

template <LeScalar T>
T ChannelField(const _SysRunInfo& info, size_t channel, LeField<T> field)
{
    return Load(Bytes(info), InVerticalRecord(channel, field));
}

bool IsStopped(const _SysRunInfo& info) { return Load(Bytes(info), sf::kRunStatus.At(0)) == run_status::kStop; }

bool IsMultiScope(const _SysRunInfo& info) { return Load(Bytes(info), sf::kMultiScope) == 1; }

uint32_t TriggerPathBits(int16_t coupling)
{
    for (const TriggerPath& path : kTriggerPaths)
        if (path.coupling == coupling)
            return path.bits;
    return kTriggerPathDc;
}

}  // namespace

// Clearing first drops pairs the calling thread left in its batch, which would otherwise go out
// ahead of the strobe. The data may hold at most 48 pairs, since with the two strobe writes more
// would pass the 50 of one batch and split the run.
void FpgaSequences::WriteStrobed(uint16_t strobe, std::span<const RegisterPair> data)
{
    // The FPGA takes the data on the strobe's rising edge.
    bus_.ClearWriteQueue();
    bus_.QueueWrite(strobe, 0);
    for (const RegisterPair& pair : data)
        bus_.QueueWrite(pair.reg, pair.value);
    bus_.QueueWrite(strobe, 1);
    bus_.FlushWriteQueue();
}

int FpgaSequences::LoadFrontEndWord(const _SysRunInfo* runInfo)
{
    if (runInfo == nullptr)
        return -1;
    uint32_t word = 0;
    for (size_t channel = 0; channel < std::size(kChannelFrontEnds); ++channel) {
        const ChannelFrontEnd& frontEnd = kChannelFrontEnds[channel];
        const int16_t index = ChannelField(*runInfo, channel, vf::kVoltsDivIndex);
        if (index < 0 || static_cast<size_t>(index) >= frontEnd.ranges.size()) {
            std::fprintf(stderr, "LoadFrontEndWord: CH%zu volts/div index %d is not a range\n", channel + 1, index);
            return -1;
        }
        const FrontEndRange& range = frontEnd.ranges[static_cast<size_t>(index)];
        // Both channels share one word, so the bits of their range tables must not overlap.
        word |= range.bitsA | range.bitsB;
        if (ChannelField(*runInfo, channel, vf::kCoupling) == kCouplingDc)
            word |= frontEnd.dcBit;
        if (ChannelField(*runInfo, channel, vf::kBandwidthLimit) == 1)
            word |= frontEnd.bandwidthLimitBit;
    }
    word |= TriggerPathBits(Load(Bytes(*runInfo), sf::kTrigCoupling));

    // Held until return, so the settling pause also keeps other sequences from starting. The word
    // is sent as 16 low and 8 high bits: 0xE0201 becomes 0x0201 and 0x0E.
    std::lock_guard lock(mutex_);
    const RegisterPair data[] = {
        {fpga_reg::kFrontEndLow, static_cast<uint16_t>(word & 0xFFFF)},
        {fpga_reg::kFrontEndHigh, static_cast<uint16_t>((word >> 16) & 0xFF)},
    };
    WriteStrobed(fpga_reg::kFrontEndStrobe, data);
    // Lets the front end settle.
    if (!IsMultiScope(*runInfo))
        bus_.BusClock().SleepFor(kFrontEndSettleMs);
    return 0;
}

void FpgaSequences::WriteDac(int channel, int value)
{
    if (channel < 0 || static_cast<size_t>(channel) >= kDacChannelBits.size() || value < 0 || value >= kDacLimit)
        return;
    // Channel 2 with value 100 gives 0x8000 | 0x1000 | 0x64 = 0x9064. A value that was too large
    // would change the select bits, which is why the check above drops it.
    const auto code = static_cast<uint16_t>(value | kDacWriteCommand | kDacChannelBits[static_cast<size_t>(channel)]);
    const RegisterPair data[] = {{fpga_reg::kSerialSelect, fpga_reg::kSelectDac}, {fpga_reg::kDacData, code}};
    std::lock_guard lock(mutex_);
    WriteStrobed(fpga_reg::kDacStrobe, data);
}

int FpgaSequences::ApplyChannelOrder(const _SysRunInfo* runInfo)
{
    if (runInfo == nullptr)
        return -1;
    uint16_t mask = Load(Bytes(*runInfo), sf::kSourceOnMask);
    // While stopped, a channel must be on now and also have been on in the acquisition.
    if (IsStopped(*runInfo))
        mask &= Load(Bytes(*runInfo), sf::kAcqOnMask);
    mask &= 0x3;
    const int16_t storedOrder = Load(Bytes(*runInfo), sf::kChannelOrder);
    const uint16_t order = storedOrder == 0 || storedOrder == 1 ? static_cast<uint16_t>(storedOrder) : 0;

    uint16_t orderValue = order;
    if (!IsMultiScope(*runInfo)) {
        switch (mask) {
        case 0x3:
            orderValue = order == 0 ? kOrderBothNormal : kOrderBothSwapped;
            break;
        case 0x1:
            orderValue = kOrderCh1Only;
            break;
        default:
            orderValue = kOrderOther;
            break;
        }
    }
    std::lock_guard lock(mutex_);
    bus_.WriteReg(fpga_reg::kChannelOrder, orderValue);
    // Moves the two channel bits to bits 2 and 3: both channels on, mask 3, gives 12.
    bus_.WriteReg(fpga_reg::kChannelEnable, static_cast<uint16_t>(mask * 4));
    return 0;
}

// Builds a bit and a level byte for each grounded channel: CH2 alone at position 128 gives mode 2
// and levels 0x8000. With no channel grounded both registers are still written, as 0, which clears
// an earlier setting.
int FpgaSequences::ApplyLevelCompare(const _SysRunInfo* runInfo)
{
    if (runInfo == nullptr)
        return -1;
    // A stopped frame keeps the position it was taken at.
    const LeField<int32_t> position = IsStopped(*runInfo) ? vf::kAcqPosition : vf::kPosition;
    uint16_t mode = 0;
    uint16_t levels = 0;
    for (size_t channel = 0; channel < 2; ++channel) {
        if (ChannelField(*runInfo, channel, vf::kCoupling) != kCouplingGround)
            continue;
        // The clamp keeps the level within its byte; a position of 300 becomes 255 and a negative
        // one 0, so CH1 cannot spill into CH2's byte.
        const int32_t code = std::clamp(ChannelField(*runInfo, channel, position), 0, 255);
        mode |= static_cast<uint16_t>(1u << channel);
        levels |= static_cast<uint16_t>(code << (8 * channel));
    }
    std::lock_guard lock(mutex_);
    bus_.WriteReg(fpga_reg::kGroundMask, mode);
    bus_.WriteReg(fpga_reg::kGroundLevels, levels);
    return 0;
}
