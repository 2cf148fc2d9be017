#pragma once
// Runs the real simctl binary against a simulated root. The test binary passes the path of
// the built tool as SIMCTL_PATH; simctl gives up by itself after 30 s without a reply.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

struct SimctlResult {
    int exitCode = -1;   // -1: it could not be started or did not exit normally
    std::string output;  // standard output and standard error
};

inline SimctlResult RunSimctl(const std::filesystem::path& root, const std::vector<std::string>& words)
{
    std::vector<std::string> args = {SIMCTL_PATH, "--root", root.string()};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    SimctlResult result;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    char chunk[512];
    for (ssize_t got; spawned == 0 && (got = ::read(pipeFds[0], chunk, sizeof(chunk))) > 0;)
        result.output.append(chunk, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}
