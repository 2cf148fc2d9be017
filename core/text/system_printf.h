#pragma once
// Formatted shell commands. Only for commands built from the program's own texts and numbers:
// a command carrying outside text (a file name, an address) goes through
// CommandRunner::RunArgv instead, so that text can never change what the command does.

#include "platform/command_runner.h"

// The longest command: the formatting buffer holds 512 bytes with its terminating NUL.
inline constexpr size_t kSystemPrintfMaxCommand = 511;

// The composition root installs the board's runner once; nullptr removes it.
void InstallCommandRunner(CommandRunner* runner);

// 1 when the command exited with status 0; 0 when it exited with another status or was ended
// by a signal; -1 when it could not run (after perror), when no runner is installed, when the
// format fails or when the command would be longer than 511 characters (refused, not cut).
int _SystemPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same on a given runner.
int SystemPrintfOn(CommandRunner& runner, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
