#pragma once
// The texts the bus units bind to their value items.

#include <cstdint>
#include <span>
#include <string>

// "0x" and two hexadecimal digits of a 7-bit address, three of a 10-bit one, then a blank.
std::string I2cAddressText(uint16_t address, bool tenBit);
// Two lower-case hexadecimal digits and a blank per byte; past 8 characters "..." ends it.
std::string I2cDataText(std::span<const uint8_t> bytes);
