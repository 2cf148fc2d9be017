#pragma once
// The virtual FPGA's two reciprocal frequency counters. Counter channels are numbered like
// the trigger sources (0 CH1, 1 CH2, 2 and 3 no input, 4 the AC line, 5 EXT); the first
// counter serves channels 0..3, one at a time, the second channels 4 and 5.
//
// A rising bit n of register 106 latches channel n's 3-bit field and value from slot n of
// registers 108 and 110 (bit 4 latches channels 4 and 5 from slot 0); a rising register 114
// latches channel 1's from 286 and 288. The first counter measures the channel latched last,
// before any latch the trigger comparator's source (register 48).
//
// A counter counts the periods that begin within its gate and times them exactly on its
// reference (4 ns ticks for CH1 and CH2, 100 ns for the others), so 1050 Hz and 1051 Hz read
// apart. Field 0 gates 50 ms from the field write; field 2 gates from one latch (a rising
// bit 1 of register 58) to the next, and is ready at the second. The period result times
// 2, 6, 12 or 25 periods (the field's value) from the field write and is ready once they
// have passed; a signal without periods gives a count of 0 and no period.

#include <array>
#include <cstdint>
#include <optional>

#include "platform/sim/fpga/sim_signals.h"
#include "platform/sim/fpga/virtual_fpga.h"

class CounterModel final : public FpgaDecoder {
public:
    explicit CounterModel(const SimSignals& signals) : signals_(signals) {}

    void Advance(const FpgaRegisterFile& registers, int64_t nowNs) override;
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous) override;
    std::optional<uint16_t> ReadStatus(const FpgaRegisterFile& registers, uint16_t reg) override;
    void AppendState(const FpgaRegisterFile& registers, std::vector<std::string>& lines) const override;

private:
    struct ChannelCounter {
        uint16_t field = 0;
        uint16_t value = 0;
        std::optional<int64_t> writtenNs;  // nothing: as it came up
        std::optional<int64_t> lastLatchNs;
        std::optional<int64_t> gateStartNs;  // of the gate that ended at the last latch
    };
    struct Counts {
        bool countReady = false;
        bool periodReady = false;
        uint32_t edges = 0;
        uint32_t reference = 0;
        uint32_t period = 0;
    };

    void Latch(int channel, uint16_t field, uint16_t value);
    std::optional<int> FirstCounterChannel(const FpgaRegisterFile& registers) const;
    std::optional<int> SecondCounterChannel(const FpgaRegisterFile& registers) const;
    Counts Measure(std::optional<int> channel) const;

    const SimSignals& signals_;
    // Under the virtual FPGA's mutex, like every decoder's state.
    std::array<ChannelCounter, 6> channels_{};
    std::optional<int> firstLatched_;
    bool secondLatched_ = false;
    int64_t nowNs_ = 0;
    std::optional<int64_t> poweredUpNs_;
};
