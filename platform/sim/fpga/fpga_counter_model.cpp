/*
 * Computes frequency-counter results from the signal's waveform and the current time instead of
 * counting as time passes. Register writes latch a 3-bit field and value for a channel together
 * with the time last given to Advance, and each status read works out gate, edges and periods
 * afresh in Measure. Of the six channels, the first counter follows one of 0..3 and the second 4
 * or 5.
 */
#include "platform/sim/fpga/fpga_counter_model.h"

#include <cmath>
#include <utility>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_state_text.h"
#include "platform/sim/fpga/signal_waveform.h"

namespace {

constexpr int kFirstCounterChannels = 4;
constexpr int kSharedSlotBit = 4;
constexpr uint16_t kFieldMask = 0x7;
constexpr uint16_t kLatchBit = 0x2;

// Where each counter's results are read, low half first.
struct ResultRegisters {
    uint16_t edges;
    uint16_t reference;
    uint16_t period;
};
constexpr ResultRegisters kFirstResults = {fpga_reg::kCounter1Edges, fpga_reg::kCounter1Reference, fpga_reg::kCounter1Periods};
constexpr ResultRegisters kSecondResults = {fpga_reg::kCounter2Edges, fpga_reg::kCounter2Reference,
                                           fpga_reg::kCounter2Periods};

constexpr uint16_t kFieldFixedGate = 0;
constexpr uint16_t kFieldLatchedGate = 2;
constexpr int64_t kFixedGateNs = 50'000'000;
// Signal periods the period result times, by the field's value.
constexpr std::array<double, 4> kPeriodsTimed = {2, 6, 12, 25};

// Counter channel → the input it counts; channels 2 and 3 have none.
constexpr std::array<std::optional<SimInput>, 6> kChannelInputs = {
    SimInput::Ch1, SimInput::Ch2, std::nullopt, std::nullopt, SimInput::Line, SimInput::Ext,
};

// The reference tick differs by channel: a 1 MHz signal has 250 ticks per period on channel 0 and
// 10 on channel 4.
double TickNs(int channel) { return channel <= 1 ? 4.0 : 100.0; }

// Saturates, because converting a double beyond the range of uint32_t is undefined behaviour.
uint32_t ToCount(double value) { return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value); }

// The high half sits two addresses above the low one: 0x00012345 reads as 0x2345 and then 0x0001.
// Nothing comes back for an address that is neither.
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
    return {static_cast<uint16_t>((registers[fieldReg] >> shift) & kFieldMask),
            static_cast<uint16_t>((registers[valueReg] >> shift) & kFieldMask)};
}

}  // namespace

void CounterModel::Advance(const FpgaRegisterFile&, int64_t nowNs)
{
    nowNs_ = nowNs;
    // Keeps the first time seen; Measure uses it as the write time of a channel whose field was
    // never written.
    if (!poweredUpNs_)
        poweredUpNs_ = nowNs;
}

void CounterModel::Latch(int channel, uint16_t field, uint16_t value)
{
    // Replaces the whole entry, latch times included, so a gate opened under the old field is not
    // reported under the new one.
    channels_[static_cast<size_t>(channel)] = {field, value, nowNs_, std::nullopt, std::nullopt};
}

void CounterModel::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    const uint16_t value = registers[reg];
    if (reg == fpga_reg::kFieldStrobe) {
        // Only bits going from 0 to 1 act: 0b0001 followed by 0b0011 gives 0b0010, which latches
        // channel 1 alone.
        const auto rising = static_cast<uint16_t>(value & ~previous);
        for (int channel = 0; channel < kFirstCounterChannels; ++channel) {
            if ((rising & (1u << channel)) == 0)
                continue;
            // Each channel has its own three bits in both registers; channel 2 uses bits 6..8.
            const auto [field, fieldValue] = Slot(registers, fpga_reg::kFieldA, fpga_reg::kFieldB, 3 * channel);
            Latch(channel, field, fieldValue);
            // When several bits rise in one write, the highest channel ends up selected.
            firstLatched_ = channel;
        }
        if ((rising & (1u << kSharedSlotBit)) != 0) {
            // The shared slot uses the same bits as channel 0, so the strobe bit decides whom the
            // contents are for. Both channels are latched, as which one is meant is settled at the
            // read.
            const auto [field, fieldValue] = Slot(registers, fpga_reg::kFieldA, fpga_reg::kFieldB, 0);
            Latch(4, field, fieldValue);
            Latch(5, field, fieldValue);
            secondLatched_ = true;
        }
    } else if (reg == fpga_reg::kPairStrobe && StrobeRose(previous, value)) {
        // A second way to set channel 1: in this register pair its slot starts at bit 0, not at
        // bit 3.
        const auto [field, fieldValue] = Slot(registers, fpga_reg::kPairA, fpga_reg::kPairB, 0);
        Latch(1, field, fieldValue);
        firstLatched_ = 1;
    } else if (reg == fpga_reg::kLatch && (value & ~previous & kLatchBit) != 0) {
        // Every channel is latched, selected or not. The old latch time must be saved before it is
        // overwritten: latches at 10 ms and 30 ms leave the gate 10..30 ms, and another at 45 ms
        // moves it to 30..45 ms.
        for (ChannelCounter& counter : channels_) {
            // The first latch after a field write only opens a gate.
            counter.gateStartNs = counter.lastLatchNs;
            counter.lastLatchNs = nowNs_;
        }
    }
}

std::optional<int> CounterModel::FirstCounterChannel(const FpgaRegisterFile& registers) const
{
    // Once a channel has been strobed, the trigger source no longer chooses; before that it does
    // so if it is 0..3.
    if (firstLatched_)
        return firstLatched_;
    const uint16_t source = registers[fpga_reg::kTriggerSource];
    return source < kFirstCounterChannels ? std::optional<int>(source) : std::nullopt;
}

std::optional<int> CounterModel::SecondCounterChannel(const FpgaRegisterFile& registers) const
{
    // Channels 4 and 5 share one field; the comparator source tells which input is meant.
    const uint16_t source = registers[fpga_reg::kTriggerSource];
    if (!secondLatched_ && source != 4 && source != 5)
        return std::nullopt;
    // After a strobe of the shared slot, a source other than 4 means channel 5.
    return source == 4 ? 4 : 5;
}

CounterModel::Counts CounterModel::Measure(std::optional<int> channel) const
{
    if (!channel)
        return {};
    const ChannelCounter& counter = channels_[static_cast<size_t>(*channel)];
    const int64_t writtenNs = counter.writtenNs.value_or(poweredUpNs_.value_or(nowNs_));
    std::optional<int64_t> gateStart;
    std::optional<int64_t> gateEnd;
    // This gate runs once, from the field write; reads after its 50 ms keep referring to the same
    // stretch of time.
    if (counter.field == kFieldFixedGate && nowNs_ >= writtenNs + kFixedGateNs) {
        gateStart = writtenNs;
        gateEnd = writtenNs + kFixedGateNs;
    } else if (counter.field == kFieldLatchedGate && counter.value < kPeriodsTimed.size() && counter.gateStartNs) {
        // The start is empty until a second latch has followed the field write, and by then the
        // last latch is set too.
        gateStart = counter.gateStartNs;
        gateEnd = counter.lastLatchNs;
    } else if (counter.field != kFieldFixedGate && counter.field != kFieldLatchedGate) {
        return {};
    }
    const std::optional<SimInput> input = kChannelInputs[static_cast<size_t>(*channel)];
    const Waveform signal = input ? Waveform(signals_.Get(*input)) : Waveform();
    Counts counts;
    // Set before the signal is looked at, so without a signal a finished gate still reports ready,
    // with zero counts.
    counts.countReady = gateStart.has_value();
    const double hz = signal.Frequency();
    if (hz <= 0)
        return counts;
    const double ticksPerPeriod = 1e9 / hz / TickNs(*channel);
    if (gateStart) {
        const int64_t edges = signal.PeriodStartsIn(*gateStart, *gateEnd);
        counts.edges = ToCount(static_cast<double>(edges));
        // The reference spans the whole periods counted, not the gate, so edges over reference
        // gives the frequency without an error from a partial period. At 1 kHz on channel 0, 50
        // edges give 50 · 250,000 = 12,500,000 ticks.
        counts.reference = ToCount(std::floor(edges * ticksPerPeriod));
    }
    if (counter.value < kPeriodsTimed.size()) {
        const double timed = kPeriodsTimed[counter.value];
        // The period result is timed from the field write and does not wait for the gate. Value 1
        // times 6 periods: at 1 kHz on channel 0 it is ready after 6 ms with 1,500,000 ticks.
        counts.periodReady = nowNs_ >= writtenNs + timed * 1e9 / hz;
        counts.period = counts.periodReady ? ToCount(std::floor(timed * ticksPerPeriod)) : 0;
    }
    return counts;
}

std::optional<uint16_t> CounterModel::ReadStatus(const FpgaRegisterFile& registers, uint16_t reg)
{
    const std::optional<int> first = FirstCounterChannel(registers);
    const std::optional<int> second = SecondCounterChannel(registers);
    if (reg == fpga_reg::kCounterReady) {
        uint16_t ready = 0;
        // The period bit comes first and the count bit right above it: channel 2 answers in bits 6
        // and 7, the second counter in bits 12 and 13 for either of its channels. Without a
        // channel nothing is ready, so the 0 used as its bit has no effect.
        const std::pair<std::optional<int>, int> counters[] = {{first, first ? 3 * *first : 0}, {second, 12}};
        for (const auto& [channel, periodBit] : counters) {
            const Counts counts = Measure(channel);
            if (counts.periodReady)
                ready |= static_cast<uint16_t>(1u << periodBit);
            if (counts.countReady)
                ready |= static_cast<uint16_t>(1u << (periodBit + 1));
        }
        return ready;
    }
    const struct {
        const ResultRegisters& registers;
        std::optional<int> channel;
    } counters[] = {{kFirstResults, first}, {kSecondResults, second}};
    for (const auto& counter : counters) {
        // Relies on edges being the lowest and period the highest register of a group; the 2 takes
        // in the high half of the period.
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
        // Without a channel the three lines are still written, as none, so the list keeps its
        // length.
        const ChannelCounter* counter = channel ? &channels_[static_cast<size_t>(*channel)] : nullptr;
        lines.push_back(StateLine(prefix + "_channel", ChannelText(channel)));
        lines.push_back(StateLine(prefix + "_field", counter ? std::to_string(counter->field) : "none"));
        lines.push_back(StateLine(prefix + "_value", counter ? std::to_string(counter->value) : "none"));
    }
}
