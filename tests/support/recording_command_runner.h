/*
 * Stands in for a real command runner and reports success for whatever it is given. Shell lines,
 * argument vectors and refusals all pass through Record, whose lock puts calls from several
 * threads into one list.
 */
#pragma once
// A command runner that runs nothing and keeps every command in order, an argument vector
// joined with blanks.

#include <mutex>
#include <string>
#include <vector>

#include "platform/command_runner.h"

class RecordingCommandRunner final : public CommandRunner {
public:
    int RunShell(std::string_view command) override
    {
        Record(std::string(command));
        return ExitStatus(0);
    }
    int RunArgv(std::span<const std::string> argv) override
    {
        std::string joined;
        // {"ls", "-l"} becomes "ls -l"; words holding blanks are not quoted.
        for (const std::string& word : argv)
            joined += (joined.empty() ? "" : " ") + word;
        Record(joined);
        return ExitStatus(0);
    }
    // Gives no line and leaves no record.
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view command) override { Record("refused " + std::string(command)); }

    std::vector<std::string> Commands() const
    {
        // The copy is made under the lock, so callers can walk it while others record.
        const std::lock_guard lock(mutex_);
        return commands_;
    }
    void Clear()
    {
        const std::lock_guard lock(mutex_);
        commands_.clear();
    }

private:
    void Record(std::string command)
    {
        const std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }

    mutable std::mutex mutex_;  // guards commands_
    std::vector<std::string> commands_;
};
