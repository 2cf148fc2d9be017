#pragma once
// The header of a definite-length block: '#', one digit d (1..9), then d decimal digits
// giving the data length, which may be at most 0x20000 bytes.

#include <cstdint>
#include <span>

enum class ScpiBlockHeaderStatus { Complete, Incomplete, Bad };

struct ScpiBlockHeader {
    ScpiBlockHeaderStatus status = ScpiBlockHeaderStatus::Incomplete;
    uint32_t headerBytes = 0;  // '#', the digit count and the length digits
    uint32_t dataBytes = 0;
    const char* problem = "";  // why a Bad header is refused, for the console
};

// Reads the header at the start of `bytes`; Incomplete while more bytes could still make it
// good, Bad as soon as one byte cannot.
ScpiBlockHeader ParseScpiBlockHeader(std::span<const uint8_t> bytes);
