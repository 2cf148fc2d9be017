#pragma once
// The simulated board's command runner: a fixed table decides what each command does, and
// nothing harmful ever runs. Every command leaves one line in root/sim/commands.log,
// "<monotonic ms>\t<disposition>\t<command>", written with one append so that a test can
// read the log while the program runs.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/command_runner.h"
#include "platform/unique_fd.h"

// The beeper's PWM channel as the firmware's echoes left it.
struct SimPwmState {
    bool exported = false;
    long period = 0;
    long duty = 0;
    bool enabled = false;
    int enableCount = 0;
};

class SimCommandRunner final : public CommandRunner {
public:
    // root is the simulated root; gateway is what the default-route pipeline prints, and an
    // empty one stands for a board without a default route.
    SimCommandRunner(std::filesystem::path root, std::string gateway);

    int RunShell(std::string_view command) override;
    int RunArgv(std::span<const std::string> argv) override;
    std::optional<std::string> ReadLine(std::string_view pipeline) override;
    void NoteRefused(std::string_view command) override;

    SimPwmState Pwm() const;
    std::optional<int> Backlight() const;
    // What the "/dev/bl" stand-in writes.
    void SetBacklight(int level);

private:
    void Log(std::string_view disposition, std::string_view command);

    const std::filesystem::path root_;
    const std::string gateway_;
    UniqueFd log_;  // O_APPEND, so concurrent lines never interleave and need no lock

    mutable std::mutex stateMutex_;  // guards pwm_ and backlight_
    SimPwmState pwm_;
    std::optional<int> backlight_;
};
