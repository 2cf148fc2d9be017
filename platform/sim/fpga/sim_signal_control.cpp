// simctl's "signal" command: lists the inputs' signals, shows one, or changes one while the
// board runs.

#include <optional>
#include <span>
#include <string_view>

#include "platform/sim/control/control_socket.h"
#include "platform/sim/fpga/sim_signals.h"

namespace {

constexpr const char* kUsage =
    "usage: signal [<ch1|ch2|ext|line> [off|<shape> <Hz> <Vpp> [offset-V] [key=value...]]]";

using Words = std::span<const std::string>;

// The first word with '=' ends the positional ones, which is how the offset can be left out, as in
// "ch1 sine 1000 2 duty=0.3".
bool IsKeyValue(std::string_view word) { return word.find('=') != std::string_view::npos; }

// The shape and its numbers as the words give them; duty, noise and the other keys stay as
// they were, the offset is 0 unless given. Consumes the words it reads.
std::string ApplyPositional(Words& words, SimSignal& signal)
{
    if (words.empty() || IsKeyValue(words.front()))
        return kUsage;
    if (std::string reason = SetSimSignalKey(signal, "shape", words.front()); !reason.empty())
        return reason;
    words = words.subspan(1);
    // Off takes no numbers and keeps the stored ones; DC must still be given Hz and Vpp.
    if (signal.shape == SignalShape::Off)
        return {};
    signal.offset = 0.0;
    constexpr std::string_view kNumbers[] = {"frequency", "amplitude", "offset"};
    for (size_t index = 0; index < std::size(kNumbers); ++index) {
        const bool optional = index == 2;
        if (words.empty() || IsKeyValue(words.front())) {
            if (optional)
                break;
            return kUsage;
        }
        // These keys are all known, so the only failure here is text that is no number. Ranges are
        // checked later, by Set.
        if (std::string reason = SetSimSignalKey(signal, kNumbers[index], words.front()); !reason.empty())
            return "Hz, Vpp and offset must be numbers; " + std::string(kUsage);
        words = words.subspan(1);
    }
    return {};
}

std::string ApplyKeyValues(Words words, SimSignal& signal)
{
    for (const std::string& word : words) {
        // Splits at the first '='. When a key comes twice the later word wins, and a stray word
        // without '=', such as a fourth number, is refused.
        const size_t equals = word.find('=');
        if (equals == std::string::npos)
            return kUsage;
        if (std::string reason = SetSimSignalKey(signal, std::string_view(word).substr(0, equals),
                                                 std::string_view(word).substr(equals + 1));
            !reason.empty())
            return reason;
    }
    return {};
}

// Edits a copy that reaches the store only through Set, so a bad word at any place leaves the
// running signal as it was. words must hold at least the input's name.
ControlReply Change(SimSignals& signals, Words words)
{
    const std::optional<SimInput> input = ParseSimInput(words[0]);
    if (!input)
        return ControlReply::Error("unknown input '" + words[0] + "'; " + kUsage);
    SimSignal signal = signals.Get(*input);
    words = words.subspan(1);
    if (words.empty())
        return {{SimSignalLine(*input, signal)}, {}};
    std::string error = ApplyPositional(words, signal);
    if (error.empty())
        error = ApplyKeyValues(words, signal);
    // While a bus stream has the input, Set still stores the settings, but the stream's line stays
    // on the input until SetBus takes it off.
    if (error.empty())
        signals.Set(*input, signal, error);
    if (!error.empty())
        return ControlReply::Error(error);
    return {};
}

}  // namespace

void RegisterSignalControl(ControlSocket& control, SimSignals& signals)
{
    // The handler holds signals by reference, so signals must outlive the registration.
    control.Register("signal",
                     "the inputs' signals: list, <input>, or <input> off|<shape> <Hz> <Vpp> [offset-V] [key=value...]",
                     [&signals](Words words) {
                         if (words.empty())
                             return ControlReply{SimSignalLines(signals.All()), {}};
                         return Change(signals, words);
                     });
}
