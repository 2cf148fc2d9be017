#pragma once
// The bit patterns the bus settings edit, as the trigger programming packs them: every entry
// 0, 1 or 2 (don't care), the first entry the most significant bit. Kept by the Trigger page.

#include <array>
#include <cstdint>

inline constexpr uint8_t kDontCareBit = 2;
inline constexpr size_t kSpiPatternBits = 128;
inline constexpr size_t kCanIdStates = 29;
inline constexpr size_t kLinIdStates = 8;
inline constexpr size_t kBusDataStates = 64;
inline constexpr size_t kI2cDataBytes = 8;

struct BusPatternStates {
    BusPatternStates()
    {
        spiBits.fill(kDontCareBit);
        canId.fill(kDontCareBit);
        canData.fill(kDontCareBit);
        linId.fill(kDontCareBit);
        linData.fill(kDontCareBit);
    }
    std::array<uint8_t, kSpiPatternBits> spiBits{};
    std::array<uint8_t, kCanIdStates> canId{};
    std::array<uint8_t, kBusDataStates> canData{};
    std::array<uint8_t, kLinIdStates> linId{};
    std::array<uint8_t, kBusDataStates> linData{};
    uint16_t i2cAddress = 0;  // high byte x 256 + low byte
    std::array<uint8_t, kI2cDataBytes> i2cData{};
};
