#pragma once
// The board's serial ports carry binary frames and short text lines: they are opened raw,
// without modem control, echo, line editing or newline translation.

#include <termios.h>

#include <string>

#include "platform/unique_fd.h"

// Read-write, non-blocking; 8N1 at the given speed, applied at once. Not open (-1) when the
// port cannot be opened.
UniqueFd OpenRawSerialPort(const std::string& path, speed_t speed);

// Sets or clears O_NONBLOCK; 0, or -1 when the descriptor refuses.
int SetPortBlocking(int fd, bool blocking);
