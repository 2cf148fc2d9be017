#pragma once
// Trigger times as the FPGA counts them.

#include <cstdint>

inline constexpr double kTickSeconds = 4e-9;
inline constexpr double kPulseTickSeconds = 1e-9;

// Whole ticks of `seconds`. The small addition keeps a keyboard-entered 1 us, which divides
// to 999.9999999999999 ticks of 1 ns, at 1000. A negative or non-finite time is 0 ticks, a
// time past the counter's range its largest count.
uint64_t SecondsToTicks(double seconds, double tickSeconds);

struct WhenTicks {
    uint32_t lower = 0;
    uint32_t upper = 0;
};
// The "When" limits in ticks of the type: 1 ns for Pulse, 4 ns for the others.
WhenTicks WhenLimitTicks(double lowerSeconds, double upperSeconds, int type);
