/*
 * Tracks whether the trigger comparator's output has flipped since it was armed. OnWrite stores
 * the output and the instant at arming; Advance searches from the last instant looked at up to
 * now, and after the first flip does nothing until the next arming.
 */
#include "platform/sim/fpga/comparator_latch.h"

#include "platform/fpga_registers.h"

void ComparatorLatch::OnWrite(const FpgaRegisterFile& registers, uint16_t reg, uint16_t previous, int64_t nowNs,
                              const std::optional<ComparatorInput>& comparator)
{
    if (reg == fpga_reg::kLatch && (registers[reg] & ~previous & 1) != 0) {
        armed_ = true;
        latched_ = false;
        high_ = comparator && comparator->X(nowNs) >= comparator->threshold;
        lastNs_ = nowNs;
        return;
    }
    // Whatever the write changed, the comparator now compares that.
    Advance(nowNs, comparator);
}

void ComparatorLatch::Advance(int64_t nowNs, const std::optional<ComparatorInput>& comparator)
{
    if (!Watching() || !comparator)
        return;
    // High falls once x drops below threshold − hysteresis; low rises at threshold + hysteresis.
    const double flipLevel = comparator->threshold + (high_ ? -comparator->hysteresis : comparator->hysteresis);
    const double atLast = comparator->X(lastNs_);
    // A changed level can leave the signal already beyond it with no crossing to find, so the
    // value at the last look is tested first. With threshold 10 and hysteresis 2, a high output at
    // x = 7 has flipped, as 7 < 8.
    const bool flippedAtLast = high_ ? atLast < flipLevel : atLast >= flipLevel;
    const std::optional<SimTime> flip =
        flippedAtLast ? std::optional<SimTime>(lastNs_) : comparator->NextCrossing(flipLevel, !high_, lastNs_);
    latched_ = flip && *flip <= nowNs;
    lastNs_ = nowNs;
}
