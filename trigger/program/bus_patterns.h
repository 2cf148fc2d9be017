#pragma once
// Packing the bus settings for the bus records: baud rates from their lists, the SPI bit
// pattern into value and mask words, and bit states into value and mask bytes.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

// An index inside the bus's rate list gives its rate; a larger one the custom rate.
uint32_t Rs232Baud(uint32_t index, uint32_t custom);
uint32_t CanBaud(uint32_t index, uint32_t custom);
uint32_t LinBaud(uint32_t index, uint32_t custom);
// The position of a preset RS232 rate in its list; none for another rate.
std::optional<uint32_t> Rs232RateIndex(uint32_t baud);

// The first `width` x `words` states of the 128 SPI entries placed at the end of a 128-entry
// array and packed into eight words, entry 0 in bit 15 of the first word. Values have a 1
// where a state is 1; masks a 1 where it is 2 (don't care) and at every leading unused entry.
// Unless `msbFirst`, each group of `width` entries is reversed first.
std::array<uint16_t, 8> PackSpiPatternValue(std::span<const uint8_t, 128> states, uint32_t width, uint32_t words,
                                            bool msbFirst);
std::array<uint16_t, 8> PackSpiPatternMask(std::span<const uint8_t, 128> states, uint32_t width, uint32_t words,
                                           bool msbFirst);

// States 8 to a byte, the first in bit 7: values get a 1 for state 1, masks for state 2.
void PackBitStates(std::span<const uint8_t> states, std::span<uint8_t> values, std::span<uint8_t> masks);
