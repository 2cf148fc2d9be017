// simctl's "panel" commands: keys and knobs in, the last LED frame out.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/sim/panel/sim_panel.h"

namespace {

constexpr std::string_view kUsage =
    "usage: panel press <name|code> [count] [interval-ms] | panel turn <knob> <detents> [interval-ms] | "
    "panel keys | panel leds";
// A key code travels as a single byte.
constexpr int kHighestPanelCode = 255;
constexpr int kDefaultIntervalMs = 100;
// One main-loop pass reads one frame; it sleeps 10 ms between passes.
constexpr int kShortestIntervalMs = 15;
// Control handlers must answer within 10 s.
constexpr int64_t kLongestRequestMs = 9000;

// A knob turns by sending one key code per detent, with a separate code for each direction.
struct Knob {
    std::string_view name;
    int leftCode;
    int rightCode;
};

constexpr std::array<Knob, 6> kKnobs = {{
    {"VOLTS", 67, 68},
    {"OFFSET", 70, 71},
    {"PRETIG", 73, 74},
    {"TB", 76, 77},
    {"TRIGGER", 80, 81},
    {"SELECT", 83, 84},
}};

// Compares ASCII names without regard to case; the casts matter because toupper is undefined for
// negative char values.
bool SameLetters(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) ==
                                                  std::toupper(static_cast<unsigned char>(y)); });
}

// The whole text must be a decimal integer that fits an int: "12" gives 12, while "12x", "+12", "
// 12" and an empty text give nothing.
std::optional<int> WholeNumber(std::string_view text)
{
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The optional interval argument at `index`, or the default.
std::optional<int> IntervalArgument(std::span<const std::string> words, size_t index)
{
    // A given but malformed interval yields nothing rather than the default, so the callers can
    // report it.
    return words.size() > index ? WholeNumber(words[index]) : kDefaultIntervalMs;
}

}  // namespace

void SimPanel::SetKeyNames(std::vector<PanelKeyName> names)
{
    // Control commands may look names up while they are being replaced, hence the lock.
    std::lock_guard lock(mutex_);
    keyNames_ = std::move(names);
}

void SimPanel::RegisterControlCommands(ControlSocket& control)
{
    // The handler keeps a pointer to this panel, so the panel must outlive every call of the
    // command.
    control.Register("panel", "press|turn|keys|leds: the simulated front panel",
                     [this](std::span<const std::string> words) { return Command(words); });
}

ControlReply SimPanel::Command(std::span<const std::string> words)
{
    // With an external panel Start made no ports, so this check comes first to give the more exact
    // reason.
    if (attachedExternally_)
        return ControlReply::Error("panel attached externally");
    if (ports_.empty())
        return ControlReply::Error("the panel ports were not made");
    // Both lines guard the empty case, since words[0] and subspan(1) need at least one word. A
    // bare "panel" then falls through to the usage text.
    const std::string_view action = words.empty() ? std::string_view() : std::string_view(words[0]);
    const auto arguments = words.empty() ? words : words.subspan(1);
    if (action == "press")
        return Press(arguments);
    if (action == "turn")
        return Turn(arguments);
    if (action == "keys" && arguments.empty())
        return Keys();
    if (action == "leds" && arguments.empty())
        return Leds();
    return ControlReply::Error(std::string(kUsage));
}

std::optional<int> SimPanel::KeyCodeByName(std::string_view name) const
{
    std::lock_guard lock(mutex_);
    // The first row wins: "MODE" is the panel's key 50, not the SCPI code 278.
    for (const PanelKeyName& key : keyNames_)
        if (SameLetters(key.name, name))
            return key.code;
    return std::nullopt;
}

ControlReply SimPanel::Press(std::span<const std::string> words)
{
    if (words.empty() || words.size() > 3)
        return ControlReply::Error(std::string(kUsage));
    // Numbers are tried first, so a key whose name is a plain number could be reached only by its
    // code.
    std::optional<int> code = WholeNumber(words[0]);
    if (!code)
        code = KeyCodeByName(words[0]);
    // A negative number parses but ends here as an unknown key.
    if (!code || *code < 0)
        return ControlReply::Error("unknown key '" + words[0] + "'; try panel keys");
    // A name can also lead here, because the name table may hold codes above 255, which do not fit
    // the one-byte frame.
    if (*code > kHighestPanelCode)
        return ControlReply::Error("'" + words[0] + "' (" + std::to_string(*code) + ") is not a panel key");
    const std::optional<int> count = words.size() > 1 ? WholeNumber(words[1]) : 1;
    if (!count || *count < 1)
        return ControlReply::Error("count must be a whole number of at least 1");
    const std::optional<int> interval = IntervalArgument(words, 2);
    if (!interval)
        return ControlReply::Error("interval must be a whole number of milliseconds");
    return SendKeyCodes(*code, *count, *interval);
}

ControlReply SimPanel::Turn(std::span<const std::string> words)
{
    if (words.size() < 2 || words.size() > 3)
        return ControlReply::Error(std::string(kUsage));
    // Knob names match in any case, so "volts" finds VOLTS.
    const auto knob = std::find_if(kKnobs.begin(), kKnobs.end(),
                                   [&](const Knob& k) { return SameLetters(k.name, words[0]); });
    if (knob == kKnobs.end()) {
        std::string known;
        for (const Knob& k : kKnobs) {
            known += ' ';
            known += k.name;
        }
        return ControlReply::Error("unknown knob '" + words[0] + "'; knobs:" + known);
    }
    const std::optional<int> detents = WholeNumber(words[1]);
    // The smallest int is refused because its absolute value does not fit an int, and std::abs
    // below would overflow.
    if (!detents || *detents == 0 || *detents == std::numeric_limits<int>::min())
        return ControlReply::Error("detents must be a whole number other than 0 (negative turns left)");
    const std::optional<int> interval = IntervalArgument(words, 2);
    if (!interval)
        return ControlReply::Error("interval must be a whole number of milliseconds");
    // The sign picks the code and the size the number of frames: "turn VOLTS -3" sends code 67
    // three times, "turn VOLTS 3" sends 68.
    return SendKeyCodes(*detents < 0 ? knob->leftCode : knob->rightCode, std::abs(*detents), *interval);
}

// Sends the same one-byte frame count times and blocks the caller until the last is written. Both
// callers guarantee a count of at least 1 and a code within 0 to 255.
ControlReply SimPanel::SendKeyCodes(int code, int count, int intervalMs)
{
    if (intervalMs < kShortestIntervalMs)
        return ControlReply::Error("interval must be at least " + std::to_string(kShortestIntervalMs) + " ms");
    // There are only count - 1 pauses, and the product is taken in 64 bits so that it cannot
    // overflow. At 100 ms, 91 frames last 9000 ms and pass, while 92 last 9100 ms and are refused.
    // A single frame lasts 0 ms whatever the interval.
    const int64_t lasts = int64_t{count - 1} * intervalMs;
    if (lasts > kLongestRequestMs)
        return ControlReply::Error("that would take " + std::to_string(lasts) + " ms; at most " +
                                   std::to_string(kLongestRequestMs) + " ms per request");
    const uint8_t frame = static_cast<uint8_t>(code);
    for (int sent = 0; sent < count; ++sent) {
        // The pause goes before each frame but the first, so the reply does not wait after the
        // last one.
        if (sent > 0)
            clock_.SleepFor(intervalMs);
        // The master is non-blocking, so a full port fails at once instead of hanging the command.
        // Frames already sent stay sent, and the reply tells how many.
        if (::write(ports_.front().pty.master.Get(), &frame, 1) != 1)
            return ControlReply::Error("the panel port took " + std::to_string(sent) + " of " + std::to_string(count) +
                                       " frames: " + std::strerror(errno));
    }
    return {};
}

// Lists the names that Press would accept: rows with codes above 255 are left out. Before
// SetKeyNames has run the list is empty.
ControlReply SimPanel::Keys() const
{
    ControlReply reply;
    std::lock_guard lock(mutex_);
    for (const PanelKeyName& key : keyNames_)
        if (key.code <= kHighestPanelCode)
            reply.lines.push_back(key.name + " " + std::to_string(key.code));
    return reply;
}

ControlReply SimPanel::Leds() const
{
    // LastLedFrame takes mutex_ itself, so it must not be held here.
    const std::optional<LedFrameBytes> frame = LastLedFrame();
    return ControlReply{{frame ? DescribeLedFrame(*frame) : std::string("none")}, {}};
}
