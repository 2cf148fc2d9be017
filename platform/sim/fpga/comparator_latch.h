#pragma once
// Register 0x304 bit 0: set once the trigger comparator that register 48 selects changes its
// output after a rising bit 0 of register 58 armed it. Self-calibration walks the trigger
// DAC with it to find where the comparator flips (on EXT ± the hysteresis around the centre
// of the current trigger path). It is kept up to date through time and through every change
// of what the comparator compares.

#include <cstdint>
#include <optional>

#include "platform/sim/fpga/trigger_engine.h"

class ComparatorLatch {
public:
    bool Watching() const { return armed_ && !latched_; }
    // Arms on a rising bit 0 of register 58.
    void OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous, int64_t nowNs,
                 const std::optional<ComparatorInput>& comparator);
    // Latches when the output changed since the last look, up to nowNs.
    void Advance(int64_t nowNs, const std::optional<ComparatorInput>& comparator);
    uint16_t Value() const { return latched_ ? 1 : 0; }

private:
    // Under the virtual FPGA's mutex, like every decoder's state.
    bool armed_ = false;
    bool latched_ = false;
    bool high_ = false;  // the output when armed
    int64_t lastNs_ = 0;
};
