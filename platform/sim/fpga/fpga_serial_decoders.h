#pragma once
// The devices the virtual FPGA reaches over its serial links, each written by a strobed batch:
// the four-channel offset DAC and serial device 1 (both selected through register 10) and the
// two ADC chips with their reset and sync lines.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/sim/fpga/virtual_fpga.h"

// The decoders' state is kept under the virtual FPGA's mutex.

// Strobe 32 with register 10 = 2: register 34 holds the channel in bits 14..15 and a 12-bit
// value.
class DacDecoder final : public FpgaDecoder {
public:
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t) override { return std::nullopt; }
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

    // The last value of DAC channel 0..3; nothing before the first write.
    std::optional<uint16_t> Value(size_t channel) const { return values_[channel]; }

private:
    std::array<std::optional<uint16_t>, 4> values_{};
};

// Strobe 12 with register 10 = 1: the 24-bit word 14 | 16 << 16.
class SerialDevice1Decoder final : public FpgaDecoder {
public:
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t) override { return std::nullopt; }
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

private:
    std::deque<uint32_t> words_;  // the latest, oldest first
};

// Strobe 18: register 20 goes to the register in the low byte of 22 of the chip in its high
// byte (0, 1, or 128 for both). Rising edges of 30 reset the chips, of 100 synchronise them.
class AdcChipsDecoder final : public FpgaDecoder {
public:
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t) override { return std::nullopt; }
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

    // The last value of register reg of chip 0 or 1; nothing before the first write.
    std::optional<uint16_t> Register(size_t chip, uint8_t reg) const { return chips_[chip][reg]; }

private:
    using ChipRegisters = std::array<std::optional<uint16_t>, 256>;
    std::array<ChipRegisters, 2> chips_{};
    uint32_t unknownChipWrites_ = 0;
    uint32_t resetPulses_ = 0;
    uint32_t syncPulses_ = 0;
};
