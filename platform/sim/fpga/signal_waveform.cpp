/*
 * Works out a signal's values, crossings and extremes from formulas, with no state kept between
 * calls. The constructor reduces the settings to a base, a scale and a rate in cycles per
 * nanosecond; the queries then only read them. A time becomes a count of cycles: its fraction goes
 * to the unit shape, its whole part tells which period it is in. Bus lines ask their pattern
 * instead, and spikes are laid over the plain shape.
 */
#include "platform/sim/fpga/signal_waveform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr long double kGlitchNs = 50.0L;
// A spike starts with its period (where a sine rises through its mean), so a trigger on that
// edge puts it at the trigger point; it takes at most a quarter of the period.
constexpr long double kGlitchPhase = 0.0L;
constexpr long double kLongestGlitchCycles = 0.25L;
constexpr double kGlitchHeight = 1.0;

// The fraction of a number of cycles; a conversion, not a library call, as it runs per sample.
double Fraction(long double cycles)
{
    // The cast cuts towards zero, so a count of -0.25 leaves -0.25, which the next line turns into
    // 0.75. The count must fit int64_t.
    const double fraction = static_cast<double>(cycles - static_cast<long double>(static_cast<int64_t>(cycles)));
    return fraction < 0 ? fraction + 1.0 : fraction;
}

// Whether phase p (0..1) or p + 1 lies in [x1, x2], with 0 <= x1 < 1 and x2 < x1 + 1.
bool Contains(double x1, double x2, double p) { return (p >= x1 && p <= x2) || p + 1.0 <= x2; }

}  // namespace

Waveform::Waveform(const SimSignal& signal)
{
    mean_ = signal.shape == SignalShape::Off ? 0.0 : signal.offset;
    // A signal that never changes keeps this base and a scale of 0, so Value gives the same level
    // at any time.
    base_ = mean_;
    if (signal.bus) {
        kind_ = Kind::Bus;
        bus_ = signal.bus;
        periodic_ = true;
        cyclesPerNs_ = 1.0L / static_cast<long double>(bus_->pattern.PeriodNs());
        base_ = bus_->lowVolts;
        scale_ = bus_->highVolts - bus_->lowVolts;
        unitMean_ = bus_->pattern.HighFraction();
        mean_ = base_ + scale_ * unitMean_;
        return;
    }
    const double frequency = CountedFrequency(signal);
    if (frequency <= 0 || signal.amplitude <= 0)
        return;
    switch (signal.shape) {
    case SignalShape::Sine:
        kind_ = Kind::Sine;
        unitMean_ = 0.5;
        break;
    case SignalShape::Triangle:
        kind_ = Kind::Triangle;
        unitMean_ = 0.5;
        break;
    default: {
        const double periodNs = 1e9 / frequency;
        high_ = signal.shape == SignalShape::Pulse && signal.widthNs > 0 ? signal.widthNs / periodNs : signal.duty;
        // All high or all low is a level, not a square.
        if (high_ <= 0 || high_ >= 1)
            return;
        kind_ = Kind::Square;
        // An edge slower than the part of the period it has turns the square into a trapezium.
        ramp_ = std::min({signal.edgeNs / periodNs / 2.0, high_ / 2.0, (1.0 - high_) / 2.0});
        unitMean_ = high_;  // the ramps are symmetric about the crossing points
        break;
    }
    }
    periodic_ = true;
    cyclesPerNs_ = static_cast<long double>(frequency) * 1e-9L;
    phase0_ = static_cast<long double>(signal.phaseDeg) / 360.0L;
    scale_ = signal.amplitude;
    // The offset is the mean, so the low level depends on the duty: 3 Vpp at 1.5 V and duty 0.25
    // runs from 0.75 V to 3.75 V.
    base_ = signal.offset - signal.amplitude * unitMean_;
    glitchEvery_ = static_cast<int64_t>(signal.glitchEvery);
    glitchCycles_ = std::min(kGlitchNs * cyclesPerNs_, kLongestGlitchCycles);
}

bool Waveform::InGlitch(SimTime t) const
{
    const long double cycles = t * cyclesPerNs_ + phase0_;
    const long double period = std::floor(cycles);
    const long double into = cycles - period - kGlitchPhase;
    return std::fmod(period, static_cast<long double>(glitchEvery_)) == 0 && into >= 0 && into < glitchCycles_;
}

// Taking the width off before rounding up keeps a spike already under way. With one every 10
// periods, 0.05 wide, cycle 20.02 gives 19.97 / 10, so period 20, while cycle 20.1 gives period
// 30. Callers check that glitchEvery_ is above 0, as it is the divisor.
bool Waveform::GlitchWithin(SimTime from, SimTime to) const
{
    const auto every = static_cast<long double>(glitchEvery_);
    // The first spike that ends after from, and whether it starts by to.
    const long double first = std::ceil((from * cyclesPerNs_ + phase0_ - kGlitchPhase - glitchCycles_) / every) * every;
    return first + kGlitchPhase <= to * cyclesPerNs_ + phase0_;
}

double Waveform::Phase(SimTime t) const { return Fraction(t * cyclesPerNs_ + phase0_); }

double Waveform::Unit(SimTime t) const
{
    if (!periodic_)
        return 0.0;
    const double unit = UnitAtPhase(Phase(t));
    return glitchEvery_ > 0 && InGlitch(t) ? unit + kGlitchHeight : unit;
}

double Waveform::UnitAtPhase(double x) const
{
    switch (kind_) {
    case Kind::Sine:
        return 0.5 + 0.5 * std::sin(kTwoPi * x);
    case Kind::Triangle:
        if (x < 0.25)
            return 0.5 + 2.0 * x;
        return x < 0.75 ? 1.5 - 2.0 * x : 2.0 * x - 1.5;
    case Kind::Square:
        if (ramp_ <= 0)
            return x < high_ ? 1.0 : 0.0;
        // The rising ramp is centred on phase 0, so its upper half is here and its lower half at
        // the end of the period.
        if (x < ramp_)
            return 0.5 + x / (2.0 * ramp_);
        if (x < high_ - ramp_)
            return 1.0;
        if (x < high_ + ramp_)
            return 0.5 - (x - high_) / (2.0 * ramp_);
        if (x < 1.0 - ramp_)
            return 0.0;
        return 0.5 + (x - 1.0) / (2.0 * ramp_);
    case Kind::Bus:
        return bus_->pattern.HighAt(x * bus_->pattern.PeriodNs()) ? 1.0 : 0.0;
    case Kind::Constant:
        break;
    }
    return 0.0;
}

// Inverts UnitAtPhase: on a triangle, c = 0.75 gives 0.125 rising and 0.375 falling. A rising
// phase is negative for c below 0.5, as that part of the climb belongs to the end of the period
// before.
std::optional<double> Waveform::CrossingPhase(double c, bool rising) const
{
    if (!periodic_ || c <= 0.0 || c > 1.0)
        return std::nullopt;
    switch (kind_) {
    case Kind::Sine: {
        const double rise = std::asin(2.0 * c - 1.0) / kTwoPi;
        return rising ? rise : 0.5 - rise;
    }
    case Kind::Triangle:
        return rising ? (c - 0.5) / 2.0 : (1.5 - c) / 2.0;
    case Kind::Square: {
        const double intoRamp = (c - 0.5) * 2.0 * ramp_;
        return rising ? intoRamp : high_ - intoRamp;
    }
    case Kind::Bus:
    case Kind::Constant:
        break;
    }
    return std::nullopt;
}

std::optional<SimTime> Waveform::NextBusCrossing(double c, bool rising, SimTime t) const
{
    // On a bus u jumps between 0 and 1, so each c in this range is crossed at the same edges.
    if (c <= 0.0 || c > 1.0)
        return std::nullopt;
    const long double cycles = t * cyclesPerNs_;
    const long double period = std::floor(cycles);
    const auto periodNs = static_cast<long double>(bus_->pattern.PeriodNs());
    const auto into = static_cast<double>(t - period * periodNs);
    const std::optional<double> edge = bus_->pattern.NextEdge(rising, into);
    if (!edge)
        return std::nullopt;
    return period * periodNs + static_cast<long double>(*edge);
}

UnitRange Waveform::BusUnitExtremes(SimTime from, SimTime to) const
{
    const auto periodNs = static_cast<long double>(bus_->pattern.PeriodNs());
    if (to - from >= periodNs)
        return {0.0, 1.0};
    const double unit = Unit(from);
    const auto into = static_cast<double>(from - std::floor(from * cyclesPerNs_) * periodNs);
    // The interval is shorter than a period here, but its end can still lie past the end of the
    // pattern.
    if (bus_->pattern.EdgeWithin(into, into + static_cast<double>(to - from)))
        return {0.0, 1.0};
    return {unit, unit};
}

std::optional<SimTime> Waveform::NextUnitCrossing(double c, bool rising, SimTime t) const
{
    if (kind_ == Kind::Bus)
        return NextBusCrossing(c, rising, t);
    const std::optional<double> phase = CrossingPhase(c, rising);
    if (!phase)
        return std::nullopt;
    const long double cycles = t * cyclesPerNs_ + phase0_;
    // The first period whose crossing is not before t: for phase 0.25, cycle 3.1 gives 3.25 and
    // cycle 3.4 gives 4.25.
    const long double period = std::ceil(cycles - *phase);
    return (period + *phase - phase0_) / cyclesPerNs_;
}

UnitRange Waveform::UnitExtremes(SimTime from, SimTime to) const
{
    if (!periodic_)
        return {0.0, 0.0};
    if (kind_ == Kind::Bus)
        return BusUnitExtremes(from, to);
    UnitRange range = PlainUnitExtremes(from, to);
    if (glitchEvery_ > 0 && GlitchWithin(from, to))
        range.high = std::max(range.high, UnitAtPhase(static_cast<double>(kGlitchPhase)) + kGlitchHeight);
    return range;
}

// Between peak and trough u never turns, so the extremes lie at the interval's ends or at those
// two phases. From phase 0.9 over 0.4 of a period x2 is 1.3, and a sine's next peak, at 1.25, is
// inside.
UnitRange Waveform::PlainUnitExtremes(SimTime from, SimTime to) const
{
    const auto span = static_cast<double>((to - from) * cyclesPerNs_);
    if (span >= 1.0)
        return {0.0, 1.0};
    const double x1 = Phase(from);
    const double x2 = x1 + span;
    const double u1 = UnitAtPhase(x1);
    const double u2 = UnitAtPhase(x2 < 1.0 ? x2 : x2 - 1.0);
    UnitRange range{std::min(u1, u2), std::max(u1, u2)};
    // Where u is 1 and 0 within a period.
    const double peak = kind_ == Kind::Square ? ramp_ : 0.25;
    const double trough = kind_ == Kind::Square ? high_ + ramp_ : 0.75;
    if (Contains(x1, x2, peak))
        range.high = 1.0;
    if (Contains(x1, x2, trough))
        range.low = 0.0;
    return range;
}

int64_t Waveform::PeriodStartsIn(SimTime from, SimTime to) const
{
    if (!periodic_ || to <= from)
        return 0;
    // A start at from counts and one at to does not, so adjoining intervals count each start once.
    // Cycles 0.2 to 3.0 give 3 - 1 = 2, the starts at 1 and 2.
    const long double first = std::ceil(from * cyclesPerNs_ + phase0_);
    const long double end = std::ceil(to * cyclesPerNs_ + phase0_);
    return static_cast<int64_t>(end - first);
}
