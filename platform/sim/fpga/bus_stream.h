#pragma once
// A serial-bus stream the simulated board drives onto its inputs: a UART line, an I2C pair or
// an SPI clock and data pair, repeating its burst. Set in board.json ("bus") and through
// "simctl bus"; the inputs it names carry it in place of their signal.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/fpga/line_pattern.h"

enum class SimInput;
enum class BusStreamKind { Off, Uart, I2c, Spi };

struct I2cTransfer {
    bool read = false;
    bool tenBit = false;
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    // One per byte after the address bytes, the address first: false = not acknowledged.
    std::vector<bool> acknowledged;
};

enum class UartParity { None, Odd, Even };

struct BusStream {
    BusStreamKind kind = BusStreamKind::Off;
    std::array<SimInput, 2> inputs{};  // UART uses the first
    double rateHz = 0;
    std::string payload;  // as given
    std::vector<uint32_t> words;  // UART characters, SPI words
    std::vector<I2cTransfer> transfers;
    // UART
    int dataBits = 8;
    UartParity parity = UartParity::None;
    int stopBits = 1;
    bool idleHigh = true;
    bool msbFirst = false;  // UART lsb, SPI msb by default
    // SPI
    int width = 8;
    bool clockIdleHigh = false;
    bool sampleRising = true;
    // All
    double lowVolts = 0.0;
    double highVolts = 3.3;
    double periodNs = 0;  // 0: the burst and 20 bit times
    int parityErrorAt = 0;  // byte number from 1; 0 none
    int framingErrorAt = 0;

    int LineCount() const { return kind == BusStreamKind::Uart ? 1 : kind == BusStreamKind::Off ? 0 : 2; }
    double BitNs() const { return 1e9 / rateHz; }
};

// "off | uart <in> <baud> "<hex bytes>" | i2c <scl> <sda> <Hz> "<transfers>" |
// spi <clk> <mosi> <Hz> "<hex words>"", then key=value words. Empty on success, else why
// not; the stream is then unchanged.
std::string ParseBusStream(std::span<const std::string> words, BusStream& stream);
// board.json's "bus": {"kind": "uart", "inputs": ["ch1"], "rate": 9600, "payload": "..",
// "options": ["bits=7", ...]}.
std::string ReadBusStream(const nlohmann::json& section, BusStream& stream);
// The stream as "simctl bus" prints it, and as board.json's "bus" gives it.
std::string BusStreamLine(const BusStream& stream);
nlohmann::json BusStreamJson(const BusStream& stream);
// How long one burst lasts.
double BusBurstNs(const BusStream& stream);
// The stream's lines, in the order of its inputs.
std::vector<BusLine> DrawBusLines(const BusStream& stream);
