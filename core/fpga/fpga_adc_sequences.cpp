// Serial device 1 and the two ADC chips behind the FPGA.

#include <algorithm>

#include "core/fpga/adc_chip_registers.h"
#include "core/fpga/fpga_sequences.h"

namespace {

// Serial device 1's configuration words, sent in this order.
constexpr uint32_t kSerialDevice1Words[] = {0x3007D1, 0x4FF120, 0x013822};
// The pause falls between words only, so three words cost two pauses.
constexpr int64_t kSerialDevice1PauseMs = 100;

constexpr int64_t kAdcResetMs = 100;
constexpr int64_t kAdcSyncMs = 50;
constexpr int64_t kAdcLinePulseMs = 1;

constexpr uint8_t kAdcRegPhase = 41;
constexpr uint8_t kAdcReg8 = 8;
constexpr uint8_t kAdcRegGain17 = 17;
constexpr uint8_t kAdcRegGain15 = 15;
constexpr uint8_t kAdcReg101 = 101;
constexpr uint8_t kAdcRegLineTest = 47;
constexpr uint8_t kAdcRegTestValue = 111;
constexpr uint8_t kAdcRegTestMode = 30;
// The gain word goes to these registers of a chip, in this order.
constexpr uint8_t kAdcGainRegisters[] = {2, 5, 8, 11, 14};

// The phase is ORed in from bit 4 up, where both bases have zeros: phase 3 turns 0xD10F into
// 0xD13F.
constexpr uint16_t kPhaseBase = 0xD10F;
constexpr uint16_t kPhaseBaseAlt = 0xD101;
constexpr uint16_t kAdcGainWordBase = 0x0600;
constexpr uint16_t kAdcGain17Base = 0x200E;
constexpr uint16_t kAdcGain17BaseAlt = 0x200D;
constexpr uint16_t kAdcGain15Value = 0x4008;
// Bits of register 8 that chip 1 needs from initialisation on; gain writes keep them.
constexpr uint16_t kAdcReg8TopBits = 0xE000;

// Each round is two register writes and one read, all under one hold of the mutex.
constexpr int kAdcLineTestRounds = 1000;

bool IsAdcChip(int chip) { return chip == kAdcChip0 || chip == kAdcChip1 || chip == kAdcBothChips; }

// One step of a chip's initialisation: `count` registers from `reg` on, two apart, get the
// value; the phase, register 42 and register 8 rows take their values from elsewhere.
enum class AdcInitStep : uint8_t { Value, Phase, Register42, Register8 };
struct AdcInitRow {
    AdcInitStep step;
    uint8_t reg;
    uint16_t value;
    uint8_t count;
};

using S = AdcInitStep;
constexpr AdcInitRow kChip0Init[] = {
    {S::Value, 46, 0xFFFF, 1},  {S::Value, 18, 0x4ADD, 1},    {S::Value, 48, 7, 1},
    {S::Value, 23, 0x3EFD, 8},  {S::Value, 39, 0x1FFD, 1},    {S::Value, 24, 0x012F, 9},
    {S::Phase, 41, 0, 1},       {S::Register42, 42, 0, 1},    {S::Value, 45, 0x44, 1},
    {S::Value, 21, 0x0103, 1},  {S::Value, 22, 0xC730, 1},
};
// The rows are sent from top to bottom, so their order is the write order. Chip 1 has three rows
// that chip 0 lacks, for registers 19, 8 and 36, and writes register 48 later.
constexpr AdcInitRow kChip1Init[] = {
    {S::Value, 46, 0xFFFF, 1},  {S::Value, 18, 0x4ADD, 1},    {S::Value, 23, 0x3EFD, 8},
    {S::Value, 39, 0x1FFD, 1},  {S::Value, 24, 0x012F, 9},    {S::Phase, 41, 0, 1},
    {S::Register42, 42, 0, 1},  {S::Value, 48, 7, 1},         {S::Value, 19, 0x8038, 1},
    {S::Register8, 8, 0, 1},    {S::Value, 36, 0x0127, 1},    {S::Value, 45, 0x44, 1},
    {S::Value, 21, 0x0103, 1},  {S::Value, 22, 0xC730, 1},
};

// Packs code4 into bits 0..3 and code3 into bits 4..6 over the fixed base; higher bits of either
// code are dropped. Codes 5 and 2 give 0x0625.
uint16_t GainWord(uint16_t code4, uint16_t code3)
{
    return static_cast<uint16_t>((code4 & 15) | kAdcGainWordBase | (code3 & 7) << 4);
}

}  // namespace

// What sets the two ADC initialisations apart.
struct FpgaSequences::AdcInitVariant {
    uint16_t phaseBase;
    uint16_t register42;
    bool registerRuns;     // the rows that fill runs of registers
    bool pulseLineTest;    // chip 1 register 47 pulsed before register 101 is set
};

// Sends each 24-bit word as a low half and a high byte, then strobes it: 0x3007D1 goes out as
// 0x07D1 and 0x30. The mutex is held through the pauses, so no other locked sequence can come
// between the words.
void FpgaSequences::InitSerialDevice1()
{
    std::lock_guard lock(mutex_);
    bool first = true;
    for (const uint32_t word : kSerialDevice1Words) {
        if (!first)
            bus_.BusClock().SleepFor(kSerialDevice1PauseMs);
        first = false;
        const RegisterPair data[] = {
            {fpga_reg::kSerialSelect, fpga_reg::kSelectSerial1},
            {fpga_reg::kSerial1Low, static_cast<uint16_t>(word & 0xFFFF)},
            {fpga_reg::kSerial1High, static_cast<uint16_t>((word >> 16) & 0xFF)},
        };
        WriteStrobed(fpga_reg::kSerial1Strobe, data);
    }
}

// The one path to a chip register: value and address are set up, then strobed. The address carries
// the chip in its high byte, so chip 1 register 41 is 0x0129. The caller must already hold mutex_.
void FpgaSequences::WriteAdcRegLocked(uint8_t chip, uint8_t reg, uint16_t value)
{
    const RegisterPair data[] = {
        {fpga_reg::kAdcData, value},
        {fpga_reg::kAdcAddress, static_cast<uint16_t>(chip << 8 | reg)},
    };
    WriteStrobed(fpga_reg::kAdcStrobe, data);
    // Register 8 is remembered per chip because gain writes must carry its top bits over.
    // Recording it here catches every write, including those made through WriteAdcReg.
    if (reg != kAdcReg8)
        return;
    if (chip == kAdcChip0 || chip == kAdcBothChips)
        adcReg8Shadows_[0] = value;
    if (chip == kAdcChip1 || chip == kAdcBothChips)
        adcReg8Shadows_[1] = value;
}

void FpgaSequences::WriteAdcReg(uint8_t chip, uint8_t reg, uint16_t value)
{
    std::lock_guard lock(mutex_);
    WriteAdcRegLocked(chip, reg, value);
}

void FpgaSequences::WriteAdcReg1(uint8_t reg, uint16_t value) { WriteAdcReg(kAdcChip1, reg, value); }

// For callers whose numbers are not known to be valid: a bad chip or register is dropped without a
// write, before the casts to 8 bits could turn it into another one.
void FpgaSequences::WriteAdcRegChecked(int chip, int reg, uint16_t value)
{
    if (!IsAdcChip(chip) || reg < 0 || reg > 0xFF)
        return;
    WriteAdcReg(static_cast<uint8_t>(chip), static_cast<uint8_t>(reg), value);
}

// A phase outside 0..7 leaves that chip untouched, so passing -1 for one chip changes only the
// other.
void FpgaSequences::SetAdcPhase(int phase0, int phase1)
{
    std::lock_guard lock(mutex_);
    const int phases[] = {phase0, phase1};
    for (uint8_t chip = 0; chip < 2; ++chip)
        if (phases[chip] >= 0 && phases[chip] < 8)
            WriteAdcRegLocked(chip, kAdcRegPhase, static_cast<uint16_t>(kPhaseBase | phases[chip] << 4));
}

void FpgaSequences::WriteAdcReg8Locked(int chip, uint16_t lowBits)
{
    // The chips may differ in their top bits, so a write to both goes to each.
    for (uint8_t one = 0; one < 2; ++one)
        if (chip == one || chip == kAdcBothChips)
            WriteAdcRegLocked(one, kAdcReg8,
                              static_cast<uint16_t>((adcReg8Shadows_[one] & kAdcReg8TopBits) | lowBits));
}

// Spreads one pair of codes over all the gain registers of the chosen chip or chips. The caller
// holds mutex_ and has checked the chip. The two callers differ in the register 17 base they pass.
void FpgaSequences::WriteGainWordsLocked(int chip, uint16_t code4, uint16_t code3, uint16_t reg17Base)
{
    const uint16_t word = GainWord(code4, code3);
    const auto target = static_cast<uint8_t>(chip);
    for (const uint8_t reg : kAdcGainRegisters) {
        // Register 8 shares its word with other bits, so it takes the route that merges in each
        // chip's remembered top bits; a plain write would clear them.
        if (reg == kAdcReg8)
            WriteAdcReg8Locked(chip, word);
        else
            WriteAdcRegLocked(target, reg, word);
    }
    // The same codes sit elsewhere in register 17: code4 in bits 5..8 and code3 in bits 9..11.
    // Codes 5 and 2 on base 0x200E give 0x24AE.
    WriteAdcRegLocked(target, kAdcRegGain17, static_cast<uint16_t>((code4 & 15) << 5 | reg17Base | (code3 & 7) << 9));
    WriteAdcRegLocked(target, kAdcRegGain15, kAdcGain15Value);
}

// Remembers the codes per chip as well as writing them, because InitAdcsLocked writes the
// remembered pair again after its reset.
void FpgaSequences::SetAdcGainCodes(int chip, uint16_t code4, uint16_t code3)
{
    if (!IsAdcChip(chip))
        return;
    std::lock_guard lock(mutex_);
    for (int one = 0; one < 2; ++one)
        if (chip == one || chip == kAdcBothChips)
            adcGainCodes_[static_cast<size_t>(one)] = {code4, code3};
    WriteGainWordsLocked(chip, code4, code3, kAdcGain17Base);
}

// Splits a single code into the two gain fields. Code 10 gives code4 13 and code3 2, so the gain
// word is 0x062D and register 17 gets 0x25AD. The codes are not remembered, so a later
// initialisation goes back to the pair from SetAdcGainCodes.
void FpgaSequences::SetAdcGain(int chip, int code)
{
    if (!IsAdcChip(chip))
        return;
    // The low nibble is the inverted code's bits 2..5, the 3-bit part its bits 0..1.
    const auto code4 = static_cast<uint16_t>((~code >> 2) & 15);
    const auto code3 = static_cast<uint16_t>(code & 3);
    std::lock_guard lock(mutex_);
    WriteGainWordsLocked(chip, code4, code3, kAdcGain17BaseAlt);
}

// Resets both chips, fills each from its table, restores its gain and ends with a sync pulse. The
// caller holds mutex_ for the whole run, which sleeps for at least 200 ms. The phases are ORed in
// unmasked, so they must be 0..7.
void FpgaSequences::InitAdcsLocked(const AdcInitVariant& variant, int phase0, int phase1)
{
    bus_.WriteReg(fpga_reg::kAdcReset, 1);
    bus_.BusClock().SleepFor(kAdcResetMs);
    bus_.WriteReg(fpga_reg::kAdcReset, 0);

    struct ChipInit {
        uint8_t chip;
        std::span<const AdcInitRow> rows;
        int phase;
    };
    const ChipInit chips[] = {{kAdcChip0, kChip0Init, phase0}, {kAdcChip1, kChip1Init, phase1}};
    for (const ChipInit& init : chips) {
        for (const AdcInitRow& row : init.rows) {
            switch (row.step) {
            case AdcInitStep::Value:
                // Rows longer than one register are skipped in the variant without runs; single
                // registers are written in both variants.
                if (row.count > 1 && !variant.registerRuns)
                    break;
                // Steps by two because the runs interleave: 23, 25 and so on to 37 take one value,
                // 24, 26 and so on to 40 the other.
                for (uint8_t i = 0; i < row.count; ++i)
                    WriteAdcRegLocked(init.chip, static_cast<uint8_t>(row.reg + 2 * i), row.value);
                break;
            case AdcInitStep::Phase:
                WriteAdcRegLocked(init.chip, row.reg,
                                  static_cast<uint16_t>(variant.phaseBase | static_cast<unsigned>(init.phase) << 4));
                break;
            case AdcInitStep::Register42:
                WriteAdcRegLocked(init.chip, row.reg, variant.register42);
                break;
            case AdcInitStep::Register8:
                // The bits go into the shadow before the write, so the gain write after the table
                // finds them there and keeps them.
                adcReg8Shadows_[init.chip] |= kAdcReg8TopBits;
                WriteAdcRegLocked(init.chip, row.reg, adcReg8Shadows_[init.chip]);
                break;
            }
        }
        // Comes after the table, since the reset and the rows do not bring back the gain that was
        // set earlier.
        const AdcGainCodes codes = adcGainCodes_[init.chip];
        WriteGainWordsLocked(init.chip, codes.code4, codes.code3, kAdcGain17Base);
    }

    if (variant.pulseLineTest) {
        WriteAdcRegLocked(kAdcChip1, kAdcRegLineTest, 1);
        bus_.BusClock().SleepFor(kAdcLinePulseMs);
        WriteAdcRegLocked(kAdcChip1, kAdcRegLineTest, 0);
    }
    WriteAdcRegLocked(kAdcChip0, kAdcReg101, 1);
    WriteAdcRegLocked(kAdcChip1, kAdcReg101, 1);

    // The sync line is raised only after both chips are fully configured, and the second wait lets
    // it rest low before the mutex is released.
    bus_.WriteReg(fpga_reg::kAdcSync, 1);
    bus_.BusClock().SleepFor(kAdcSyncMs);
    bus_.WriteReg(fpga_reg::kAdcSync, 0);
    bus_.BusClock().SleepFor(kAdcSyncMs);
}

void FpgaSequences::InitAdcs(int phase0, int phase1)
{
    static constexpr AdcInitVariant kVariant{kPhaseBase, 0x3C26, true, false};
    std::lock_guard lock(mutex_);
    InitAdcsLocked(kVariant, phase0, phase1);
}

// Differs from InitAdcs in its phase base and register 42 value, leaves out the register runs and
// pulses the line test. The beep comes before the lock, so other sequences are not held up by its
// wait.
void FpgaSequences::InitAdcsAlt(int phase0, int phase1)
{
    static constexpr AdcInitVariant kVariant{kPhaseBaseAlt, 0x4C26, false, true};
    bus_.Beep();
    std::lock_guard lock(mutex_);
    InitAdcsLocked(kVariant, phase0, phase1);
}

// Writes the test value first, then picks the mode. A mode outside 1..3 puts register 30 back to
// 0x0127 and leaves the pattern register alone. Mode 2 selects pattern 4, the constant test value.
void FpgaSequences::SetAdcTestMode(int chip, int mode, uint16_t value)
{
    // Test modes 1..3 and their pattern register values.
    static constexpr uint16_t kPatterns[] = {2, 4, 8};
    if (!IsAdcChip(chip))
        return;
    const auto target = static_cast<uint8_t>(chip);
    std::lock_guard lock(mutex_);
    WriteAdcRegLocked(target, kAdcRegTestValue, value);
    if (mode < 1 || mode > 3) {
        WriteAdcRegLocked(target, kAdcRegTestMode, 0x0127);
        return;
    }
    WriteAdcRegLocked(target, adc_chip_reg::kTestPattern, kPatterns[mode - 1]);
    // Mode 3 needs an extra write of 0x8127 to register 30 ahead of the value that modes 1 to 3
    // share.
    if (mode == 3)
        WriteAdcRegLocked(target, kAdcRegTestMode, 0x8127);
    WriteAdcRegLocked(target, kAdcRegTestMode, 0x1127);
}

int FpgaSequences::AdcBitTest()
{
    // The pulses and reads are the test; what the reads return is not evaluated.
    std::lock_guard lock(mutex_);
    for (int round = 0; round < kAdcLineTestRounds; ++round) {
        WriteAdcRegLocked(kAdcChip1, kAdcRegLineTest, 1);
        WriteAdcRegLocked(kAdcChip1, kAdcRegLineTest, 0);
        bus_.ReadReg(fpga_reg::kPairA);
    }
    return -1;
}

// Drives the latch low then high, waits and reads the comparator as a signed 16-bit number, so
// 0xFFFE returns -2. A failed read returns -1, which a reading of 0xFFFF also gives.
int FpgaSequences::ReadAdjustResult(int64_t microseconds)
{
    std::lock_guard lock(mutex_);
    bus_.WriteReg(fpga_reg::kLatch, 0);
    bus_.WriteReg(fpga_reg::kLatch, 1);
    // The clock counts milliseconds, so the wait is rounded up: 1500 us sleeps 2 ms, and zero or a
    // negative time does not sleep for longer than 0.
    bus_.BusClock().SleepFor((std::max<int64_t>(microseconds, 0) + 999) / 1000);
    const int value = bus_.ReadReg(fpga_reg::kComparatorLatch);
    return value < 0 ? -1 : static_cast<int16_t>(value);
}
