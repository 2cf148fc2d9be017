#pragma once

#include "platform/command_runner.h"

// Runs commands on the device: the firmware's file commands as filesystem calls, other
// fixed texts through system(), argument vectors with posix_spawnp, pipelines with popen.
class DeviceCommandRunner final : public CommandRunner {
public:
    int RunShell(std::string_view command) override;
    int RunArgv(std::span<const std::string> argv) override;
    std::optional<std::string> ReadLine(std::string_view pipeline) override;
    void NoteRefused(std::string_view command) override;
};
