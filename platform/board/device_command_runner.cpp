/*
 * Runs commands in three ways: shell texts, argument vectors that bypass the shell, and pipelines
 * read for their first line. Each refuses text with an embedded NUL before it starts a process.
 */
#include "platform/board/device_command_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/file_commands.h"

namespace {

// A C string stops at the first NUL, so such a text would run as a shorter command.
bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

int DeviceCommandRunner::RunShell(std::string_view command)
{
    // An empty result means the text is not one of the file commands, and only then does it reach
    // the shell.
    if (const std::optional<int> status = RunFileCommand(command, BoardKind::Device, {}))
        return *status;
    if (HasNul(command))
        return -1;
    return std::system(std::string(command).c_str());
}

int DeviceCommandRunner::RunArgv(std::span<const std::string> argv)
{
    if (argv.empty())
        return -1;
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& word : argv) {
        if (HasNul(word))
            return -1;
        // posix_spawnp's signature predates const; it does not write to the words.
        pointers.push_back(const_cast<char*>(word.c_str()));
    }
    // posix_spawnp finds the end of the argument list by this null pointer.
    pointers.push_back(nullptr);

    pid_t child = -1;
    if (posix_spawnp(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // This is the raw wait status, not the exit code: on Linux a child that exits with 3 yields
    // 768.
    return status;
}

std::optional<std::string> DeviceCommandRunner::ReadLine(std::string_view pipeline)
{
    if (HasNul(pipeline))
        return std::nullopt;
    FILE* output = popen(std::string(pipeline).c_str(), "r");
    if (!output)
        return std::nullopt;
    std::string line;
    bool printed = false;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), output)) {
        printed = true;
        // fgets delivers at most 255 characters a time, so a 600-character line is joined from
        // three chunks.
        line += chunk.data();
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            break;
        }
    }
    pclose(output);
    // Tells a command that printed an empty line, which gives an empty string, from one that
    // printed nothing.
    if (!printed)
        return std::nullopt;
    return line;
}

void DeviceCommandRunner::NoteRefused(std::string_view command)
{
    std::printf("refused command: %.*s\n", static_cast<int>(command.size()), command.data());
    std::fflush(stdout);
}
