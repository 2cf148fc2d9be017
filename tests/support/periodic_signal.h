#pragma once
// Simulated input signals in one line: a periodic shape with its other settings at their
// defaults.

#include "platform/sim/fpga/sim_signals.h"

inline SimSignal PeriodicSignal(SignalShape shape, double hz, double vpp, double offset = 0.0)
{
    SimSignal signal;
    signal.shape = shape;
    signal.frequency = hz;
    signal.amplitude = vpp;
    signal.offset = offset;
    return signal;
}
