/*
 * Runs a child program through posix_spawn, polls for its end and stops it with signals when it
 * takes too long. The process id is the only state: it is positive from a successful start until
 * the child is reaped, and each path that reaps sets it back to -1, so no signal goes to an id the
 * system may have given to another process. RunToEnd puts the steps together: temporary output
 * files, start, wait, stop on timeout, then read and delete the files.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

// An inherited entry is dropped when an extra one has the same name: with "A=1" inherited and
// "A=2" added, only "A=2" remains. With both present, the winner would depend on how the child
// looks names up.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool overridden = false;
        for (const auto& added : extra)
            overridden |= added.substr(0, added.find('=')) == name;
        if (!overridden)
            merged.push_back(text);
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The null-terminated array exec needs. The pointers lead into the strings, so `texts` must stay
// alive and unchanged while they are used.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

std::string ReadWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildProcess::~ChildProcess()
{
    if (Running())
        Stop(0);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                         const std::vector<std::string>& extraEnvironment, const std::filesystem::path& outFile,
                         const std::filesystem::path& errFile)
{
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = MergedEnvironment(extraEnvironment);
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<char*> environmentPointers = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order, so relative output paths, and a relative program
    // path too, are resolved from `folder`.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int failed = posix_spawn(&pid_, argumentPointers[0], &actions, nullptr, argumentPointers.data(),
                                   environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // After a failed spawn the id is unspecified, and a stray positive value would make Running()
    // true.
    if (failed != 0)
        pid_ = -1;
    return failed == 0;
}

std::optional<int> ChildProcess::WaitFor(int timeoutMs)
{
    if (!Running())
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child runs and its id once it has ended and
        // been reaped.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return ExitCodeOf(status);
        }
        // Checked after the poll, so a timeout of 0 still looks once.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ChildProcess::Stop(int killAfterMs)
{
    if (!Running())
        return -1;
    ::kill(pid_, SIGTERM);
    // WaitFor has already cleared the id when it returns a code.
    if (auto code = WaitFor(killAfterMs))
        return *code;
    ::kill(pid_, SIGKILL);
    // SIGKILL can't be caught or ignored, so this wait may block.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}

ChildResult RunToEnd(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                     const std::vector<std::string>& extraEnvironment, int timeoutMs)
{
    char outTemplate[] = "/tmp/scope-child-XXXXXX";
    // The empty file reserves a unique name, from which the two output names are built.
    const int fd = ::mkstemp(outTemplate);
    if (fd < 0)
        return {};
    ::close(fd);
    const std::filesystem::path outFile = std::string(outTemplate) + ".out";
    const std::filesystem::path errFile = std::string(outTemplate) + ".err";

    ChildResult result;
    ChildProcess child;
    if (child.Start(argv, folder, extraEnvironment, outFile, errFile)) {
        auto code = child.WaitFor(timeoutMs);
        // A child past its time gets no grace period. What it wrote until then is still returned
        // below.
        result.exitCode = code ? *code : child.Stop(0);
    }
    result.out = ReadWholeFile(outFile);
    result.err = ReadWholeFile(errFile);
    std::error_code ignored;
    std::filesystem::remove(outTemplate, ignored);
    std::filesystem::remove(outFile, ignored);
    std::filesystem::remove(errFile, ignored);
    return result;
}
