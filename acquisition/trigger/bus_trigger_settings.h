#pragma once
// The serial-bus trigger settings as the bus programmers read them. The trigger page keeps
// them (with their menus) and hands them over through BusTriggerSettingsSource; the
// programmers only fix where each setting lands in the registers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/fpga_bus_kinds.h"

struct RegisterWrite {
    uint16_t reg;
    uint16_t value;
    friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
};

// The last batch a programmer sent.
using BusRegisterShadow = std::vector<RegisterWrite>;

struct Rs232TriggerSettings {
    int source = 0;
    uint32_t baudRate = 0;
    double bitTime = 0.0;     // 1e8 / baud rate
    double secondTime = 0.0;  // sample rate / baud rate
    std::array<uint8_t, 3> modeFlags{};  // mode word bits 0, 1, 2
    int condition = 0;
    uint8_t modeTwoBits = 0;  // bits 8..9
    uint8_t modeFlag10 = 0;
    int widthCode = 3;  // 0..3: 5..8 data bits
    uint8_t compareByte = 0;
};

struct I2cTriggerSettings {
    bool tenBitAddress = false;
    uint16_t address = 0;
    uint16_t secondAddress = 0;
    std::array<uint8_t, 2> fiveBitFields{};
    int condition = 0;
    uint8_t threeBitField = 0;
    uint8_t twoBitField = 0;
    // Pairs to 316, 318, 324, 326 (first of a pair in the high half), then singles to 320, 328.
    std::array<uint8_t, 10> data{};
};

struct SpiTriggerSettings {
    std::array<uint8_t, 3> modeFlags{};  // mode word bits 15, 14, 13
    int width = 0;
    int frameMode = 0;
    std::array<uint8_t, 2> countFlags{};  // bits 0 and 1 of 338
    int wordCount = 0;
    uint32_t idleTime = 0;
    std::array<uint8_t, 4> smallFields{};  // 376 bits 0, 2, 4, 7
    std::array<uint16_t, 8> dataWords{};
    std::array<uint16_t, 8> maskWords{};
};

inline constexpr size_t kCanIdBits = 29;
inline constexpr size_t kBusDataBytes = 16;

struct CanTriggerSettings {
    uint32_t baudRate = 0;
    uint8_t flag10 = 0;
    double firstTime = 0.0;
    double secondTime = 0.0;
    int frameType = 0;
    uint8_t frameFlag = 0;
    int dataLength = 0;
    // One bit per byte, most significant first.
    std::array<std::array<uint8_t, kCanIdBits>, 2> idBits{};
    std::array<uint8_t, 2> idFlags{};  // bit 13 of 530 and 532
    std::array<uint8_t, kBusDataBytes> data{};
};

struct LinTriggerSettings {
    uint32_t baudRate = 0;
    uint8_t flag10 = 0;
    double firstTime = 0.0;
    double secondTime = 0.0;
    // 538: (a + 1), b x 16, c x 128, d x 512; 542: e x 64, f x 32, g, (h + 1) x 2.
    int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0, h = 0;
    std::array<std::array<uint8_t, 8>, 2> bitArrays{};  // 540 bits 7..0, then 15..8
    std::array<uint8_t, kBusDataBytes> data{};
};

class BusTriggerSettingsSource {
public:
    virtual ~BusTriggerSettingsSource() = default;
    virtual Rs232TriggerSettings Rs232() const = 0;
    virtual I2cTriggerSettings I2c() const = 0;
    virtual SpiTriggerSettings Spi() const = 0;
    virtual CanTriggerSettings Can() const = 0;
    virtual LinTriggerSettings Lin() const = 0;
    // Samples a second of CH1, for the SPI idle time in samples.
    virtual double Ch1SampleRate() const = 0;
};
