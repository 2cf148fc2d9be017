/*
 * Formats a command into a fixed buffer, runs it through a CommandRunner and reduces the wait
 * status to 1, 0 or -1. Both variadic entry points gather their arguments into a va_list and share
 * RunFormatted. They differ in where the runner comes from: a process-wide pointer or the caller.
 */
#include "core/text/system_printf.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <sys/wait.h>

namespace {

// Not owned, so the runner must outlive its last use. Atomic, so that installing and loading on
// different threads do not race.
std::atomic<CommandRunner*> installedRunner{nullptr};

int RunFormatted(CommandRunner& runner, const char* format, va_list arguments)
{
    std::array<char, kSystemPrintfMaxCommand + 1> command{};
    // The result is the length of the full text even when the buffer cut it: 511 fits with its
    // NUL, 512 is refused below.
    const int length = std::vsnprintf(command.data(), command.size(), format, arguments);
    if (length < 0) {
        std::fprintf(stderr, "_SystemPrintf: cannot format \"%s\"\n", format);
        return -1;
    }
    // A cut command could do something else entirely (a path losing its tail), so it never runs.
    if (static_cast<size_t>(length) > kSystemPrintfMaxCommand) {
        runner.NoteRefused(std::string_view(command.data(), kSystemPrintfMaxCommand));
        std::fprintf(stderr, "_SystemPrintf: command of %d characters refused\n", length);
        return -1;
    }
    // Up to the first NUL, as the shell would see it.
    const int status = runner.RunShell(std::string_view(command.data()));
    if (status == -1) {
        std::perror("_SystemPrintf");
        return -1;
    }
    // The exit code has a meaning only once WIFEXITED holds, hence the order.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

}  // namespace

void InstallCommandRunner(CommandRunner* runner) { installedRunner.store(runner); }

int _SystemPrintf(const char* format, ...)
{
    // Loaded once, so the null test and the call use the same runner.
    CommandRunner* runner = installedRunner.load();
    if (runner == nullptr) {
        std::fprintf(stderr, "_SystemPrintf: no command runner installed\n");
        return -1;
    }
    va_list arguments;
    va_start(arguments, format);
    const int result = RunFormatted(*runner, format, arguments);
    va_end(arguments);
    return result;
}

int SystemPrintfOn(CommandRunner& runner, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = RunFormatted(runner, format, arguments);
    va_end(arguments);
    return result;
}
