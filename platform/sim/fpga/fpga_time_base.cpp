#include "platform/sim/fpga/fpga_time_base.h"

#include <algorithm>

#include "platform/fpga_registers.h"

namespace {

// Prescale codes of register 42 and the division each stands for.
struct Prescale {
    uint16_t code;
    int64_t divide;
};
constexpr Prescale kPrescales[] = {{1, 1}, {2, 2}, {4, 4}, {8, 5}};

constexpr int64_t kDepthUnit = 1000;
constexpr int64_t kPreTriggerUnit = 4;  // record mode 2 counts the pre-trigger in fours
constexpr int64_t kCounterTickNs = 4;

int64_t PrescaleDivide(uint16_t code)
{
    for (const Prescale& prescale : kPrescales)
        if (prescale.code == code)
            return prescale.divide;
    return 1;  // an unknown code leaves the ADC clock undivided
}

}  // namespace

TimeBase DecodeTimeBase(const FpgaRegisterFile& registers)
{
    using namespace fpga_reg;
    TimeBase timeBase;
    timeBase.interpolating = registers[kInterpolate] == 1;
    // A decimation count of 0 divides by nothing, like 1.
    const int64_t count = std::max<int64_t>(RegisterPair32(registers, kDecimationLow), 1);
    timeBase.tsNs = timeBase.interpolating ? 1 : PrescaleDivide(registers[kPrescale]) * count;
    timeBase.depth =
        (registers[kDepthLow] | static_cast<int64_t>(registers[kDepthHigh]) << 16) * kDepthUnit;
    timeBase.pre = kPreTriggerUnit * RegisterPair32(registers, kPreTriggerLow);
    timeBase.delayNs = kCounterTickNs * RegisterPair32(registers, kDelayLow);
    timeBase.holdoffNs = kCounterTickNs * RegisterPair32(registers, kHoldoffLow);
    return timeBase;
}
