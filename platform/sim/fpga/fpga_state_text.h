#pragma once
// Small pieces the virtual FPGA's decoders share: their "name value" state lines and the
// rising edge that clocks a strobed write.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

inline std::string FpgaHex(uint32_t value, int digits = 4)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

inline std::string StateLine(std::string_view name, std::string_view value)
{
    return std::string(name) + " " + std::string(value);
}

inline std::string StateLine(std::string_view name, uint64_t value) { return StateLine(name, std::to_string(value)); }

// A strobe register takes its data when bit 0 goes from 0 to 1.
inline bool StrobeRose(uint16_t previous, uint16_t value) { return (previous & 1) == 0 && (value & 1) != 0; }

// A number as short as it reads ("0.5", "1e+06").
inline std::string StateNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}
