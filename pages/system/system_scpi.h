#pragma once
// What the SYSTEM commands offer outside their table.

#include <cstdint>
#include <span>

// The rows of the key self-test table, for the key-test query.
int KeyTestKeyCount();

// Loads a settings block that a client sent after "SYSTem:SETup" or "CONFIG": the engine's
// set-up loader. Runs as a SCPI job.
void LoadClientSettings(std::span<const uint8_t> block);
