// The counter-channel fields and the hardware frequency counters.

#include <algorithm>

#include "core/fpga/fpga_sequences.h"

namespace {

constexpr int kFirstCounterChannels = 4;  // 0..3 share the first counter's registers
constexpr int kLastChannel = static_cast<int>(kCounterChannels) - 1;
// WriteStrobedPairLocked sends any slot but 1 to the first pair, so a channel above 1 would
// overwrite channel 0's fields.
constexpr int kLastAltChannel = 1;
constexpr int kBothChannelsMode = 1;
constexpr int kSharedSlotStrobeBit = 4;
constexpr uint16_t kFieldMask = 0x7;

// Where a counter channel's results are.
struct CounterRegisters {
    uint16_t periodReady;  // mask in fpga_reg::kCounterReady
    uint16_t countReady;
    uint16_t edgeCount;  // low halves; the high half is the next register
    uint16_t referenceCount;
    uint16_t periodCount;
};

constexpr CounterRegisters kSecondCounter = {1u << 12, 1u << 13, fpga_reg::kCounter2Edges, fpga_reg::kCounter2Reference,
                                             fpga_reg::kCounter2Periods};

// Each of the first four channels has three bits in the ready register, period ready first and
// count ready next: channel 2 gives 1 << 6 = 64 and 1 << 7 = 128.
CounterRegisters RegistersOf(int channel)
{
    if (channel >= kFirstCounterChannels)
        return kSecondCounter;
    return {static_cast<uint16_t>(1u << (3 * channel)), static_cast<uint16_t>(1u << (3 * channel + 1)),
            fpga_reg::kCounter1Edges, fpga_reg::kCounter1Reference, fpga_reg::kCounter1Periods};
}

// CH1 and CH2 count on a 250 MHz reference, the other inputs on 10 MHz.
bool IsFastChannel(int channel) { return channel <= 1; }
// Must stay the inverse of TickSeconds (1 / 2.5e8 is 4 ns), since the count path uses one and the
// period path the other.
double ReferenceHz(int channel) { return IsFastChannel(channel) ? 2.5e8 : 1e7; }
double TickSeconds(int channel) { return IsFastChannel(channel) ? 4e-9 : 100e-9; }

// More edges than this in the 1 s gate are counted; fewer are timed over whole periods.
constexpr uint32_t kCountPathMinimum = 800;
constexpr int64_t kCounterReadIntervalMs = 1000;
constexpr uint16_t kLatchAllCounters = 255;
constexpr uint16_t kLatchAltCounters = 3;

// The 50 ms gate of a fresh measurement.
constexpr double kFastGateSeconds = 0.05;
constexpr double kFastGateReferenceHz = 12500000.186;
constexpr double kFastGateTickSeconds = 2e-9;
constexpr double kFastGatePeriodPathMaxHz = 100.0;
constexpr uint16_t kMeasuredGateCode = 3;
constexpr int kStatusPolls = 1001;
constexpr int64_t kStatusPollMs = 1;

// Picks the largest period count in kCounterThresholds that still fits in about 1 s: 12 Hz gets
// code 2, and 12 periods at 12 Hz take 1 s. Below 2 Hz even the 2 periods of code 0 take longer.
uint16_t GateCodeFor(double hz)
{
    if (hz < 6)
        return 0;
    if (hz < 12)
        return 1;
    if (hz < 25)
        return 2;
    return 3;
}

bool IsGateCode(int field, int value)
{
    return field == kCounterFieldGateCode && value >= 0 && value < kCounterGateCodes;
}

}  // namespace

// How ReadCounters and its MultiScope form differ.
struct FpgaSequences::CounterReadout {
    int lastChannel;
    uint16_t latchValue;
    uint16_t missedStatus;
    // Called with mutex_ held, so it must use the Locked writers; taking the non-recursive mutex
    // again would deadlock.
    void (*writeGate)(FpgaSequences& self, int channel, uint16_t gate);
};

// How MeasureChannels and its MultiScope form differ.
struct FpgaSequences::CounterMeasurement {
    int lastChannel;
    void (*setField)(FpgaSequences& self, int channel, int field, int value);
};

void FpgaSequences::RecordFieldChange(int channel, int field, int value)
{
    fieldStampMs_ = bus_.BusClock().NowMs();
    // The read-out must know the gate code the counter was last given.
    if (!IsGateCode(field, value))
        return;
    const auto gate = static_cast<uint16_t>(value);
    // Channels 4 and 5 share one hardware slot, so a write for one changes the gate of both.
    if (channel >= kFirstCounterChannels)
        std::fill(gateCodes_.begin() + kFirstCounterChannels, gateCodes_.end(), gate);
    else
        gateCodes_[static_cast<size_t>(channel)] = gate;
}

// Changes one channel's three bits in the A and B shadows and resends the whole registers, which
// keeps the other channels' bits. Channel 1, field 2, value 3 puts 2 << 3 = 16 in A and 3 << 3 =
// 24 in B, then pulses strobe bit 1. The data must go out before the strobe.
void FpgaSequences::SetChannelFieldLocked(int channel, int field, int value)
{
    if (channel < 0 || channel > kLastChannel)
        return;
    const bool shared = channel >= kFirstCounterChannels;
    const int shift = shared ? 0 : 3 * channel;
    const auto slotMask = static_cast<uint16_t>(kFieldMask << shift);
    const auto strobeBit = static_cast<uint16_t>(1u << (shared ? kSharedSlotStrobeBit : channel));
    fieldShadowA_ = static_cast<uint16_t>((fieldShadowA_ & ~slotMask) | ((field & kFieldMask) << shift));
    fieldShadowB_ = static_cast<uint16_t>((fieldShadowB_ & ~slotMask) | ((value & kFieldMask) << shift));
    bus_.WriteReg(fpga_reg::kFieldA, fieldShadowA_);
    bus_.WriteReg(fpga_reg::kFieldB, fieldShadowB_);
    // The bit may already be set: set, clear and set again gives a rising edge either way.
    for (const bool set : {true, false, true}) {
        fieldShadowStrobe_ = static_cast<uint16_t>(set ? fieldShadowStrobe_ | strobeBit
                                                       : fieldShadowStrobe_ & ~strobeBit);
        bus_.WriteReg(fpga_reg::kFieldStrobe, fieldShadowStrobe_);
    }
    // Masked like the register bits, so that the kept code is what the counter was given: a value
    // of 9 goes out and is recorded as 1.
    RecordFieldChange(channel, field & kFieldMask, value & kFieldMask);
}

void FpgaSequences::SetChannelField(int channel, int field, int value)
{
    std::lock_guard lock(mutex_);
    SetChannelFieldLocked(channel, field, value);
}

void FpgaSequences::WriteStrobedPairLocked(int slot, uint16_t a, uint16_t b)
{
    const bool second = slot == 1;
    const uint16_t strobe = second ? fpga_reg::kPairStrobe : fpga_reg::kFieldStrobe;
    bus_.WriteReg(second ? fpga_reg::kPairA : fpga_reg::kFieldA, a);
    bus_.WriteReg(second ? fpga_reg::kPairB : fpga_reg::kFieldB, b);
    for (const uint16_t level : {1, 0, 1})
        bus_.WriteReg(strobe, level);
    // The first pair uses the same registers as SetChannelFieldLocked, and these writes replaced
    // the bits of all its channels. Without this update the next field change would send stale
    // bits back.
    if (!second) {
        fieldShadowA_ = a;
        fieldShadowB_ = b;
        fieldShadowStrobe_ = 1;
    }
    RecordFieldChange(second ? 1 : 0, a & kFieldMask, b & kFieldMask);
}

void FpgaSequences::WriteStrobedPair(int slot, uint16_t a, uint16_t b)
{
    std::lock_guard lock(mutex_);
    WriteStrobedPairLocked(slot, a, b);
}

void FpgaSequences::ResetStrobedPairs()
{
    std::lock_guard lock(mutex_);
    WriteStrobedPairLocked(0, kCounterFieldGateCode, 0);
    WriteStrobedPairLocked(1, kCounterFieldGateCode, 0);
}

uint32_t FpgaSequences::ReadCount32(uint16_t lowRegister)
{
    // A failed half reads as all ones.
    const int low = bus_.ReadReg(lowRegister);
    const int high = bus_.ReadReg(static_cast<uint16_t>(lowRegister + 2));
    const uint32_t lowHalf = low < 0 ? 0xFFFFu : static_cast<uint32_t>(low);
    const uint32_t highHalf = high < 0 ? 0xFFFF0000u : static_cast<uint32_t>(high) << 16;
    return highHalf | lowHalf;
}

// Any one bit of the mask is enough, and a failed read counts as not ready. The first poll comes
// at once and 1000 more follow 1 ms apart, so the caller's hold on mutex_ can block other
// sequences for about 1 s.
bool FpgaSequences::PollCounterStatus(uint16_t mask)
{
    for (int poll = 0; poll < kStatusPolls; ++poll) {
        if (poll > 0)
            bus_.BusClock().SleepFor(kStatusPollMs);
        const int ready = bus_.ReadReg(fpga_reg::kCounterReady);
        if (ready >= 0 && (ready & mask) != 0)
            return true;
    }
    return false;
}

// Takes one channel's result, chooses counting or timing by the edge count, and writes the gate
// code for the next reading. When no count is ready only the status changes: freq keeps the
// caller's value and the gate is not rewritten.
void FpgaSequences::ReadCounterChannel(const CounterReadout& readout, int channel, double& freq, uint16_t& status)
{
    const CounterRegisters regs = RegistersOf(channel);
    const int ready = bus_.ReadReg(fpga_reg::kCounterReady);
    if (ready < 0 || (ready & regs.countReady) == 0) {
        status = kCounterNotReady;
        return;
    }
    const uint32_t count = ReadCount32(regs.edgeCount);
    const uint16_t gate = gateCodes_[static_cast<size_t>(channel)];
    status = 0;
    if (count == 0) {
        freq = 0;
        readout.writeGate(*this, channel, 0);
    } else if (count > kCountPathMinimum) {
        const uint32_t reference = ReadCount32(regs.referenceCount);
        // Scales the count by the measured gate length: 1000 edges over 250000000 ticks on CH1
        // give 1000 * 2.5e8 / 250000000 = 1000 Hz. With a zero reference the count itself serves
        // as hertz, the gate being nominally 1 s.
        freq = reference == 0 ? count : count * ReferenceHz(channel) / reference;
        readout.writeGate(*this, channel, gate);
    } else if ((ready & regs.periodReady) != 0) {
        const uint32_t period = ReadCount32(regs.periodCount);
        // The code kept from before this reading says how many periods were timed. With code 3 on
        // CH1, 25 periods in 125000000 ticks of 4 ns take 0.5 s, which gives 50 Hz.
        freq = period == 0 ? 0.0 : kCounterThresholds[gate] / (period * TickSeconds(channel));
        readout.writeGate(*this, channel, period == 0 ? 0 : GateCodeFor(freq));
    } else {
        // Edges came but the timed periods are not complete. Each miss lowers the gate code by
        // one, down to 0, so that fewer periods are needed next time: 25, then 12, 6 and 2.
        ++missCounts_[static_cast<size_t>(channel)];
        freq = 0;
        readout.writeGate(*this, channel, gate > 0 ? static_cast<uint16_t>(gate - 1) : 0);
        status = readout.missedStatus;
    }
}

int FpgaSequences::ReadCountersWith(const CounterReadout& readout, int mode, int channel, CounterFrequencies freq,
                                    CounterStatuses status)
{
    // Mode 1 ignores channel, so only the other modes check it. A bad channel returns with freq,
    // status and the stamp untouched.
    if (mode != kBothChannelsMode && (channel < 0 || channel > readout.lastChannel))
        return -1;
    std::lock_guard lock(mutex_);
    const int64_t now = bus_.BusClock().NowMs();
    // ReadCounters and ReadCountersAlt share this stamp. A refused call does not move it, so
    // asking too often cannot put off the next reading; a gap of exactly 1000 ms is accepted.
    if (counterStampMs_ && now - *counterStampMs_ < kCounterReadIntervalMs) {
        std::fill(status.begin(), status.end(), kCounterNotReady);
        return -1;
    }
    counterStampMs_ = now;

    // The latch sequence starts with a read of the adjust result.
    bus_.ReadReg(fpga_reg::kComparatorLatch);
    for (const uint16_t level : {uint16_t{0}, readout.latchValue, uint16_t{0}})
        bus_.WriteReg(fpga_reg::kLatch, level);

    const int first = mode == kBothChannelsMode ? 0 : channel;
    const int last = mode == kBothChannelsMode ? 1 : channel;
    for (int one = first; one <= last; ++one)
        ReadCounterChannel(readout, one, freq[static_cast<size_t>(one)], status[static_cast<size_t>(one)]);
    return 0;
}

int FpgaSequences::ReadCounters(int mode, int channel, CounterFrequencies freq, CounterStatuses status)
{
    static constexpr CounterReadout kReadout{
        kLastChannel, kLatchAllCounters, kCounterMissed, [](FpgaSequences& self, int one, uint16_t gate) {
            self.SetChannelFieldLocked(one, kCounterFieldGateCode, gate);
        }};
    return ReadCountersWith(kReadout, mode, channel, freq, status);
}

int FpgaSequences::ReadCountersAlt(int mode, int channel, CounterFrequencies freq, CounterStatuses status)
{
    static constexpr CounterReadout kReadout{
        kLastAltChannel, kLatchAltCounters, kCounterMissedAlt, [](FpgaSequences& self, int one, uint16_t gate) {
            self.WriteStrobedPairLocked(one, kCounterFieldGateCode, gate);
        }};
    return ReadCountersWith(kReadout, mode, channel, freq, status);
}

// Puts the channel on the 50 ms gate, waits for the count, then refines it by timing or by the
// reference. Unlike ReadCounterChannel it writes freq on every path. A channel can wait twice, so
// mode 1 can hold mutex_ for about 4 s.
void FpgaSequences::MeasureChannel(const CounterMeasurement& measurement, int channel, double& freq,
                                   uint16_t& status)
{
    const CounterRegisters regs = RegistersOf(channel);
    measurement.setField(*this, channel, kCounterFieldFastGate, 0);
    // Every exit goes through here, timeouts included, so the channel does not stay on the fast
    // gate and the kept gate code becomes 3.
    const auto finish = [&](double hz, uint16_t result) {
        measurement.setField(*this, channel, kCounterFieldGateCode, kMeasuredGateCode);
        freq = hz;
        status = result;
    };
    if (!PollCounterStatus(regs.countReady))
        return finish(0, kCounterNotReady);
    double hz = ReadCount32(regs.edgeCount) / kFastGateSeconds;
    // One edge is worth 20 Hz on this gate, too coarse for slow signals: 5 edges are 100 Hz and
    // lead to timing, while 6 edges are 120 Hz and stay counted.
    if (hz <= kFastGatePeriodPathMaxHz) {
        if (!PollCounterStatus(regs.periodReady))
            return finish(0, kCounterNotReady);
        const uint32_t period = ReadCount32(regs.periodCount);
        hz = period == 0 ? 0.0 : 1.0 / (period * kFastGateTickSeconds);
    } else if (const uint32_t reference = ReadCount32(regs.referenceCount); reference != 0) {
        // Corrects for the real gate length: a reference count above the nominal 12500000 means a
        // longer gate and lowers the result in proportion. With a zero reference the nominal rate
        // stands.
        hz = hz * kFastGateReferenceHz / reference;
    }
    finish(hz, 0);
}

int FpgaSequences::MeasureWith(const CounterMeasurement& measurement, int mode, int channel, CounterFrequencies freq,
                               CounterStatuses status)
{
    if (mode != kBothChannelsMode && (channel < 0 || channel > measurement.lastChannel))
        return -1;
    std::lock_guard lock(mutex_);
    const int first = mode == kBothChannelsMode ? 0 : channel;
    const int last = mode == kBothChannelsMode ? 1 : channel;
    for (int one = first; one <= last; ++one)
        MeasureChannel(measurement, one, freq[static_cast<size_t>(one)], status[static_cast<size_t>(one)]);
    return 0;
}

int FpgaSequences::MeasureChannels(int mode, int channel, CounterFrequencies freq, CounterStatuses status)
{
    static constexpr CounterMeasurement kMeasurement{
        kLastChannel, [](FpgaSequences& self, int one, int field, int value) {
            self.SetChannelFieldLocked(one, field, value);
        }};
    return MeasureWith(kMeasurement, mode, channel, freq, status);
}

int FpgaSequences::MeasureChannelsAlt(int mode, int channel, CounterFrequencies freq, CounterStatuses status)
{
    static constexpr CounterMeasurement kMeasurement{
        kLastAltChannel, [](FpgaSequences& self, int one, int field, int value) {
            self.WriteStrobedPairLocked(one, static_cast<uint16_t>(field), static_cast<uint16_t>(value));
        }};
    return MeasureWith(kMeasurement, mode, channel, freq, status);
}

uint16_t FpgaSequences::GateCode(int channel) const
{
    std::lock_guard lock(mutex_);
    return channel >= 0 && channel <= kLastChannel ? gateCodes_[static_cast<size_t>(channel)] : 0;
}

uint16_t FpgaSequences::MissCount(int channel) const
{
    std::lock_guard lock(mutex_);
    return channel >= 0 && channel <= kLastChannel ? missCounts_[static_cast<size_t>(channel)] : 0;
}

std::optional<int64_t> FpgaSequences::FieldChangeStamp() const
{
    std::lock_guard lock(mutex_);
    return fieldStampMs_;
}
