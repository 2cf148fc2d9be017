/*
 * Formats I2C addresses and data bytes as short hexadecimal texts for the menu, working purely
 * from the arguments.
 */
#include "trigger/bus/bus_texts.h"

#include <array>
#include <cstdio>

namespace {

// At three characters a byte, two bytes give 6 and the third gives 9, so the third is the last one
// shown.
constexpr size_t kDataTextRoom = 8;

}  // namespace

std::string I2cAddressText(uint16_t address, bool tenBit)
{
    std::array<char, 16> text{};
    // Bits beyond the address width are masked off for display: 0x150 shows as "0x50 " in 7-bit
    // mode.
    if (tenBit)
        std::snprintf(text.data(), text.size(), "0x%03x ", address & 0x3FFu);
    else
        std::snprintf(text.data(), text.size(), "0x%02x ", address & 0x7Fu);
    return text.data();
}

std::string I2cDataText(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t byte : bytes) {
        std::array<char, 4> digits{};
        std::snprintf(digits.data(), digits.size(), "%02x ", byte);
        text += digits.data();
        if (text.size() > kDataTextRoom) {
            text += "...";
            break;
        }
    }
    return text;
}
