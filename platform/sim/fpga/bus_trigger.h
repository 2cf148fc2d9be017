#pragma once
// The serial-bus trigger types (12..16): a frame start on the bus's lines after at least 10
// idle bit times (I2C: a START). The conditions the bus registers hold (data, address,
// errors) are not evaluated.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sim/fpga/signal_waveform.h"
#include "platform/sim/fpga/virtual_fpga.h"

struct BusTriggerSetup {
    uint16_t type = 0;
    std::array<int, 2> inputs{};        // CH1 0, CH2 1: the line (SPI clock, I2C SCL) and I2C's SDA
    const Waveform* line = nullptr;
    const Waveform* data = nullptr;     // I2C only
    bool idleHigh = true;               // UART, CAN, LIN
    double idleNs = 0;                  // the quiet time before a frame start
};

bool IsBusTriggerType(uint16_t type);
BusTriggerSetup MakeBusTriggerSetup(const FpgaRegisterFile& registers, const std::array<Waveform, 2>& channels);
// The first frame start at or after fromNs; nothing when none ever comes.
std::optional<SimTime> NextBusFrameStart(const BusTriggerSetup& setup, SimTime fromNs);
std::string BusTriggerDescription(const BusTriggerSetup& setup);
