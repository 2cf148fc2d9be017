/*
 * Simulates two frequency counters without any running time: results are computed afresh at each
 * status read from the latched gate settings and the signal as it is then. OnWrite copies 3-bit
 * slots into fields_ and notes what was latched; ReadStatus picks each counter's channel, has
 * Measure work out the counts and returns the half asked for. Field and value registers must be
 * written before their strobe, as later changes to them count only from the next rising edge.
 */
#include "platform/sim/fpga_counter_model.h"

#include <cmath>
#include <utility>

#include "platform/sim/fpga_state_text.h"

namespace {

constexpr uint16_t kRegComparatorSource = 48;
constexpr uint16_t kRegFieldStrobe = 106;
constexpr uint16_t kRegFieldA = 108;
constexpr uint16_t kRegFieldB = 110;
constexpr uint16_t kRegPairStrobe = 114;
constexpr uint16_t kRegPairA = 286;
constexpr uint16_t kRegPairB = 288;
constexpr uint16_t kRegReady = 0x312;

constexpr int kFirstCounterChannels = 4;
constexpr int kSharedSlotBit = 4;
constexpr uint16_t kFieldMask = 0x7;

// Where each counter's results are read, low half first.
struct ResultRegisters {
    uint16_t edges;
    uint16_t reference;
    uint16_t period;
};
constexpr ResultRegisters kFirstResults = {0x326, 0x32A, 0x32E};
constexpr ResultRegisters kSecondResults = {0x354, 0x358, 0x35C};

constexpr uint16_t kFieldFastGate = 0;
constexpr uint16_t kFieldSlowGate = 2;
constexpr double kFastGateSeconds = 0.05;
// 0.05 s of a 250 MHz reference; the period below is timed in finer 2 ns ticks.
constexpr uint32_t kFastGateReference = 12500000;
constexpr double kFastGateTicksPerSecond = 5e8;
// Signal periods timed at gate codes 0..3.
constexpr std::array<double, 4> kGateThresholds = {2, 6, 12, 25};

// Counter channel → the input it counts; channels 2 and 3 have none.
constexpr std::array<std::optional<SimInput>, 6> kChannelInputs = {
    SimInput::Ch1, SimInput::Ch2, std::nullopt, std::nullopt, SimInput::Line, SimInput::Ext,
};

bool IsFastChannel(int channel) { return channel <= 1; }

// Saturates, because converting a double beyond the uint32_t range is undefined. Callers pass no
// negative values.
uint32_t ToCount(double value) { return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value); }

// The high half sits two register numbers above the low one: for 0x326 it is 0x328. Nothing is
// returned for another register, so the caller can try the next result.
std::optional<uint16_t> Half(uint32_t value, uint16_t lowRegister, uint16_t reg)
{
    if (reg == lowRegister)
        return static_cast<uint16_t>(value & 0xFFFF);
    if (reg == lowRegister + 2)
        return static_cast<uint16_t>(value >> 16);
    return std::nullopt;
}

std::string ChannelText(std::optional<int> channel) { return channel ? std::to_string(*channel) : "none"; }

// The 3-bit slot at `shift` of a field register and a value register.
std::pair<uint16_t, uint16_t> Slot(const FpgaRegisterFile& registers, uint16_t fieldReg, uint16_t valueReg, int shift)
{
    // With shift 6 for channel 2, a field register of 0x0080 gives 0x80 >> 6 = 2, the slow gate.
    return {static_cast<uint16_t>((registers[fieldReg] >> shift) & kFieldMask),
            static_cast<uint16_t>((registers[valueReg] >> shift) & kFieldMask)};
}

}  // namespace

void CounterModel::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    const uint16_t value = registers[reg];
    if (reg == kRegFieldStrobe) {
        // Only bits going from 0 to 1 latch: previous 0x1 and value 0x5 leave 0x4, so channel 2
        // latches and channel 0 keeps its old setting.
        const auto rising = static_cast<uint16_t>(value & ~previous);
        for (int channel = 0; channel < kFirstCounterChannels; ++channel) {
            if ((rising & (1u << channel)) == 0)
                continue;
            const auto [field, fieldValue] = Slot(registers, kRegFieldA, kRegFieldB, 3 * channel);
            fields_[static_cast<size_t>(channel)] = {field, fieldValue};
            // When one write raises several bits, the highest of channels 0 to 3 ends up as the
            // one measured.
            firstLatched_ = channel;
        }
        if ((rising & (1u << kSharedSlotBit)) != 0) {
            const auto [field, fieldValue] = Slot(registers, kRegFieldA, kRegFieldB, 0);
            fields_[4] = {field, fieldValue};
            fields_[5] = fields_[4];
            secondLatched_ = true;
        }
    } else if (reg == kRegPairStrobe && StrobeRose(previous, value)) {
        // Channel 1 comes from slot 0 of this register pair, not from slot 1 as with the field
        // strobe.
        const auto [field, fieldValue] = Slot(registers, kRegPairA, kRegPairB, 0);
        fields_[1] = {field, fieldValue};
        firstLatched_ = 1;
    }
}

std::optional<int> CounterModel::FirstCounterChannel(const FpgaRegisterFile& registers) const
{
    // Once a channel has been latched, the comparator source no longer matters to this counter.
    if (firstLatched_)
        return firstLatched_;
    const uint16_t source = registers[kRegComparatorSource];
    return source < kFirstCounterChannels ? std::optional<int>(source) : std::nullopt;
}

std::optional<int> CounterModel::SecondCounterChannel(const FpgaRegisterFile& registers) const
{
    // Channels 4 and 5 share one field; the comparator source tells which input is meant.
    const uint16_t source = registers[kRegComparatorSource];
    // Without a latch the counter is idle unless the source is 4 or 5. After one it always has a
    // channel: source 4 means 4, and any other source, even 0, means 5.
    if (!secondLatched_ && source != 4 && source != 5)
        return std::nullopt;
    return source == 4 ? 4 : 5;
}

CounterModel::Counts CounterModel::Measure(std::optional<int> channel) const
{
    if (!channel)
        return {};
    const LatchedField latched = fields_[static_cast<size_t>(*channel)];
    const bool slowGate = latched.field == kFieldSlowGate;
    // A slot can hold 0 to 7, but there are only four gate codes; this check also keeps the index
    // into kGateThresholds in range. The fast gate ignores the value.
    if ((latched.field != kFieldFastGate && !slowGate) || (slowGate && latched.value >= kGateThresholds.size()))
        return {};
    const std::optional<SimInput> input = kChannelInputs[static_cast<size_t>(*channel)];
    // A channel without input or frequency still reports ready, with zero counts, and the
    // divisions below never see zero.
    const double hz = input ? CountedFrequency(signals_.Get(*input)) : 0.0;
    if (hz <= 0)
        return {true, 0, 0, 0};
    // At 1 kHz this gives 50 edges, 12500000 reference ticks and a period of 5e8 / 1000 = 500000
    // ticks.
    if (!slowGate)
        return {true, ToCount(std::floor(hz * kFastGateSeconds)), kFastGateReference,
                ToCount(std::round(kFastGateTicksPerSecond / hz))};
    // Both references span one second: 250000000 ticks of 4 ns or 10000000 of 100 ns. CH1 at 1 kHz
    // with gate code 1 times 6 periods, 6 ms, which is 1500000 ticks of 4 ns.
    const bool fast = IsFastChannel(*channel);
    const double tickSeconds = fast ? 4e-9 : 100e-9;
    return {true, ToCount(std::floor(hz)), fast ? 250000000u : 10000000u,
            ToCount(std::round(kGateThresholds[latched.value] / (hz * tickSeconds)))};
}

std::optional<uint16_t> CounterModel::ReadStatus(const FpgaRegisterFile& registers, uint16_t reg)
{
    const std::optional<int> first = FirstCounterChannel(registers);
    const std::optional<int> second = SecondCounterChannel(registers);
    if (reg == kRegReady) {
        uint16_t ready = 0;
        // Two bits per channel, three apart: channel 2 sets 0x00C0. Ready implies that a channel
        // exists, so the dereference holds; channel 3 reaches bit 10, clear of the second
        // counter's bits 12 and 13.
        if (Measure(first).ready)
            ready |= static_cast<uint16_t>(0x3u << (3 * *first));
        if (Measure(second).ready)
            ready |= 0x3u << 12;
        return ready;
    }
    const struct {
        const ResultRegisters& registers;
        std::optional<int> channel;
    } counters[] = {{kFirstResults, first}, {kSecondResults, second}};
    for (const auto& counter : counters) {
        // The span runs to the high half of the period, so the first counter covers 0x326 to
        // 0x330. An odd number inside it matches no half and ends as nothing.
        if (reg < counter.registers.edges || reg > counter.registers.period + 2)
            continue;
        const Counts counts = Measure(counter.channel);
        for (const auto& [value, low] : {std::pair{counts.edges, counter.registers.edges},
                                          std::pair{counts.reference, counter.registers.reference},
                                          std::pair{counts.period, counter.registers.period}})
            if (const std::optional<uint16_t> half = Half(value, low, reg))
                return half;
    }
    return std::nullopt;
}

void CounterModel::AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const
{
    const std::optional<int> counters[] = {FirstCounterChannel(registers), SecondCounterChannel(registers)};
    for (size_t index = 0; index < std::size(counters); ++index) {
        const std::string prefix = "counter" + std::to_string(index + 1);
        const std::optional<int> channel = counters[index];
        // A channel chosen by the comparator source alone shows field 0 and value 0, the defaults
        // Measure works with too.
        const LatchedField* latched = channel ? &fields_[static_cast<size_t>(*channel)] : nullptr;
        lines.push_back(StateLine(prefix + "_channel", ChannelText(channel)));
        lines.push_back(StateLine(prefix + "_field", latched ? std::to_string(latched->field) : "none"));
        lines.push_back(StateLine(prefix + "_value", latched ? std::to_string(latched->value) : "none"));
    }
}
