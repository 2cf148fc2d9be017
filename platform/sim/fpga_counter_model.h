#pragma once
// The virtual FPGA's two frequency counters. Counter channels are numbered like the trigger
// sources (0 CH1, 1 CH2, 2 and 3 no input, 4 the AC line, 5 EXT); the first counter serves
// channels 0..3, one at a time, the second channels 4 and 5.
//
// A rising bit n of register 106 latches channel n's 3-bit field and value from slot n of
// registers 108 and 110 (bit 4 latches channels 4 and 5 from slot 0); a rising register 114
// latches channel 1's from 286 and 288. The first counter measures the channel latched last,
// before any latch the trigger comparator's source (register 48). Field 0 counts over a 50 ms
// gate, field 2 over 1 s with the value as gate code; results are ready at once.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/sim/sim_signals.h"
#include "platform/sim/virtual_fpga.h"

class CounterModel final : public FpgaDecoder {
public:
    explicit CounterModel(const SimSignals& signals) : signals_(signals) {}

    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile& registers, uint16_t reg) override;
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

private:
    struct LatchedField {
        uint16_t field = 0;
        uint16_t value = 0;
    };
    struct Counts {
        bool ready = false;
        uint32_t edges = 0;
        uint32_t reference = 0;
        uint32_t period = 0;
    };

    std::optional<int> FirstCounterChannel(const FpgaRegisterFile& registers) const;
    std::optional<int> SecondCounterChannel(const FpgaRegisterFile& registers) const;
    Counts Measure(std::optional<int> channel) const;

    const SimSignals& signals_;
    // Under the virtual FPGA's mutex, like every decoder's state.
    std::array<LatchedField, 6> fields_{};
    std::optional<int> firstLatched_;
    bool secondLatched_ = false;
};
