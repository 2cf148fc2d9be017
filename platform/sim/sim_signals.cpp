/*
 * Holds one test signal per simulated input and converts it from and to names, JSON and text
 * lines. Settings are read key by key over the values already present and then checked as a whole
 * by CheckSimSignal, which SimSignals::Set uses too, so both ways in obey the same limits.
 * Functions that return a string give the reason for a refusal, and an empty string means success.
 * SimSignals guards its set with a mutex and hands out copies.
 */
#include "platform/sim/sim_signals.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Indexed by SimInput, so the order must follow the enum's values; parsing casts the index
// straight back.
constexpr std::array<std::string_view, kSimInputCount> kInputNames = {"ch1", "ch2", "ext", "line"};

struct ShapeName {
    SignalShape shape;
    std::string_view name;
};
// Serves both directions and the list in error messages, so a new shape needs its row here to be
// parsed and shown.
constexpr ShapeName kShapeNames[] = {
    {SignalShape::Off, "off"},       {SignalShape::Dc, "dc"},       {SignalShape::Square, "square"},
    {SignalShape::Sine, "sine"},     {SignalShape::Triangle, "triangle"}, {SignalShape::Pulse, "pulse"},
};

// Beyond the 1 GSa/s the instrument samples at, a signal means nothing to it.
constexpr double kHighestFrequency = 1e9;

std::string ShapeNames()
{
    std::string names;
    for (const ShapeName& entry : kShapeNames) {
        if (!names.empty())
            names += '|';
        names += entry.name;
    }
    return names;
}

// One key of an input's object: how it is read into the signal.
struct SignalKey {
    std::string_view key;
    double SimSignal::*number;  // null for the shape
};
// Maps each JSON key to the member it sets, so a new numeric setting needs only a row here to be
// read. SimSignalsJson writes the same keys and has to be kept in step.
constexpr SignalKey kSignalKeys[] = {
    {"shape", nullptr},          {"frequency", &SimSignal::frequency}, {"amplitude", &SimSignal::amplitude},
    {"offset", &SimSignal::offset}, {"duty", &SimSignal::duty},       {"noise", &SimSignal::noise},
};

// Stores one setting without checking its range, which ReadSignal does once all keys are in.
std::string ReadSignalKey(const std::string& key, const json& value, SimSignal& signal)
{
    for (const SignalKey& entry : kSignalKeys) {
        if (entry.key != key)
            continue;
        // The shape is the one key without a number member; a value that is not a string is
        // refused like an unknown name.
        if (entry.number == nullptr) {
            const std::optional<SignalShape> shape =
                value.is_string() ? ParseSignalShape(value.get<std::string>()) : std::nullopt;
            if (!shape)
                return "shape must be one of " + ShapeNames();
            signal.shape = *shape;
            return {};
        }
        if (!value.is_number())
            return key + " must be a number";
        signal.*entry.number = value.get<double>();
        return {};
    }
    return "unknown key \"" + key + "\"";
}

std::string ReadSignal(const json& value, SimSignal& signal)
{
    if (!value.is_object())
        return "must be an object {\"shape\": \"" + ShapeNames() +
               "\", \"frequency\": Hz, \"amplitude\": Vpp, \"offset\": V, \"duty\": 0..1, \"noise\": Vrms}";
    // Keys that are absent leave the signal's present values alone: {"frequency": 50} changes
    // nothing but the frequency. Keys read before a bad one have already been stored when the
    // reason is returned.
    for (const auto& [key, setting] : value.items())
        if (std::string reason = ReadSignalKey(key, setting, signal); !reason.empty())
            return reason;
    return CheckSimSignal(signal);
}

// %g keeps six significant digits and drops trailing zeros: 1000.0 becomes "1000", 1234567 becomes
// "1.23457e+06".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

}  // namespace

SimSignalSet DefaultSimSignals()
{
    // The initialisers go by position, and five of the six are doubles, so reordering SimSignal's
    // fields would swap values without a compile error.
    SimSignalSet signals;
    signals[static_cast<size_t>(SimInput::Ch1)] = {SignalShape::Square, 1000.0, 3.0, 1.5, 0.5, 0.0};
    signals[static_cast<size_t>(SimInput::Ch2)] = {SignalShape::Sine, 1000.0, 2.0, 0.0, 0.5, 0.0};
    signals[static_cast<size_t>(SimInput::Ext)] = {SignalShape::Off, 0.0, 0.0, 0.0, 0.5, 0.0};
    signals[static_cast<size_t>(SimInput::Line)] = {SignalShape::Sine, 50.0, 2.0, 0.0, 0.5, 0.0};
    return signals;
}

// Names must match exactly, in lower case.
std::optional<SimInput> ParseSimInput(std::string_view name)
{
    for (size_t index = 0; index < kInputNames.size(); ++index)
        if (kInputNames[index] == name)
            return static_cast<SimInput>(index);
    return std::nullopt;
}

std::string_view SimInputName(SimInput input) { return kInputNames[static_cast<size_t>(input)]; }

std::optional<SignalShape> ParseSignalShape(std::string_view name)
{
    for (const ShapeName& entry : kShapeNames)
        if (entry.name == name)
            return entry.shape;
    return std::nullopt;
}

std::string_view SignalShapeName(SignalShape shape)
{
    for (const ShapeName& entry : kShapeNames)
        if (entry.shape == shape)
            return entry.name;
    // Reached only by a value without a row in kShapeNames.
    return "off";
}

// Returns the first broken limit in the order frequency, amplitude, offset, duty, noise. The
// values are checked for every shape, even where the shape is off.
std::string CheckSimSignal(const SimSignal& signal)
{
    // isfinite comes first because each comparison with NaN is false, so the range tests alone
    // would let NaN through.
    if (!std::isfinite(signal.frequency) || signal.frequency < 0 || signal.frequency > kHighestFrequency)
        return "frequency must be 0..1e9 Hz";
    if (!std::isfinite(signal.amplitude) || signal.amplitude < 0)
        return "amplitude must be 0 or more volts peak to peak";
    if (!std::isfinite(signal.offset))
        return "offset must be a number of volts";
    if (!std::isfinite(signal.duty) || signal.duty < 0 || signal.duty > 1)
        return "duty must be 0..1";
    if (!std::isfinite(signal.noise) || signal.noise < 0)
        return "noise must be 0 or more volts RMS";
    return {};
}

// An input switched off keeps its old frequency, so 1000 Hz may still be stored while there is
// nothing to count; off and dc therefore give 0.
double CountedFrequency(const SimSignal& signal)
{
    return signal.shape == SignalShape::Off || signal.shape == SignalShape::Dc ? 0.0 : signal.frequency;
}

std::string ReadSimSignals(const json& section, SimSignalSet& signals)
{
    if (!section.is_object())
        return "must be an object with inputs ch1, ch2, ext, line";
    for (const auto& [name, value] : section.items()) {
        const std::optional<SimInput> input = ParseSimInput(name);
        if (!input)
            return "unknown input \"" + name + "\"; known: ch1|ch2|ext|line";
        // Inputs not named in the section keep the signals they came with. On an error, the inputs
        // handled earlier keep their new values, so a caller that wants all or nothing must pass a
        // copy.
        if (std::string reason = ReadSignal(value, signals[static_cast<size_t>(*input)]); !reason.empty())
            return name + ": " + reason;
    }
    return {};
}

// Writes every setting of every input under the names ReadSimSignals accepts, so the result can be
// read back.
json SimSignalsJson(const SimSignalSet& signals)
{
    json section = json::object();
    for (size_t index = 0; index < signals.size(); ++index) {
        const SimSignal& signal = signals[index];
        section[std::string(kInputNames[index])] = {
            {"shape", SignalShapeName(signal.shape)}, {"frequency", signal.frequency}, {"amplitude", signal.amplitude},
            {"offset", signal.offset},               {"duty", signal.duty},           {"noise", signal.noise}};
    }
    return section;
}

// The default ch1 reads "ch1 square 1000 Hz 3 Vpp offset 1.5 V duty 0.5 noise 0 Vrms".
std::vector<std::string> SimSignalLines(const SimSignalSet& signals)
{
    std::vector<std::string> lines;
    for (size_t index = 0; index < signals.size(); ++index) {
        const SimSignal& signal = signals[index];
        lines.push_back(std::string(kInputNames[index]) + " " + std::string(SignalShapeName(signal.shape)) + " " +
                        Number(signal.frequency) + " Hz " + Number(signal.amplitude) + " Vpp offset " +
                        Number(signal.offset) + " V duty " + Number(signal.duty) + " noise " + Number(signal.noise) +
                        " Vrms");
    }
    return lines;
}

SimSignal SimSignals::Get(SimInput input) const
{
    std::lock_guard lock(mutex_);
    return signals_[static_cast<size_t>(input)];
}

// The set is copied under one lock, so the inputs all belong to the same moment.
SimSignalSet SimSignals::All() const
{
    std::lock_guard lock(mutex_);
    return signals_;
}

bool SimSignals::Set(SimInput input, const SimSignal& signal, std::string& error)
{
    // Checked before locking, as only the argument is involved. A refused signal leaves the old
    // one in place, and success leaves error empty.
    error = CheckSimSignal(signal);
    if (!error.empty())
        return false;
    std::lock_guard lock(mutex_);
    signals_[static_cast<size_t>(input)] = signal;
    return true;
}
