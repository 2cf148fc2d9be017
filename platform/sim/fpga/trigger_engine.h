#pragma once
// The trigger: which comparator register 48 selects and what it compares, and the first
// instant an edge or pulse trigger fires on the noiseless signal. The channel comparators
// are digital and see the displayed code; EXT is an analog comparator against the trigger
// DAC; the AC line triggers on its zero crossings.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/fpga/analog_front_end.h"
#include "platform/sim/fpga/bus_trigger.h"
#include "platform/sim/fpga/signal_waveform.h"
#include "platform/sim/fpga/virtual_fpga.h"

// What one comparator looks at: x(t) = unitSlope × u(t) + intercept of an input's unit
// shape. Its output is high while x ≥ threshold; with hysteresis it is armed for a rising
// edge only once x fell below threshold − hysteresis (and the mirror for falling ones).
struct ComparatorInput {
    const Waveform* waveform = nullptr;  // nothing: an input that never changes
    double unitSlope = 0.0;
    double intercept = 0.0;
    double threshold = 0.0;
    double hysteresis = 0.0;

    double X(SimTime t) const { return waveform ? unitSlope * waveform->Unit(t) + intercept : intercept; }
    // The first instant at or after t where x goes from below level to level or above
    // (upward), or back (downward).
    std::optional<SimTime> NextCrossing(double level, bool upward, SimTime t) const;
};

// The inputs a trigger may watch, as one capture sees them.
struct TriggerInputs {
    std::array<Waveform, 2> channels;
    Waveform ext;
    Waveform line;
    std::array<ChannelTransfer, 2> transfers;
};

// The comparator register 48 selects; nothing for a source without an input.
std::optional<ComparatorInput> SourceComparator(const FpgaRegisterFile& registers, const AnalogFrontEnd& frontEnd,
                                                const TriggerInputs& inputs);

struct TriggerSetup {
    enum class Kind { Never, Edge, Pulse, Bus };
    Kind kind = Kind::Never;
    ComparatorInput comparator;
    uint16_t source = 0;
    uint16_t type = 0;          // as programmed; a type not modelled falls back to an edge
    bool hfRejected = false;    // HF reject on a signal above 50 kHz
    uint16_t slope = 0;         // edge: 0 rising, 1 falling, 2 either
    bool positivePulse = true;
    uint16_t condition = 0;     // pulse width: 0 above A, 1 below B, 2 between, 3 outside
    int64_t widthANs = 0;
    int64_t widthBNs = 0;
    BusTriggerSetup bus;

    bool FellBack() const;
};

TriggerSetup MakeTriggerSetup(const FpgaRegisterFile& registers, const AnalogFrontEnd& frontEnd,
                              const TriggerInputs& inputs);
// What the trigger watches, and why the programmed type fell back to an edge (empty when it
// did not), for simctl fpga state and the log.
std::string TriggerDescription(const TriggerSetup& setup);
std::string TriggerFallback(const TriggerSetup& setup);

// The first trigger at or after fromNs, on the 1 ns ADC clock; nothing when none ever comes.
std::optional<int64_t> FindTrigger(const TriggerSetup& setup, int64_t fromNs);

// The registers whose writes change what the trigger watches.
bool IsTriggerRegister(uint16_t reg);
