#pragma once
// The SCPI side of the program: the engine with its queues in the working directory, the
// transports it starts, and its thread.

#include <cstdint>

// Builds the engine, registers the TCP transport on `tcpPort` and starts ScpiLoopFunc,
// which waits `startDelayMs` before the transports start. Called once.
void StartScpiService(int64_t startDelayMs, uint16_t tcpPort);
