#pragma once
// The one way the program runs outside commands. On the device they run; on the simulated
// board a fixed table decides what each one does, and every command is logged.

#include <optional>
#include <span>
#include <string>
#include <string_view>

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // A fixed command text through the shell. Returns what system() returns: -1 when the
    // command could not be started, otherwise a wait status.
    virtual int RunShell(std::string_view command) = 0;

    // A command that carries outside text: run without a shell, same status semantics.
    virtual int RunArgv(std::span<const std::string> argv) = 0;

    // The first output line of a pipeline, without its line feed; nothing when the
    // pipeline could not run or printed nothing.
    virtual std::optional<std::string> ReadLine(std::string_view pipeline) = 0;

    // A command that was refused before it ran (too long, malformed).
    virtual void NoteRefused(std::string_view command) = 0;
};

// Status as system() reports a normal exit with the given code.
constexpr int ExitStatus(int code) { return (code & 0xFF) << 8; }
