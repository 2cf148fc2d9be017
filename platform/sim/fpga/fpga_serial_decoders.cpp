/*
 * Records what the serial devices were last sent, for lookups and state lines. Each decoder waits
 * for the rising edge of its strobe and then takes the data and address registers as they stand,
 * so these must be written first. The DAC and serial device 1 also need the shared select register
 * to name them at that moment; otherwise the edge is ignored.
 */
#include "platform/sim/fpga/fpga_serial_decoders.h"

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/fpga_state_text.h"

namespace {

constexpr size_t kSerial1WordsKept = 16;

// Bits 14..15 of the DAC word → DAC channel.
constexpr std::array<size_t, 4> kDacChannelOfSelect = {1, 3, 2, 0};

constexpr uint16_t kBothChips = 128;

// The register file already holds the new value here, so the edge can only be seen with the
// previous one passed in.
bool Rose(uint16_t reg, uint16_t strobe, const FpgaRegisterFile& registers, uint16_t previous)
{
    return reg == strobe && StrobeRose(previous, registers[reg]);
}

}  // namespace

void DacDecoder::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    if (!Rose(reg, fpga_reg::kDacStrobe, registers, previous) || registers[fpga_reg::kSerialSelect] != fpga_reg::kSelectDac)
        return;
    const uint16_t data = registers[fpga_reg::kDacData];
    // 0x4800 has select 1, which is DAC channel 3, and value 0x800 = 2048. Bits 12 and 13 are
    // dropped. A 16-bit word shifted by 14 is at most 3, so the lookup stays in range.
    values_[kDacChannelOfSelect[data >> 14]] = static_cast<uint16_t>(data & 0x0FFF);
}

void DacDecoder::AppendState(const FpgaRegisterFile&, std::vector<std::string>& lines) const
{
    for (size_t channel = 0; channel < values_.size(); ++channel) {
        const std::optional<uint16_t>& value = values_[channel];
        lines.push_back(StateLine("dac" + std::to_string(channel), value ? std::to_string(*value) : "none"));
    }
}

void SerialDevice1Decoder::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    if (!Rose(reg, fpga_reg::kSerial1Strobe, registers, previous) || registers[fpga_reg::kSerialSelect] != fpga_reg::kSelectSerial1)
        return;
    // Dropping the oldest word first keeps the history at 16 words however long the simulation
    // runs.
    if (words_.size() == kSerial1WordsKept)
        words_.pop_front();
    words_.push_back(registers[fpga_reg::kSerial1Low] | static_cast<uint32_t>(registers[fpga_reg::kSerial1High] & 0xFF) << 16);
}

void SerialDevice1Decoder::AppendState(const FpgaRegisterFile&, std::vector<std::string>& lines) const
{
    std::string words;
    for (const uint32_t word : words_) {
        if (!words.empty())
            words += ',';
        words += FpgaHex(word, 6);
    }
    lines.push_back(StateLine("serial1_words", words.empty() ? "none" : words));
}

void AdcChipsDecoder::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous)
{
    if (reg == fpga_reg::kAdcReset || reg == fpga_reg::kAdcSync) {
        // Unlike a strobe, these lines count a change from zero to any nonzero value: 0 to 2 is a
        // pulse, 2 to 1 is not.
        if (previous == 0 && registers[reg] != 0)
            ++(reg == fpga_reg::kAdcReset ? resetPulses_ : syncPulses_);
        return;
    }
    if (!Rose(reg, fpga_reg::kAdcStrobe, registers, previous))
        return;
    const uint16_t address = registers[fpga_reg::kAdcAddress];
    const uint16_t chip = address >> 8;
    const uint8_t chipRegister = address & 0xFF;
    // Address 0x0105 is register 5 of chip 1, and 0x8005 is register 5 of both. Another chip
    // number, as in 0x0205, is only counted and stores nothing.
    if (chip != 0 && chip != 1 && chip != kBothChips) {
        ++unknownChipWrites_;
        return;
    }
    for (uint16_t one = 0; one < chips_.size(); ++one)
        if (chip == one || chip == kBothChips)
            chips_[one][chipRegister] = registers[fpga_reg::kAdcData];
}

void AdcChipsDecoder::AppendState(const FpgaRegisterFile&, std::vector<std::string>& lines) const
{
    lines.push_back(StateLine("adc_reset_pulses", resetPulses_));
    lines.push_back(StateLine("adc_sync_pulses", syncPulses_));
    lines.push_back(StateLine("adc_unknown_chip_writes", unknownChipWrites_));
    // Registers never written are left out, so a line with 0x0000 means that zero was really
    // written.
    for (size_t chip = 0; chip < chips_.size(); ++chip)
        for (size_t reg = 0; reg < chips_[chip].size(); ++reg)
            if (const std::optional<uint16_t>& value = chips_[chip][reg])
                lines.push_back(
                    StateLine("adc" + std::to_string(chip) + "_reg" + std::to_string(reg), FpgaHex(*value)));
}
