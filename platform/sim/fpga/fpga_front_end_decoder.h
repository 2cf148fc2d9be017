#pragma once
// The analog side of the virtual FPGA that the channels pass through: the front-end word
// (range, coupling and bandwidth limit of each channel, the trigger path) and the direct
// registers that enable channels, order them and substitute a flat line for a grounded one.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/sim/fpga/virtual_fpga.h"

// What the relays of one channel are set to.
struct ChannelFrontEnd {
    int range = 5;        // volts/div index 3..16; 3 also stands for 2, which shares its range
    bool dc = false;      // else AC: the mean is removed
    bool bandwidthLimit = false;
};

struct FrontEndSetting {
    std::array<ChannelFrontEnd, 2> channels;
    bool acTriggerPath = false;  // the trigger path removes DC (AC or LF reject)
};

// Latches registers 26 | 28 << 16 on the rising edge of strobe 24. Before the first load the
// relays rest as an all-zero word sets them.
class FrontEndDecoder final : public FpgaDecoder {
public:
    FrontEndDecoder();

    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t) override { return std::nullopt; }
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

    const FrontEndSetting& Setting() const { return setting_; }

private:
    void Decode(uint32_t word);

    // Under the virtual FPGA's mutex, like every decoder's state.
    std::optional<uint32_t> word_;  // nothing before the first load
    uint32_t loads_ = 0;
    FrontEndSetting setting_;
};

// Registers 38 (enabled channels), 116 (channel order), 206 and 208 (ground substitution).
class ChannelRoutingDecoder final : public FpgaDecoder {
public:
    void OnWrite(const FpgaRegisterFile&, uint16_t, uint16_t) override {}
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile&, uint16_t) override { return std::nullopt; }
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;
};
