#pragma once
// The signals on the simulated board's inputs: set in board.json ("signals") before start and
// through "simctl signal" while it runs. The counters count their periods; the acquisition
// engine samples them from the next capture on.

#include <array>
#include <memory>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/fpga/bus_stream.h"
#include "platform/sim/fpga/line_pattern.h"

enum class SimInput { Ch1, Ch2, Ext, Line };
inline constexpr size_t kSimInputCount = 4;

enum class SignalShape { Off, Dc, Square, Sine, Triangle, Pulse };

struct SimSignal {
    SignalShape shape = SignalShape::Off;
    double frequency = 0.0;  // Hz; DC and off take none
    double amplitude = 0.0;  // volts peak to peak
    double offset = 0.0;     // volts: the mean level
    double duty = 0.5;       // high part of a period, 0..1 (square, and pulse without a width)
    double noise = 0.0;      // volts RMS
    double widthNs = 0.0;    // a pulse's high part; 0 takes it from the duty
    double edgeNs = 10.0;    // rise and fall time of square and pulse edges
    double phaseDeg = 0.0;   // where in its period the signal is at time 0
    double glitchEvery = 0.0;  // a 50 ns spike every this many periods; 0 none
    // A bus stream's line, carried in place of the shape; never stored, only handed out.
    std::shared_ptr<const BusLine> bus = nullptr;
    friend bool operator==(const SimSignal&, const SimSignal&) = default;
};

using SimSignalSet = std::array<SimSignal, kSimInputCount>;

// CH1 the 1 kHz 0..3 V square of probe compensation, CH2 a 1 kHz 2 Vpp sine, EXT off and the
// line at 50 Hz.
SimSignalSet DefaultSimSignals();

std::optional<SimInput> ParseSimInput(std::string_view name);
std::string_view SimInputName(SimInput input);
std::optional<SignalShape> ParseSignalShape(std::string_view name);
std::string_view SignalShapeName(SignalShape shape);

// Empty when the signal is one the board can make, else why not.
std::string CheckSimSignal(const SimSignal& signal);
// Sets one key as board.json and simctl name it ("shape" takes a shape name, every other
// key a number given as text). Empty on success, else why not; the signal is then unchanged.
std::string SetSimSignalKey(SimSignal& signal, std::string_view key, std::string_view value);
// The rate a counter sees: 0 for an input that is off or DC.
double CountedFrequency(const SimSignal& signal);

// Reads the "signals" section of board.json over the defaults: {"ch1": {"shape": "sine",
// "frequency": 50, ...}, ...}; keys left out keep their value. Empty on success, else why not.
std::string ReadSimSignals(const nlohmann::json& section, SimSignalSet& signals);
nlohmann::json SimSignalsJson(const SimSignalSet& signals);
// One line per input, as "simctl signal" lists them.
std::vector<std::string> SimSignalLines(const SimSignalSet& signals);
std::string SimSignalLine(SimInput input, const SimSignal& signal);

// The live signals, read by the FPGA model's threads and changed by simctl.
class SimSignals {
public:
    explicit SimSignals(const SimSignalSet& initial) : signals_(initial) {}

    SimSignal Get(SimInput input) const;
    SimSignalSet All() const;
    // False, with the reason, for a signal the board cannot make.
    bool Set(SimInput input, const SimSignal& signal, std::string& error);
    // The bus stream the inputs it names carry from now on; off gives them their signals back.
    void SetBus(const BusStream& stream);
    BusStream Bus() const;

private:
    SimSignalSet WithBusLocked() const;

    mutable std::mutex mutex_;  // guards everything below
    SimSignalSet signals_;
    BusStream bus_;
    std::array<std::shared_ptr<const BusLine>, kSimInputCount> busLines_{};
};

class ControlSocket;

// "signal [<input> [off|<shape> <Hz> <Vpp> [offset-V] [key=value...]]]".
void RegisterSignalControl(ControlSocket& control, SimSignals& signals);
// "bus [off|uart ...|i2c ...|spi ...]".
void RegisterBusControl(ControlSocket& control, SimSignals& signals);
