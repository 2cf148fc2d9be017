/*
 * Answers shell commands from fixed tables and logs how each was handled. RunShell offers a
 * command to RunFileCommand first, then looks for it among the known patterns, and last checks for
 * the start of the reverse proxy; anything else fails like a command that was not found. Beeper
 * and backlight commands change state that stateMutex_ guards and the getters copy out. RunArgv
 * and ReadLine accept only their own short lists and leave that state alone.
 */
#include "platform/sim/devices/sim_command_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/file_commands.h"

namespace fs = std::filesystem;

namespace {

// The second field of a log line. Recorded commands succeed without effect, emulated ones change
// the simulated state or get a made-up answer, and filesystem ones were handled by RunFileCommand.
// Argv marks an accepted argument vector, unknown a command without a match, and refused an empty
// vector or a command passed to NoteRefused.
constexpr std::string_view kRecorded = "recorded";
constexpr std::string_view kEmulated = "emulated";
constexpr std::string_view kFilesystem = "filesystem";
constexpr std::string_view kArgv = "argv";
constexpr std::string_view kUnknown = "unknown";
constexpr std::string_view kRefused = "refused";

enum class SimAction { Record, PwmExport, PwmPeriod, PwmDuty, PwmDisable, PwmEnable, Backlight };

// The whole text must match, blanks and tabs included, so the odd spacing in the patterns is
// significant.
struct SimCommand {
    std::string_view pattern;  // "%d" stands for an unsigned decimal that fits an int
    SimAction action;
};

// Commands that would change the host (network, kernel modules, clock, processes, reboot)
// are only recorded; the beeper and backlight echoes move the simulated state.
constexpr std::array kSimCommands{
    SimCommand{"/etc/init.d/networking restart &", SimAction::Record},
    SimCommand{"/etc/init.d/networking restart", SimAction::Record},
    SimCommand{"echo 0 4 0 7 > /proc/sys/kernel/printk ", SimAction::Record},
    SimCommand{"devmem2 0x20e0084 w 5", SimAction::Record},
    SimCommand{"devmem2 0x20e0088 w 5", SimAction::Record},
    SimCommand{"devmem2 0x20e008c w 5", SimAction::Record},
    SimCommand{"date -s \"%d-%d-%d %d:%d:%d\"", SimAction::Record},
    SimCommand{"killall -9 webserver", SimAction::Record},
    SimCommand{"killall webserver", SimAction::Record},
    SimCommand{"killall frpc", SimAction::Record},
    SimCommand{"./WebServer/webserver &", SimAction::Record},
    SimCommand{"insmod f_usbtmc.ko", SimAction::Record},
    SimCommand{"rmmod usbtmc.ko", SimAction::Record},
    SimCommand{"rmmod f_usbtmc.ko", SimAction::Record},
    SimCommand{"udhcpc --now -i eth0 -t 1", SimAction::Record},
    SimCommand{"reboot", SimAction::Record},
    SimCommand{"echo 0 >\t/sys/class/pwm/pwmchip4/export", SimAction::PwmExport},
    SimCommand{"echo %d >/sys/class/pwm/pwmchip4/pwm0/period", SimAction::PwmPeriod},
    SimCommand{"echo %d >/sys/class/pwm/pwmchip4/pwm0/duty_cycle", SimAction::PwmDuty},
    SimCommand{"echo 0 > /sys/class/pwm/pwmchip4/pwm0/enable", SimAction::PwmDisable},
    SimCommand{"echo 1 > /sys/class/pwm/pwmchip4/pwm0/enable", SimAction::PwmEnable},
    SimCommand{"echo %d > /sys/class/backlight/backlight/brightness", SimAction::Backlight},
};

// Programs run with an argument vector; the USB gadget module takes the serial number.
constexpr std::array<std::string_view, 1> kArgvPrograms{"insmod"};

// Compared as a whole; a pipeline spelled differently is unknown.
constexpr std::string_view kGatewayPipeline = "ip route | grep default | awk '{print $3}'";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// firstNumber receives the value of the pattern's first "%d", when it has one.
bool MatchesPattern(std::string_view text, std::string_view pattern, int& firstNumber)
{
    bool numberSeen = false;
    while (!pattern.empty()) {
        if (pattern.starts_with("%d")) {
            // from_chars would accept a minus sign, so the digit test is what keeps negative
            // numbers out.
            if (text.empty() || !IsDigit(text.front()))
                return false;
            int number = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            // A number too large for an int, such as 2147483648, is no match, and the command ends
            // up as unknown.
            if (error != std::errc())
                return false;
            if (!numberSeen)
                firstNumber = number;
            numberSeen = true;
            // All the digits in a row are consumed. For "echo 75 > ..." the pattern's "%d" takes
            // 75, and matching goes on at the blank after it.
            text.remove_prefix(static_cast<size_t>(end - text.data()));
            pattern.remove_prefix(2);
        } else {
            if (text.empty() || text.front() != pattern.front())
                return false;
            text.remove_prefix(1);
            pattern.remove_prefix(1);
        }
    }
    // Text left over means no match, so "reboot now" is not taken for "reboot".
    return text.empty();
}

// The reverse-proxy client's start lines name a versioned folder, so they are known by
// their shape: the client with its configuration, sent to the background.
bool IsReverseProxyStart(std::string_view command)
{
    // The path counts only at the start, but "frpc -c" may stand anywhere, for example after a
    // change of folder.
    const bool startsClient = command.starts_with("./frp/frpc") || command.find("frpc -c") != std::string_view::npos;
    // The ampersand must follow a tab or two blanks; a single blank is not recognised.
    const bool inBackground = command.ends_with("\t&") || command.ends_with("  &");
    return startsClient && inBackground;
}

// The caller holds the lock on the state. Numbers are stored as given, without comparing duty with
// period or asking whether the channel was exported.
void Emulate(SimAction action, int number, SimPwmState& pwm, std::optional<int>& backlight)
{
    switch (action) {
    case SimAction::Record:
        break;
    case SimAction::PwmExport:
        pwm.exported = true;
        break;
    case SimAction::PwmPeriod:
        pwm.period = number;
        break;
    case SimAction::PwmDuty:
        pwm.duty = number;
        break;
    case SimAction::PwmDisable:
        pwm.enabled = false;
        break;
    case SimAction::PwmEnable:
        pwm.enabled = true;
        // Counts each enable command, even when the output is already on.
        ++pwm.enableCount;
        break;
    case SimAction::Backlight:
        backlight = number;
        break;
    }
}

// One command is one log line, whatever bytes it carries.
std::string EscapedForLog(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    // The backslash is escaped too, so a typed "\t" can be told from a real tab in the log.
    for (const char c : text) {
        // Where char is signed, bytes above 0x7F would be negative and pass for control
        // characters; as unsigned values they go into the log unchanged, which keeps UTF-8
        // readable.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t')
            escaped += "\\t";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\\')
            escaped += "\\\\";
        else if (byte < 0x20 || byte == 0x7F) {
            // Room for the backslash, the x, two digits and the terminator: byte 27 becomes \x1B.
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02X", byte);
            escaped += hex.data();
        } else
            escaped += c;
    }
    return escaped;
}

// For the log only: a word that contains a blank looks like two.
std::string JoinedWords(std::span<const std::string> words)
{
    std::string joined;
    for (size_t index = 0; index < words.size(); ++index) {
        if (index > 0)
            joined += ' ';
        joined += words[index];
    }
    return joined;
}

}  // namespace

SimCommandRunner::SimCommandRunner(fs::path root, std::string gateway)
    : root_(std::move(root)), gateway_(std::move(gateway))
{
    const fs::path logFile = root_ / "sim" / "commands.log";
    std::error_code error;
    // An error here needs no check, since the open that follows then fails and reports it.
    fs::create_directories(logFile.parent_path(), error);
    log_.Reset(::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!log_.IsOpen())
        std::fprintf(stderr, "cannot open %s: %s\n", logFile.c_str(), std::strerror(errno));
}

int SimCommandRunner::RunShell(std::string_view command)
{
    // An empty result means that this is no file command and the search goes on; otherwise its
    // status is returned as it is.
    if (const std::optional<int> status = RunFileCommand(command, BoardKind::Simulated, root_)) {
        Log(kFilesystem, command);
        return *status;
    }

    // A row that fails late may already have stored its number. The row that matches overwrites it
    // if it has a "%d", and the actions of rows without one ignore it.
    int number = 0;
    const auto row = std::ranges::find_if(
        kSimCommands, [&](const SimCommand& known) { return MatchesPattern(command, known.pattern, number); });
    if (row == kSimCommands.end()) {
        const bool proxyStart = IsReverseProxyStart(command);
        Log(proxyStart ? kRecorded : kUnknown, command);
        // 127 is the status a shell gives for a command it cannot find.
        return proxyStart ? 0 : ExitStatus(127);
    }

    {
        // The block ends the lock before logging, so readers of the state do not wait for a file
        // write.
        std::lock_guard lock(stateMutex_);
        Emulate(row->action, number, pwm_, backlight_);
    }
    // Logged after the effect, so whoever sees the line also sees the new state.
    Log(row->action == SimAction::Record ? kRecorded : kEmulated, command);
    return 0;
}

int SimCommandRunner::RunArgv(std::span<const std::string> argv)
{
    // front() below needs at least one word.
    if (argv.empty()) {
        Log(kRefused, "");
        return -1;
    }
    const std::string text = JoinedWords(argv);
    // Only the program's name is checked; its arguments are logged but do not affect the result.
    if (std::ranges::find(kArgvPrograms, argv.front()) == kArgvPrograms.end()) {
        Log(kUnknown, text);
        return ExitStatus(127);
    }
    Log(kArgv, text);
    return 0;
}

std::optional<std::string> SimCommandRunner::ReadLine(std::string_view pipeline)
{
    if (pipeline != kGatewayPipeline) {
        Log(kUnknown, pipeline);
        return std::nullopt;
    }
    // Logged before the gateway is looked at, so a query without an answer also shows up.
    Log(kEmulated, pipeline);
    // Without a default route the pipeline prints nothing.
    if (gateway_.empty())
        return std::nullopt;
    return gateway_;
}

void SimCommandRunner::NoteRefused(std::string_view command) { Log(kRefused, command); }

// Returns a copy made under the lock, so its fields belong to the same moment.
SimPwmState SimCommandRunner::Pwm() const
{
    std::lock_guard lock(stateMutex_);
    return pwm_;
}

std::optional<int> SimCommandRunner::Backlight() const
{
    std::lock_guard lock(stateMutex_);
    return backlight_;
}

// Sets the same value as the brightness echo, but writes no line to the command log.
void SimCommandRunner::SetBacklight(int level)
{
    std::lock_guard lock(stateMutex_);
    backlight_ = level;
}

void SimCommandRunner::Log(std::string_view disposition, std::string_view command)
{
    if (!log_.IsOpen())
        return;
    // A line reads time, disposition and command with tabs between them. Escaping leaves no tab in
    // the command, so a reader can split on tabs.
    std::string line = std::to_string(MonotonicMilliseconds());
    line += '\t';
    line += disposition;
    line += '\t';
    line += EscapedForLog(command);
    line += '\n';
    // One write per line: O_APPEND puts it whole at the end, between other writers' lines.
    // A failed write loses the line, never the command.
    [[maybe_unused]] const ssize_t written = ::write(log_.Get(), line.data(), line.size());
}
