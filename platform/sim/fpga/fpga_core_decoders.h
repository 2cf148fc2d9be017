#pragma once
// The parts of the virtual FPGA every configured FPGA has: its health and identity status
// registers, and the acquisition-control registers the acquisition engine follows.

#include "platform/sim/fpga/fpga_version.h"
#include "platform/sim/fpga/virtual_fpga.h"

// 0x300: PLL locked and DDR ready; 0x30C: the echo of register 8; 0x33E and 0x340: the
// build and the version. The acquisition engine answers the run and state registers; without
// one they read 0.
class FpgaHealthDecoder final : public FpgaDecoder {
public:
    explicit FpgaHealthDecoder(SimFpgaVersion version) : version_(version) {}
    void OnWrite(const FpgaRegisterFile&, uint16_t, uint16_t) override {}
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile& registers, uint16_t reg) override;
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

private:
    const SimFpgaVersion version_;
};

// Register 0 restarts on its rising edge (its level means nothing), 128 holds, 72 bit 0
// waits for a trigger and bit 1 takes one frame, 122 releases the read latch on its falling
// edge, 170 enables the frame dump.
class AcquisitionControlDecoder final : public FpgaDecoder {
public:
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t) override { return std::nullopt; }
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

    const AcquisitionControlState& State() const { return state_; }

private:
    AcquisitionControlState state_;
};
