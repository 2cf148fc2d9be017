/*
 * Turns the 24-bit front-end word into each channel's range, coupling and bandwidth limit and the
 * kind of trigger path, and reports them as state lines. A rising strobe joins the word from two
 * registers, keeps it and decodes it into the setting. The report decodes the kept word again
 * instead of printing the setting, so it can say "unknown" where the setting still holds an
 * earlier range. The routing decoder keeps no state and reads its registers when asked for a
 * report.
 */
#include "platform/sim/fpga/fpga_front_end_decoder.h"

#include <array>
#include <cstdio>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_state_text.h"

namespace {

// The attenuator and gain bits each volts/div index of a channel switches in, as the
// hardware decodes them (indexes 2..16; 2 and 3 share one analog range).
struct RangeSwitches {
    int index;
    uint32_t ch1;
    uint32_t ch2;
};
constexpr RangeSwitches kRangeSwitches[] = {
    {2, 0x20, 0x0100},  {3, 0x20, 0x0100},  {4, 0xA0, 0x8100},  {5, 0x00, 0x0000},  {6, 0x80, 0x8000},
    {7, 0x40, 0x4000},  {8, 0xC0, 0xC000},  {9, 0x84, 0x9000},  {10, 0x44, 0x5000}, {11, 0xC4, 0xD000},
    {12, 0x82, 0x8400}, {13, 0x42, 0x4400}, {14, 0xC2, 0xC400}, {15, 0x86, 0x9400}, {16, 0x46, 0x5400},
};

// What tells one channel's part of the word from the other's. The member pointer picks the column
// of kRangeSwitches to compare, so the same search serves both channels. The range mask has to
// cover the bits used in that column, or rows with a bit outside it could never match.
struct ChannelBits {
    const char* prefix;
    uint32_t rangeMask;
    uint32_t RangeSwitches::*switches;
    uint32_t dc;
    uint32_t bandwidthLimit;
};
constexpr ChannelBits kChannels[] = {
    {"ch1", 0x26 | 0xC0, &RangeSwitches::ch1, 0x1, 0x10},
    {"ch2", 0x1500 | 0xC000, &RangeSwitches::ch2, 0x200, 0x2000},
};

struct TriggerPath {
    uint32_t bits;  // bits 16..19
    const char* name;
    bool removesDc;
};
constexpr TriggerPath kTriggerPaths[] = {
    {0xE, "DC", false}, {0xC, "AC", true}, {0xF, "HF-reject", false}, {0x8, "LF-reject", true},
    {0x6, "noise-reject", false},
};

// The first index whose switches the word sets; 2 and 3 share theirs and count as 3.
std::optional<int> RangeIndex(const ChannelBits& channel, uint32_t word)
{
    // The mask drops the coupling and limit bits before the comparison: for CH1, 0x85 & 0xE6 is
    // 0x84, index 9, with DC coupling in the bit dropped. A pattern in no row, such as 0xE6, gives
    // nothing.
    for (const RangeSwitches& range : kRangeSwitches)
        if (range.*channel.switches == (word & channel.rangeMask))
            return range.index == 2 ? 3 : range.index;
    return std::nullopt;
}

// Null when bits 16..19 match no row, as in an all-zero word; callers must check. 0x0C0000 gives
// 0xC, the AC path.
const TriggerPath* FindTriggerPath(uint32_t word)
{
    for (const TriggerPath& path : kTriggerPaths)
        if (path.bits == ((word >> 16) & 0xF))
            return &path;
    return nullptr;
}

// "9", "2/3" for a shared range, or "unknown".
std::string RangeIndexes(const ChannelBits& channel, uint32_t word)
{
    std::string indexes;
    for (const RangeSwitches& range : kRangeSwitches) {
        if (range.*channel.switches != (word & channel.rangeMask))
            continue;
        if (!indexes.empty())
            indexes += '/';
        indexes += std::to_string(range.index);
    }
    return indexes.empty() ? "unknown" : indexes;
}

std::string TriggerPathName(uint32_t word)
{
    const TriggerPath* path = FindTriggerPath(word);
    return path ? path->name : "unknown";
}

std::string EnabledChannels(uint16_t value)
{
    const bool ch1 = (value & 0x4) != 0;
    const bool ch2 = (value & 0x8) != 0;
    if (ch1 && ch2)
        return "CH1+CH2";
    return ch1 ? "CH1" : ch2 ? "CH2" : "none";
}

}  // namespace

// An all-zero word matches index 5 on both channels, with AC coupling and no limit. word_ stays
// empty, so the report says "none" until a real load.
FrontEndDecoder::FrontEndDecoder() { Decode(0); }

void FrontEndDecoder::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    // The data registers are read only at this edge, so they must be written before the strobe,
    // and the strobe must go back to 0 before it can load again.
    if (reg != fpga_reg::kFrontEndStrobe || !StrobeRose(previous, registers[reg]))
        return;
    // Only the low byte of the high register counts: low 0x0084 and high 0x000E give 0x0E0084,
    // which is CH1 index 9, CH2 index 5 and the DC trigger path.
    word_ = registers[fpga_reg::kFrontEndLow] | static_cast<uint32_t>(registers[fpga_reg::kFrontEndHigh] & 0xFF) << 16;
    ++loads_;
    Decode(*word_);
}

void FrontEndDecoder::Decode(uint32_t word)
{
    // kChannels and setting_.channels share this index, so both must list CH1 first.
    for (size_t index = 0; index < std::size(kChannels); ++index) {
        const ChannelBits& bits = kChannels[index];
        ChannelFrontEnd& channel = setting_.channels[index];
        // An unmatched pattern keeps the range of the previous load, while coupling and bandwidth
        // limit below still follow the new word.
        if (const std::optional<int> range = RangeIndex(bits, word))
            channel.range = *range;
        else
            std::fprintf(stderr, "virtual FPGA: front-end word %s sets no %s range; it stays at index %d\n",
                         FpgaHex(word, 6).c_str(), bits.prefix, channel.range);
        channel.dc = (word & bits.dc) != 0;
        channel.bandwidthLimit = (word & bits.bandwidthLimit) != 0;
    }
    const TriggerPath* path = FindTriggerPath(word);
    // An unknown path counts as one that lets DC through.
    setting_.acTriggerPath = path != nullptr && path->removesDc;
}

void FrontEndDecoder::AppendState(const FpgaRegisterFile&, std::vector<std::string>& lines) const
{
    lines.push_back(StateLine("front_end_loads", loads_));
    lines.push_back(StateLine("front_end_word", word_ ? FpgaHex(*word_, 6) : "none"));
    for (const ChannelBits& channel : kChannels) {
        const std::string prefix = channel.prefix;
        const auto bit = [this](uint32_t mask, const char* set, const char* clear) {
            return !word_ ? "none" : (*word_ & mask) != 0 ? set : clear;
        };
        lines.push_back(StateLine(prefix + "_range_index", word_ ? RangeIndexes(channel, *word_) : "none"));
        lines.push_back(StateLine(prefix + "_coupling", bit(channel.dc, "DC", "AC")));
        lines.push_back(StateLine(prefix + "_bw_limit", bit(channel.bandwidthLimit, "1", "0")));
    }
    lines.push_back(StateLine("trigger_path", word_ ? TriggerPathName(*word_) : "none"));
}

void ChannelRoutingDecoder::AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const
{
    const uint16_t ground = registers[fpga_reg::kGroundMask];
    const uint16_t levels = registers[fpga_reg::kGroundLevels];
    lines.push_back(StateLine("enabled_channels", EnabledChannels(registers[fpga_reg::kChannelEnable])));
    lines.push_back(StateLine("channel_order", registers[fpga_reg::kChannelOrder]));
    lines.push_back(StateLine("ground_ch1", (ground & 0x1) != 0));
    lines.push_back(StateLine("ground_ch2", (ground & 0x2) != 0));
    lines.push_back(StateLine("ground_level_ch1", levels & 0xFFu));
    // Both levels share one register, a byte each: 0x8040 reports 64 for CH1 and 128 for CH2.
    lines.push_back(StateLine("ground_level_ch2", levels >> 8));
}
