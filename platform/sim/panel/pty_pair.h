#pragma once
// Pseudo-terminal pairs stand in for the board's serial ports: the program opens the slave
// by name and runs its termios code unchanged; the simulated device talks on the master.

#include <optional>
#include <string>

#include "platform/unique_fd.h"

struct PtyPair {
    UniqueFd master;
    std::string slaveName;  // "/dev/pts/N"
};

// A new pair with its slave granted and unlocked; nothing, with the reason, on failure.
std::optional<PtyPair> OpenPtyPair(std::string& error);
