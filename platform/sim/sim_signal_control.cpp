// simctl's "signal" command: lists the inputs' signals or changes one while the board runs.

#include <charconv>
#include <optional>
#include <span>
#include <string_view>

#include "platform/sim/control_socket.h"
#include "platform/sim/sim_signals.h"

namespace {

constexpr const char* kUsage = "usage: signal [<ch1|ch2|ext|line> off|<shape> <Hz> <Vpp> [offset-V]]";

// Takes the whole text or nothing: "1e3" gives 1000, "50Hz" and "+5" are refused. "nan" and "inf"
// do parse; SimSignals::Set turns them down later.
std::optional<double> ParseNumber(std::string_view text)
{
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Edits a copy of the input's present signal and hands it to Set at the end, so a refused command
// changes nothing. The caller makes sure that words holds at least the input's name.
ControlReply Change(SimSignals& signals, std::span<const std::string> words)
{
    const std::optional<SimInput> input = ParseSimInput(words[0]);
    if (!input)
        return ControlReply::Error("unknown input '" + words[0] + "'; " + kUsage);
    // A missing shape and an unknown one take the same path to the usage text.
    const std::optional<SignalShape> shape = words.size() >= 2 ? ParseSignalShape(words[1]) : std::nullopt;
    if (!shape)
        return ControlReply::Error(kUsage);

    // Duty and noise stay as they were; offset is 0 unless given.
    SimSignal signal = signals.Get(*input);
    signal.shape = *shape;
    // Off takes no numbers. The copy keeps its old frequency, amplitude and offset, which
    // therefore still show in the list.
    if (*shape == SignalShape::Off) {
        if (words.size() != 2)
            return ControlReply::Error(kUsage);
    } else {
        // The count includes the input and the shape: "ch2 sine 50 2" has four words and sets
        // offset 0, a fifth word sets the offset.
        if (words.size() != 4 && words.size() != 5)
            return ControlReply::Error(kUsage);
        const std::optional<double> frequency = ParseNumber(words[2]);
        const std::optional<double> amplitude = ParseNumber(words[3]);
        const std::optional<double> offset = words.size() == 5 ? ParseNumber(words[4]) : 0.0;
        if (!frequency || !amplitude || !offset)
            return ControlReply::Error("Hz, Vpp and offset must be numbers; " + std::string(kUsage));
        signal.frequency = *frequency;
        signal.amplitude = *amplitude;
        signal.offset = *offset;
    }
    // Ranges are not checked here; Set refuses a negative amplitude, for instance, and its reason
    // becomes the reply.
    std::string error;
    if (!signals.Set(*input, signal, error))
        return ControlReply::Error(error);
    return {};
}

}  // namespace

void RegisterSignalControl(ControlSocket& control, SimSignals& signals)
{
    // The handler holds a reference to signals, which must outlive the registration.
    control.Register("signal", "the inputs' signals: list, or <input> off|<shape> <Hz> <Vpp> [offset-V]",
                     [&signals](std::span<const std::string> words) {
                         if (words.empty())
                             return ControlReply{SimSignalLines(signals.All()), {}};
                         return Change(signals, words);
                     });
}
