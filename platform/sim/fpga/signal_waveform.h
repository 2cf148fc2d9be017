#pragma once
// One input's signal as a function of time, in closed form: its value at any instant, its
// mean and period, where it next crosses a level and its extremes over an interval. Frames
// are computed from it sample by sample, triggers from its crossings, display columns from
// its extremes, counters from its periods.
//
// Every periodic shape is base + scale × u(phase), with u a unit shape of 0..1 over one
// period; the crossing and extreme queries work on u, so callers that compare a transformed
// value (a code, an inverted code) map their level into u once.
//
// A glitch option adds a 50 ns spike of one more amplitude at the start of every N-th period;
// the extremes include it, the crossings (what a trigger sees) do not.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/sim/fpga/sim_signals.h"

// Nanoseconds on the engine's clock. Long double keeps the sub-nanosecond phase of a fast
// signal exact however long the board has run.
using SimTime = long double;

struct UnitRange {
    double low;
    double high;
};

class Waveform {
public:
    Waveform() = default;  // off: 0 V
    explicit Waveform(const SimSignal& signal);

    double Value(SimTime t) const { return base_ + scale_ * Unit(t); }
    double Mean() const { return mean_; }
    // Hz; 0 for a signal that never changes.
    double Frequency() const { return periodic_ ? cyclesPerNs_ * 1e9 : 0.0; }
    // Value = Base() + Scale() × u, u in 0..1.
    double Base() const { return base_; }
    bool CarriesBus() const { return kind_ == Kind::Bus; }
    double Scale() const { return scale_; }

    double Unit(SimTime t) const;
    // The first instant at or after t where u goes from below c to c or above (rising), or
    // from c or above to below c (falling); nothing when u never does.
    std::optional<SimTime> NextUnitCrossing(double c, bool rising, SimTime t) const;
    // The smallest and largest u over [from, to].
    UnitRange UnitExtremes(SimTime from, SimTime to) const;
    // How many periods begin in [from, to); a period begins where a sine rises through its mean.
    int64_t PeriodStartsIn(SimTime from, SimTime to) const;

private:
    enum class Kind { Constant, Sine, Triangle, Square, Bus };

    double Phase(SimTime t) const;
    double UnitAtPhase(double x) const;
    // Whether a spike covers t, and whether one lies within [from, to].
    bool InGlitch(SimTime t) const;
    bool GlitchWithin(SimTime from, SimTime to) const;
    UnitRange PlainUnitExtremes(SimTime from, SimTime to) const;
    // A bus line's crossings and extremes; its period holds many edges.
    std::optional<SimTime> NextBusCrossing(double c, bool rising, SimTime t) const;
    UnitRange BusUnitExtremes(SimTime from, SimTime to) const;
    // The phases of one period where u crosses c; nothing when it does not.
    std::optional<double> CrossingPhase(double c, bool rising) const;

    Kind kind_ = Kind::Constant;
    bool periodic_ = false;
    long double cyclesPerNs_ = 0;
    long double phase0_ = 0;  // cycles at time 0
    double high_ = 0.5;       // square: the high part of a period
    double ramp_ = 0;         // square: half an edge, in periods
    double base_ = 0;
    double scale_ = 0;
    double mean_ = 0;
    double unitMean_ = 0;
    std::shared_ptr<const BusLine> bus_;  // Bus: the line's pattern over one period
    int64_t glitchEvery_ = 0;       // periods between spikes; 0 none
    long double glitchCycles_ = 0;  // a spike's width in periods
};
