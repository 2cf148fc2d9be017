/*
 * Holds the inputs' settings and the one set of rules for reading, checking and printing them.
 * Text from simctl and JSON from board.json go through the same key table into a SimSignal, and
 * CheckSimSignal then judges the result as a whole. SimSignals keeps the accepted settings and the
 * bus lines apart under one mutex and joins them only in the copies it hands out, so taking a bus
 * off brings an input's own signal back.
 */
#include "platform/sim/fpga/sim_signals.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::json;

// Indexed by SimInput, so the order must be that of the enum.
constexpr std::array<std::string_view, kSimInputCount> kInputNames = {"ch1", "ch2", "ext", "line"};

struct ShapeName {
    SignalShape shape;
    std::string_view name;
};
// Searched in both directions, by name and by shape, so the order matters only for the list in
// error messages. A shape without an entry would be printed as "off".
constexpr ShapeName kShapeNames[] = {
    {SignalShape::Off, "off"},       {SignalShape::Dc, "dc"},       {SignalShape::Square, "square"},
    {SignalShape::Sine, "sine"},     {SignalShape::Triangle, "triangle"}, {SignalShape::Pulse, "pulse"},
};

// Half the 1 GSa/s the instrument samples at: above it a signal means nothing to it.
constexpr double kHighestFrequency = 500e6;
// Keeps the count far inside int64_t, to which Waveform converts it.
constexpr double kMostGlitchPeriods = 1e9;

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

// Every numeric key of an input's settings; "shape" is the one key that takes a name.
struct NumberKey {
    std::string_view key;
    double SimSignal::*number;
};
// An entry here is enough for a key to be read from board.json and simctl, checked for being
// finite and written back as JSON. SimSignalLine names its fields itself and has to be extended by
// hand.
constexpr NumberKey kNumberKeys[] = {
    {"frequency", &SimSignal::frequency}, {"amplitude", &SimSignal::amplitude}, {"offset", &SimSignal::offset},
    {"duty", &SimSignal::duty},           {"noise", &SimSignal::noise},         {"width_ns", &SimSignal::widthNs},
    {"edge_ns", &SimSignal::edgeNs},      {"phase_deg", &SimSignal::phaseDeg},
    {"glitch_every", &SimSignal::glitchEvery},
};
constexpr std::string_view kShapeKey = "shape";

const NumberKey* FindNumberKey(std::string_view key)
{
    for (const NumberKey& entry : kNumberKeys)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

std::string KeyNames()
{
    std::string names(kShapeKey);
    for (const NumberKey& entry : kNumberKeys) {
        names += '|';
        names += entry.key;
    }
    return names;
}

// The whole text must be a number: "5k", " 5", "+5" and "1e999" are all refused. "inf" and "nan"
// do parse, and are left for CheckSimSignal to turn down.
std::optional<double> ParseNumber(std::string_view text)
{
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool IsPeriodic(SignalShape shape) { return shape != SignalShape::Off && shape != SignalShape::Dc; }

// Unlike simctl's words, a number must be a JSON number here, so "50" in quotes is refused. The
// value is stored without a range check.
std::string ReadSignalKey(const std::string& key, const json& value, SimSignal& signal)
{
    if (key == kShapeKey) {
        if (!value.is_string())
            return "shape must be one of " + ShapeNames();
        return SetSimSignalKey(signal, key, value.get<std::string>());
    }
    const NumberKey* entry = FindNumberKey(key);
    if (entry == nullptr)
        return "unknown key \"" + key + "\"";
    if (!value.is_number())
        return key + " must be a number";
    signal.*entry->number = value.get<double>();
    return {};
}

std::string ReadSignal(const json& value, SimSignal& signal)
{
    if (!value.is_object())
        return "must be an object {\"shape\": \"" + ShapeNames() +
               "\", \"frequency\": Hz, \"amplitude\": Vpp, \"offset\": V, \"duty\": 0..1, \"noise\": Vrms, "
               "\"width_ns\": ns, \"edge_ns\": ns, \"phase_deg\": degrees, \"glitch_every\": periods}";
    for (const auto& [key, setting] : value.items())
        if (std::string reason = ReadSignalKey(key, setting, signal); !reason.empty())
            return reason;
    // Checked only once all keys are in, since some limits join two of them: a pulse's width is
    // judged against its frequency. On failure the signal keeps the keys read so far.
    return CheckSimSignal(signal);
}

// Gives six significant digits, so 12345678 shows as 1.23457e+07. This is for display;
// SimSignalsJson writes the full values.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

}  // namespace

SimSignalSet DefaultSimSignals()
{
    SimSignalSet signals;
    // The values follow the order of SimSignal's members: shape, frequency, amplitude, offset,
    // duty, noise. The members after them keep their defaults, such as the 10 ns edges. Here 3 Vpp
    // around 1.5 V gives 0..3 V.
    signals[static_cast<size_t>(SimInput::Ch1)] = {SignalShape::Square, 1000.0, 3.0, 1.5, 0.5, 0.0};
    signals[static_cast<size_t>(SimInput::Ch2)] = {SignalShape::Sine, 1000.0, 2.0, 0.0, 0.5, 0.0};
    signals[static_cast<size_t>(SimInput::Ext)] = {SignalShape::Off, 0.0, 0.0, 0.0, 0.5, 0.0};
    signals[static_cast<size_t>(SimInput::Line)] = {SignalShape::Sine, 50.0, 2.0, 0.0, 0.5, 0.0};
    return signals;
}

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
    return "off";
}

std::string CheckSimSignal(const SimSignal& signal)
{
    // This comes first because a NaN compares false with everything and would pass the range
    // checks below.
    for (const NumberKey& entry : kNumberKeys)
        if (!std::isfinite(signal.*entry.number))
            return std::string(entry.key) + " must be a number";
    if (IsPeriodic(signal.shape) && (signal.frequency <= 0 || signal.frequency > kHighestFrequency))
        return "frequency must be above 0 and at most 500e6 Hz for a " + std::string(SignalShapeName(signal.shape));
    if (signal.amplitude < 0)
        return "amplitude must be 0 or more volts peak to peak";
    if (signal.duty < 0 || signal.duty > 1)
        return "duty must be 0..1";
    if (signal.noise < 0)
        return "noise must be 0 or more volts RMS";
    if (signal.edgeNs < 0)
        return "edge_ns must be 0 or more";
    if (signal.widthNs < 0)
        return "width_ns must be 0 or more";
    // The width as a part of the period: 500 ns at 1 MHz is 0.5 and passes, 2000 ns is 2 and does
    // not. A width of 0 passes too, and the duty then sets the high part.
    if (signal.shape == SignalShape::Pulse && signal.widthNs * 1e-9 * signal.frequency >= 1)
        return "width_ns must be shorter than the period";
    if (signal.glitchEvery < 0 || signal.glitchEvery != std::floor(signal.glitchEvery) ||
        signal.glitchEvery > kMostGlitchPeriods)
        return "glitch_every must be a whole number of periods, 0 (none) to 1e9";
    return {};
}

// Checks only that the key exists and the value parses. A range error such as duty=2 shows when
// the signal reaches CheckSimSignal.
std::string SetSimSignalKey(SimSignal& signal, std::string_view key, std::string_view value)
{
    if (key == kShapeKey) {
        const std::optional<SignalShape> shape = ParseSignalShape(value);
        if (!shape)
            return "shape must be one of " + ShapeNames();
        signal.shape = *shape;
        return {};
    }
    const NumberKey* entry = FindNumberKey(key);
    if (entry == nullptr)
        return "unknown key \"" + std::string(key) + "\"; known: " + KeyNames();
    const std::optional<double> number = ParseNumber(value);
    if (!number)
        return std::string(key) + " must be a number";
    signal.*entry->number = *number;
    return {};
}

double CountedFrequency(const SimSignal& signal) { return IsPeriodic(signal.shape) ? signal.frequency : 0.0; }

// Stops at the first error, with the inputs read before it already changed, so the caller should
// not use the set after a failure.
std::string ReadSimSignals(const json& section, SimSignalSet& signals)
{
    if (!section.is_object())
        return "must be an object with inputs ch1, ch2, ext, line";
    for (const auto& [name, value] : section.items()) {
        const std::optional<SimInput> input = ParseSimInput(name);
        if (!input)
            return "unknown input \"" + name + "\"; known: ch1|ch2|ext|line";
        if (std::string reason = ReadSignal(value, signals[static_cast<size_t>(*input)]); !reason.empty())
            return name + ": " + reason;
    }
    return {};
}

// Writes the shape and every numeric key, so ReadSimSignals can restore the settings from it. A
// bus line is left out.
json SimSignalsJson(const SimSignalSet& signals)
{
    json section = json::object();
    for (size_t index = 0; index < signals.size(); ++index) {
        const SimSignal& signal = signals[index];
        json input = {{std::string(kShapeKey), SignalShapeName(signal.shape)}};
        for (const NumberKey& entry : kNumberKeys)
            input[std::string(entry.key)] = signal.*entry.number;
        section[std::string(kInputNames[index])] = input;
    }
    return section;
}

std::string SimSignalLine(SimInput input, const SimSignal& signal)
{
    if (signal.bus)
        return std::string(SimInputName(input)) + " bus";
    return std::string(SimInputName(input)) + " " + std::string(SignalShapeName(signal.shape)) + " " +
           Number(signal.frequency) + " Hz " + Number(signal.amplitude) + " Vpp offset " + Number(signal.offset) +
           " V duty " + Number(signal.duty) + " noise " + Number(signal.noise) + " Vrms width " +
           Number(signal.widthNs) + " ns edge " + Number(signal.edgeNs) + " ns phase " + Number(signal.phaseDeg) +
           " deg" + (signal.glitchEvery > 0 ? " glitch every " + Number(signal.glitchEvery) : std::string());
}

std::vector<std::string> SimSignalLines(const SimSignalSet& signals)
{
    std::vector<std::string> lines;
    for (size_t index = 0; index < signals.size(); ++index)
        lines.push_back(SimSignalLine(static_cast<SimInput>(index), signals[index]));
    return lines;
}

// The caller must hold mutex_, which is not recursive and so cannot be taken again here. An input
// on a bus gets a square's settings that match its line: 0 to 3.3 V and high for 0.75 of the time
// gives 3.3 Vpp at a mean of 2.475 V.
SimSignalSet SimSignals::WithBusLocked() const
{
    SimSignalSet signals = signals_;
    for (size_t input = 0; input < kSimInputCount; ++input)
        if (const std::shared_ptr<const BusLine>& line = busLines_[input]) {
            SimSignal& signal = signals[input];
            signal.shape = SignalShape::Square;
            signal.bus = line;
            signal.frequency = 1e9 / line->pattern.PeriodNs();
            signal.amplitude = line->highVolts - line->lowVolts;
            signal.offset = line->lowVolts + signal.amplitude * line->pattern.HighFraction();
        }
    return signals;
}

// Adds the bus line but, unlike All, leaves the stored shape and numbers alone. The signal command
// edits this copy and stores it again, and the line's figures would otherwise overwrite the
// input's own settings.
SimSignal SimSignals::Get(SimInput input) const
{
    std::lock_guard lock(mutex_);
    SimSignal signal = signals_[static_cast<size_t>(input)];
    signal.bus = busLines_[static_cast<size_t>(input)];
    return signal;
}

SimSignalSet SimSignals::All() const
{
    std::lock_guard lock(mutex_);
    return WithBusLocked();
}

// Draws the lines before taking the lock, so readers wait only for the assignments. The array
// starts empty, so an input the new stream does not name loses its old line; a Waveform still
// using that line keeps it alive through its shared pointer.
void SimSignals::SetBus(const BusStream& stream)
{
    std::array<std::shared_ptr<const BusLine>, kSimInputCount> lines{};
    const std::vector<BusLine> drawn = DrawBusLines(stream);
    // Line n of the drawing goes to the n-th input the stream names, so inputs needs an entry for
    // each line drawn.
    for (size_t line = 0; line < drawn.size(); ++line)
        lines[static_cast<size_t>(stream.inputs[line])] = std::make_shared<const BusLine>(drawn[line]);
    std::lock_guard lock(mutex_);
    bus_ = stream;
    busLines_ = lines;
}

BusStream SimSignals::Bus() const
{
    std::lock_guard lock(mutex_);
    return bus_;
}

bool SimSignals::Set(SimInput input, const SimSignal& signal, std::string& error)
{
    error = CheckSimSignal(signal);
    if (!error.empty())
        return false;
    std::lock_guard lock(mutex_);
    signals_[static_cast<size_t>(input)] = signal;
    // A signal that came from Get may carry a line. Stored with it, the input would go on showing
    // the bus after SetBus had taken it off.
    signals_[static_cast<size_t>(input)].bus = nullptr;
    return true;
}
