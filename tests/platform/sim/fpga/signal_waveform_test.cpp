// The closed-form signals: values, crossings, extremes and period starts as the trigger,
// the display columns and the counters use them.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "platform/sim/fpga/signal_waveform.h"
#include "support/periodic_signal.h"

namespace {

// Takes the signal by value and hands back the changed copy, so a shared base such as a square can
// serve several cases. The key is a member pointer and works for fields of type double alone.
SimSignal With(SimSignal signal, double SimSignal::*key, double value)
{
    signal.*key = value;
    return signal;
}

// Times are in nanoseconds, so 250000 is a quarter of a 1 kHz period. The offset is the mean over
// a period, not the middle between the levels: with 3 Vpp, 1.5 V offset and a duty of 0.25 the
// high level is 1.5 + 0.75 * 3 = 3.75 V and the low one 0.75 V. A 200 ns pulse in 1 ms has a duty
// of 0.0002, which puts its low level at -200 uV. Edges are centred on their nominal instant,
// hence the half-way value at 0.
TEST(WaveformTest, ValuesAtInstants)
{
    struct Case {
        const char* what;
        SimSignal signal;
        SimTime t;
        double volts;
    };
    const SimSignal square = PeriodicSignal(SignalShape::Square, 1000, 3.0, 1.5);
    const Case cases[] = {
        {"sine rises through its mean at 0", PeriodicSignal(SignalShape::Sine, 1000, 2.0, 0.5), 0, 0.5},
        {"sine peak a quarter period on", PeriodicSignal(SignalShape::Sine, 1000, 2.0, 0.5), 250000, 1.5},
        {"phase 90 puts the peak at 0", With(PeriodicSignal(SignalShape::Sine, 1000, 2.0), &SimSignal::phaseDeg, 90), 0, 1.0},
        {"triangle trough three quarters on", PeriodicSignal(SignalShape::Triangle, 1000, 2.0), 750000, -1.0},
        {"the probe square is high at first", square, 100000, 3.0},
        {"and low in its second half", square, 700000, 0.0},
        {"halfway up its 10 ns edge", square, 0, 1.5},
        {"the offset is the mean: a 25 % square", With(square, &SimSignal::duty, 0.25), 100000, 1.5 + 0.75 * 3.0},
        {"a 200 ns pulse is high within its width",
         With(PeriodicSignal(SignalShape::Pulse, 1000, 1.0), &SimSignal::widthNs, 200), 100, 1.0 - 200e-6},
        {"and low after it", With(PeriodicSignal(SignalShape::Pulse, 1000, 1.0), &SimSignal::widthNs, 200), 300, -200e-6},
        {"DC", PeriodicSignal(SignalShape::Dc, 0, 0, -1.25), 123456, -1.25},
        {"off is 0 V whatever its offset", PeriodicSignal(SignalShape::Off, 0, 0, 2.0), 0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Waveform(c.signal).Value(c.t), c.volts, 1e-9) << c.what;
}

// Levels are in units of the swing, 0 at the trough and 1 at the peak. On a sine 3/4 is reached at
// 30 degrees, a twelfth of a period, and left at 150 degrees, five twelfths. Touching the trough
// is not a crossing.
TEST(WaveformTest, CrossingsOfALevel)
{
    struct Case {
        const char* what;
        SimSignal signal;
        double unitLevel;
        bool rising;
        SimTime from;
        std::optional<SimTime> at;
    };
    const SimSignal sine = PeriodicSignal(SignalShape::Sine, 1000, 2.0);
    // A zero edge time makes the crossings fall exactly on the period start and the duty point,
    // whatever the level between 0 and 1.
    const SimSignal square = With(PeriodicSignal(SignalShape::Square, 1000, 1.0), &SimSignal::edgeNs, 0);
    const Case cases[] = {
        {"sine up through 3/4", sine, 0.75, true, 0, 1e6 / 12},
        {"sine down through 3/4", sine, 0.75, false, 0, 5e6 / 12},
        {"the next period once past it", sine, 0.75, true, 100000, 1e6 + 1e6 / 12},
        {"a level above the peak is never crossed", sine, 1.01, true, 0, std::nullopt},
        {"nor one at the trough", sine, 0.0, true, 0, std::nullopt},
        {"square rises at its period start", square, 0.5, true, 1, 1e6},
        {"and falls at its duty", square, 0.9, false, 0, 5e5},
        {"triangle up through 1/2", PeriodicSignal(SignalShape::Triangle, 500, 1.0), 0.5, true, 10, 2e6},
        {"DC never crosses", PeriodicSignal(SignalShape::Dc, 0, 0, 1.0), 0.5, true, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<SimTime> at = Waveform(c.signal).NextUnitCrossing(c.unitLevel, c.rising, c.from);
        // Both must agree on whether there is a crossing before either is dereferenced; the ASSERT
        // ends the test otherwise.
        ASSERT_EQ(at.has_value(), c.at.has_value()) << c.what;
        if (at) {
            EXPECT_NEAR(static_cast<double>(*at), static_cast<double>(*c.at), 1e-3) << c.what;
        }
    }
}

// The interval from 200000 to 300000 ns lies evenly around the peak at 250000, so both ends have
// the same value and the maximum comes from inside. Looking at the ends alone would miss it. A DC
// level has no swing and reports 0 for both, whatever its volts.
TEST(WaveformTest, ExtremesOverAnInterval)
{
    struct Case {
        const char* what;
        SimSignal signal;
        SimTime from;
        SimTime to;
        UnitRange range;
    };
    const SimSignal sine = PeriodicSignal(SignalShape::Sine, 1000, 2.0);
    const Case cases[] = {
        {"a whole period spans everything", sine, 12345, 12345 + 1e6, {0.0, 1.0}},
        {"across the peak", sine, 200000, 300000, {0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.2), 1.0}},
        {"a falling stretch between its ends", sine, 300000, 400000,
         {0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.4), 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.3)}},
        {"across the trough", sine, 700000, 800000, {0.0, 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.7)}},
        {"square plateau", PeriodicSignal(SignalShape::Square, 1000, 1.0), 100000, 200000, {1.0, 1.0}},
        {"square edge", PeriodicSignal(SignalShape::Square, 1000, 1.0), 400000, 600000, {0.0, 1.0}},
        {"a level", PeriodicSignal(SignalShape::Dc, 0, 0, 3.0), 0, 1e9, {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        const UnitRange range = Waveform(c.signal).UnitExtremes(c.from, c.to);
        EXPECT_NEAR(range.low, c.range.low, 1e-9) << c.what;
        EXPECT_NEAR(range.high, c.range.high, 1e-9) << c.what;
    }
}

// The gate includes its start and excludes its end: from 0 to 50 ms the starts at 0, 1, ... 49 ms
// count, while from 1 ns to 1 ms there are none. Adjoining gates therefore count no period twice.
TEST(WaveformTest, PeriodStartsWithinAGate)
{
    const Waveform khz(PeriodicSignal(SignalShape::Sine, 1000, 1.0));
    EXPECT_EQ(khz.PeriodStartsIn(0, 50e6), 50);
    EXPECT_EQ(khz.PeriodStartsIn(500000, 1500000), 1);
    EXPECT_EQ(khz.PeriodStartsIn(1, 1e6), 0);
    EXPECT_EQ(Waveform(PeriodicSignal(SignalShape::Sine, 1051, 1.0)).PeriodStartsIn(0, 1e9), 1051);
    EXPECT_EQ(Waveform(PeriodicSignal(SignalShape::Sine, 1000, 0.0)).PeriodStartsIn(0, 1e9), 0);  // a flat line
}

// The tolerance of 1e-3 leaves room for the sine itself, which has moved by about 0.4 mV at 60 ns.
TEST(WaveformTest, GlitchSpikesEveryNthPeriodAndShowsInTheExtremesOnly)
{
    const SimSignal sine = With(PeriodicSignal(SignalShape::Sine, 1000, 2.0), &SimSignal::glitchEvery, 3);
    const Waveform glitchy(sine);
    struct Case {
        const char* what;
        SimTime t;
        double volts;
    };
    // Periods of 1 ms; the spike starts with periods 0, 3, 6, ... and lasts 50 ns.
    const Case cases[] = {
        {"on the spike of period 0", 10, 2.0},
        {"just after it", 60, 0.0},
        {"period 1 has none", 1000010, 0.0},
        {"period 3 has one", 3000049, 2.0},
        {"before it starts", 2999990, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(glitchy.Value(c.t), c.volts, 1e-3) << c.what;
    // The spike is a fixed level, one full swing above the mean (0.5 + 1), not an addition to the
    // sine: the sine climbs by some 1.6e-4 units in 50 ns, far more than the 1e-9 allowed here.
    EXPECT_NEAR(glitchy.UnitExtremes(2999900, 3000100).high, 1.5, 1e-9);
    // This interval surrounds the start of period 1, which has no spike, so just the sine near its
    // mean is left.
    EXPECT_LT(glitchy.UnitExtremes(999900, 1000100).high, 0.51);
    EXPECT_NEAR(glitchy.UnitExtremes(40, 100).high, 1.5, 1e-9) << "the tail of a spike";
    // The trigger does not see it: the rising mean crossings stay a period apart.
    EXPECT_NEAR(static_cast<double>(*glitchy.NextUnitCrossing(0.5, true, 1)), 1e6, 1e-3);
    // Zero turns the spikes off; it must not be used as a divisor.
    EXPECT_NEAR(Waveform(With(sine, &SimSignal::glitchEvery, 0)).Value(10), 0.0, 1e-3);
}

// The instant is 3.6e12 whole periods of 10 ns plus a quarter. The quarter has to survive behind
// all those digits, so the phase calculation needs more precision than the 1e-6 V tolerance
// suggests at first sight.
TEST(WaveformTest, FastSignalsKeepTheirPhaseAfterHoursOfRunning)
{
    const Waveform fast(PeriodicSignal(SignalShape::Sine, 100e6, 2.0));
    // Ten hours on, a peak of a 100 MHz sine still falls a quarter period after its start.
    const SimTime start = 36e12L;
    EXPECT_NEAR(fast.Value(start + 2.5L), 1.0, 1e-6);
}

}  // namespace
