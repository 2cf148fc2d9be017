#pragma once
// Starts programs for the end-to-end tests: in a chosen folder, with extra environment,
// output captured to files, and never waited on for ever.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ChildResult {
    int exitCode = -1;  // -1: killed or not started
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Output goes to outFile and errFile (appended).
    bool Start(const std::vector<std::string>& argv, const std::filesystem::path& folder,
               const std::vector<std::string>& extraEnvironment, const std::filesystem::path& outFile,
               const std::filesystem::path& errFile);

    // The exit code once the child ended within the time, else nothing.
    std::optional<int> WaitFor(int timeoutMs);
    // SIGTERM, then SIGKILL after killAfterMs; the exit code (-1 when killed by a signal).
    int Stop(int killAfterMs = 5000);

    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Runs a program to its end (at most timeoutMs) and returns its exit code and output.
ChildResult RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                     const std::vector<std::string>& extraEnvironment = {}, int timeoutMs = 60000);

std::string ReadWholeFile(const std::filesystem::path& file);
