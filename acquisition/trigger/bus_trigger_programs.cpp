// The serial-bus trigger programmers: each packs its bus settings into register words and
// sends them as one batch, keeping the batch as the bus's register image.

#include <vector>

#include "acquisition/horizontal/fixed_point_timing.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "platform/fpga_registers.h"

namespace {

// Packs each bus's trigger settings into 16-bit register writes, collected in a Batch and handed
// to SendBusBatch. That call queues and flushes them as one group, then keeps them as the bus's
// shadow for GetBusShadow. The programmers take a fresh copy of their settings from the bound
// source on each call, so a setting changed later reaches the registers only on the next run.
// Without a bound source they return early, leaving registers and shadow as they were. CAN, LIN
// and SPI share the pattern registers, so the shadow of an earlier bus can differ from what those
// registers hold now.
constexpr uint16_t kModeFlag10 = 1u << 10;
// Data bytes d0..d15 in pairs, first byte of a pair in the high half.
constexpr std::array<uint16_t, 8> kPatternRegisters{
    fpga_reg::kSpiDataWords + 6, fpga_reg::kSpiDataWords + 4, fpga_reg::kSpiDataWords + 2, fpga_reg::kSpiDataWords,
    fpga_reg::kSpiMaskWords + 6, fpga_reg::kSpiMaskWords + 4, fpga_reg::kSpiMaskWords + 2, fpga_reg::kSpiMaskWords};

class Batch {
public:
    // Keeps only the low 16 bits, so a packed field that grows past bit 15 loses its top without
    // notice: 0x12345 is stored as 0x2345.
    void Add(uint16_t reg, uint32_t value) { writes_.push_back({reg, static_cast<uint16_t>(value)}); }
    void Add32(uint16_t low, uint32_t value)
    {
        // Register addresses advance by 2 per 16-bit word: 0x00012345 puts 0x2345 at `low` and
        // 0x0001 at `low` + 2.
        Add(low, value & 0xFFFF);
        Add(static_cast<uint16_t>(low + 2), value >> 16);
    }
    void AddPatternBytes(const std::array<uint8_t, kBusDataBytes>& data)
    {
        // Eight registers take the sixteen bytes, so the table and kBusDataBytes must change
        // together. With d0 = 0x12 and d1 = 0x34, 0x1234 goes to kSpiDataWords + 6; d8..d15 go to
        // the mask words.
        for (size_t pair = 0; pair < kPatternRegisters.size(); ++pair)
            Add(kPatternRegisters[pair], static_cast<uint32_t>(data[2 * pair]) << 8 | data[2 * pair + 1]);
    }
    const std::vector<RegisterWrite>& Writes() const { return writes_; }

private:
    std::vector<RegisterWrite> writes_;
};

uint32_t Bit(bool set, int position) { return set ? 1u << position : 0u; }

// Bits kept one per byte, most significant first.
template <size_t N>
uint32_t GatherBits(const std::array<uint8_t, N>& bits)
{
    // Only bit 0 of each byte counts, and {1, 0, 1} gives 5. More than 32 entries would push the
    // first ones out of the result.
    uint32_t value = 0;
    for (const uint8_t bit : bits)
        value = value << 1 | (bit & 1u);
    return value;
}

bool FrameModeZeroOrOne(int mode) { return mode == 0 || mode == 1; }

}  // namespace

void TriggerCtrl::SendBusBatch(int bus, std::span<const RegisterWrite> writes)
{
    // Clearing first keeps writes queued earlier out of this batch. `bus` is used as an index
    // unchecked, and `writes` must not view this bus's own shadow, because a vector cannot be
    // assigned from its own range.
    ClearQueue();
    for (const RegisterWrite& write : writes)
        QueueWrite(write.reg, write.value);
    FlushQueue();
    busShadows_[static_cast<size_t>(bus)].assign(writes.begin(), writes.end());
}

const BusRegisterShadow& TriggerCtrl::GetBusShadow(int bus) const
{
    // An unknown bus gets a shared empty image, so the returned reference stays valid; a bus not
    // yet programmed looks the same.
    static const BusRegisterShadow kNone;
    return bus >= 0 && bus < kBusKinds ? busShadows_[static_cast<size_t>(bus)] : kNone;
}

uint32_t TriggerCtrl::BusRate(int trigType) const
{
    if (!busSettings_)
        return 0;
    switch (trigType) {
    case 12:
        return busSettings_->Rs232().baudRate;
    case 15:
        return busSettings_->Can().baudRate;
    case 16:
        return busSettings_->Lin().baudRate;
    default:
        return 0;
    }
}

uint32_t TriggerCtrl::TimeoutCount() const { return busSettings_ ? busSettings_->Spi().idleTime : 0; }

void TriggerCtrl::ProgramRs232()
{
    if (!busSettings_)
        return;
    const Rs232TriggerSettings s = busSettings_->Rs232();
    Batch batch;
    batch.Add(fpga_reg::kTriggerType, 12);
    batch.Add(fpga_reg::kTriggerSource, static_cast<uint32_t>(s.source));
    // The two timings use different time bases: at 9600 baud and 1e9 samples/s they are about
    // 10416.67 and 104166.67 before conversion.
    batch.Add32(fpga_reg::kBusFirstTimingLow, FixedPointTiming(s.bitTime));
    batch.Add32(fpga_reg::kBusSecondTimingLow, FixedPointTiming(s.secondTime));
    batch.Add(fpga_reg::kBusKind, bus_kind::kRs232);
    // Conditions 1 and 2 each have their own bit, and other values leave both clear. Condition 2
    // with modeTwoBits 3 and no flags gives 0x310.
    batch.Add(fpga_reg::kBusMode, Bit(s.modeFlags[0], 0) | Bit(s.modeFlags[1], 1) | Bit(s.modeFlags[2], 2) |
                              Bit(s.condition == 1, 3) | Bit(s.condition == 2, 4) | (s.modeTwoBits & 3u) << 8 |
                              Bit(s.modeFlag10, 10));
    // widthCode 3 becomes 8 data bits, so with compareByte 0x41 the word is 0x4108.
    batch.Add(fpga_reg::kRs232Data, (static_cast<uint32_t>(s.widthCode + 5) & 0xFu) | static_cast<uint32_t>(s.compareByte) << 8);
    SendBusBatch(bus_kind::kRs232, batch.Writes());
}

void TriggerCtrl::ProgramI2c()
{
    if (!busSettings_)
        return;
    const I2cTriggerSettings s = busSettings_->I2c();
    Batch batch;
    batch.Add(fpga_reg::kTriggerType, 13);
    batch.Add(fpga_reg::kBusKind, bus_kind::kI2c);
    // A 7-bit address is moved up to bits 3..9 so its top bit lines up with that of a 10-bit one:
    // 0x50 becomes 0x280.
    batch.Add(fpga_reg::kI2cAddress, s.tenBitAddress ? s.address & 0x3FFu : (s.address * 8u) & 0x3F8u);
    batch.Add(fpga_reg::kI2cSecondAddress, s.secondAddress & 0x3FFu);
    batch.Add(fpga_reg::kI2cFields, (s.fiveBitFields[0] & 0x1Fu) | (s.fiveBitFields[1] & 0x1Fu) << 5);
    batch.Add(fpga_reg::kI2cCondition, (static_cast<uint32_t>(s.condition) & 7u) | (s.threeBitField & 7u) << 3 |
                                      Bit(s.tenBitAddress, 8) | (s.twoBitField & 3u) << 9);
    // The singles start at data[8], so these loops fit the ten bytes only with four pair registers
    // and two single ones.
    for (size_t pair = 0; pair < fpga_reg::kI2cDataPairs.size(); ++pair)
        batch.Add(fpga_reg::kI2cDataPairs[pair], static_cast<uint32_t>(s.data[2 * pair]) << 8 | s.data[2 * pair + 1]);
    for (size_t single = 0; single < fpga_reg::kI2cDataSingles.size(); ++single)
        batch.Add(fpga_reg::kI2cDataSingles[single], s.data[8 + single]);
    SendBusBatch(bus_kind::kI2c, batch.Writes());
}

void TriggerCtrl::ProgramSpi()
{
    if (!busSettings_)
        return;
    const SpiTriggerSettings s = busSettings_->Spi();
    const double sampleRate = busSettings_->Ch1SampleRate();
    const bool framed = FrameModeZeroOrOne(s.frameMode);
    Batch batch;
    batch.Add(fpga_reg::kTriggerType, 14);
    batch.Add(fpga_reg::kBusKind, bus_kind::kSpi);
    // width is not masked and must stay below 256 to keep clear of bit 9. Width 8 with frameMode 1
    // and no flags gives 0x211.
    batch.Add(fpga_reg::kSpiMode, Bit(s.modeFlags[0], 15) | Bit(s.modeFlags[1], 14) | Bit(s.modeFlags[2], 13) |
                                 static_cast<uint32_t>(s.width * 2) | Bit(s.frameMode == 1, 0) | Bit(framed, 9));
    // The high byte holds the total bit count, so wordCount * width must not exceed 255; 4 words
    // of 8 bits give 32.
    batch.Add(fpga_reg::kSpiCount, Bit(s.countFlags[0], 0) | Bit(s.countFlags[1], 1) | Bit(framed, 2) |
                                  static_cast<uint32_t>(s.wordCount * s.width) << 8);
    batch.Add32(fpga_reg::kBusFirstTimingLow, static_cast<uint32_t>(s.idleTime * 0.4));
    // 1e9 / sampleRate is the sample period in nanoseconds. An idleTime of 1000 at 5e8 samples/s
    // gives 4000 / 2 = 2000; the result must fit 32 bits.
    batch.Add32(fpga_reg::kBusSecondTimingLow, static_cast<uint32_t>(4.0 * s.idleTime / (1e9 / sampleRate)));
    batch.Add(fpga_reg::kSpiFields, (s.smallFields[0] & 1u) | (s.smallFields[1] & 3u) << 2 | (s.smallFields[2] & 7u) << 4 |
                                   static_cast<uint32_t>(s.smallFields[3]) << 7);
    // Words go out in reverse: dataWords[7] lands at the base address and dataWords[0] at base +
    // 14. The masks follow the same order, so each stays matched to its data word.
    for (size_t i = 0; i < s.dataWords.size(); ++i)
        batch.Add(static_cast<uint16_t>(fpga_reg::kSpiDataWords + 2 * i), s.dataWords[s.dataWords.size() - 1 - i]);
    for (size_t i = 0; i < s.maskWords.size(); ++i)
        batch.Add(static_cast<uint16_t>(fpga_reg::kSpiMaskWords + 2 * i), s.maskWords[s.maskWords.size() - 1 - i]);
    SendBusBatch(bus_kind::kSpi, batch.Writes());
}

void TriggerCtrl::ProgramCan()
{
    if (!busSettings_)
        return;
    const CanTriggerSettings s = busSettings_->Can();
    uint32_t frame = (s.frameFlag & 1u) + static_cast<uint32_t>(s.dataLength + 1) * 8;
    // Types 1..4 set bit 7 and put type - 1 in bits 1..2, type 0 adds nothing, and higher types
    // put type - 3 from bit 7 up. With frameFlag 1 and dataLength 7 (0x41), type 3 gives 0xC5 and
    // type 5 gives 0x141.
    if (s.frameType >= 1 && s.frameType <= 4)
        frame |= 0x80u | static_cast<uint32_t>((s.frameType - 1) * 2);
    else if (s.frameType != 0)
        frame |= static_cast<uint32_t>(s.frameType - 3) << 7;
    Batch batch;
    batch.Add(fpga_reg::kTriggerType, 15);
    batch.Add(fpga_reg::kBusKind, bus_kind::kCan);
    batch.Add(fpga_reg::kBusMode, Bit(s.flag10, 10));
    batch.Add32(fpga_reg::kBusFirstTimingLow, FixedPointTiming(s.firstTime));
    batch.Add32(fpga_reg::kBusSecondTimingLow, FixedPointTiming(s.secondTime));
    batch.Add(fpga_reg::kCanFrame, frame);
    for (size_t id = 0; id < 2; ++id) {
        const uint32_t value = GatherBits(s.idBits[id]);
        // The top 11 identifier bits go to bits 0..10, while bits 17 and 16 go to 12 and 11.
        // Identifier 0x12365678 gives 0x148D here, plus 0x2000 with its flag, and 0x5678 in the
        // low word.
        batch.Add(fpga_reg::kCanIdHigh[id], (value >> 18 & 0x7FFu) | (value >> 17 & 1u) << 12 | (value >> 16 & 1u) << 11 |
                                           Bit(s.idFlags[id], 13));
        batch.Add(fpga_reg::kCanIdLow[id], value & 0xFFFFu);
    }
    batch.AddPatternBytes(s.data);
    SendBusBatch(bus_kind::kCan, batch.Writes());
}

void TriggerCtrl::ProgramLin()
{
    if (!busSettings_)
        return;
    const LinTriggerSettings s = busSettings_->Lin();
    Batch batch;
    batch.Add(fpga_reg::kTriggerType, 16);
    batch.Add(fpga_reg::kBusKind, bus_kind::kLin);
    batch.Add(fpga_reg::kBusMode, Bit(s.flag10, 10));
    batch.Add32(fpga_reg::kBusFirstTimingLow, FixedPointTiming(s.firstTime));
    batch.Add32(fpga_reg::kBusSecondTimingLow, FixedPointTiming(s.secondTime));
    // The fields are added, not masked, so one that is too large carries into its neighbour: a + 1
    // must stay below 16, b below 8 and c below 4. For a = 7, b = 2, c = 1, d = 1 the sum is 8 +
    // 32 + 128 + 512 = 680.
    batch.Add(fpga_reg::kLinFrame, static_cast<uint32_t>((s.a + 1) + s.b * 16 + s.c * 128 + s.d * 512));
    batch.Add(fpga_reg::kLinFlags, static_cast<uint32_t>(s.e * 64 + s.f * 32 + s.g + (s.h + 1) * 2));
    // The first array fills the low byte and the second the high byte.
    batch.Add(fpga_reg::kLinBits, GatherBits(s.bitArrays[0]) | GatherBits(s.bitArrays[1]) << 8);
    batch.AddPatternBytes(s.data);
    SendBusBatch(bus_kind::kLin, batch.Writes());
}
