#pragma once
// A serial-bus stream the simulated board drives onto its inputs: a UART line, an I2C pair, an
// SPI clock and data pair, a CAN line or a LIN line, repeating its burst. Set in board.json ("bus") and through
// "simctl bus"; the inputs it names carry it in place of their signal.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/sim/fpga/line_pattern.h"

enum class SimInput;
enum class BusStreamKind { Off, Uart, I2c, Spi, Can, Lin };

struct I2cTransfer {
    bool read = false;
    bool tenBit = false;
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    // One per byte after the address bytes, the address first: false = not acknowledged.
    std::vector<bool> acknowledged;
};

struct CanFrame {
    uint32_t identifier = 0;
    bool extended = false;  // 29 bits, else 11
    bool remote = false;
    int lengthCode = 0;
    std::vector<uint8_t> data;  // none for a remote frame
};

struct LinFrame {
    uint8_t identifier = 0;  // 6 bits, without its parity
    std::vector<uint8_t> data;
};

enum class UartParity { None, Odd, Even };

struct BusStream {
    BusStreamKind kind = BusStreamKind::Off;
    std::array<SimInput, 2> inputs{};  // UART uses the first
    double rateHz = 0;
    std::string payload;  // as given
    std::vector<uint32_t> words;  // UART characters, SPI words
    std::vector<I2cTransfer> transfers;
    std::vector<CanFrame> canFrames;
    std::vector<LinFrame> linFrames;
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
    // CAN: CAN_H (2.5 V recessive, 3.5 V dominant), else CAN_L (2.5 V, 1.5 V). Frames from 1.
    bool canHigh = false;
    int nakAt = 0;
    int errorAt = 0;
    int overloadAt = 0;
    // LIN
    int linVersion = 2;
    bool linInverted = false;
    bool wakeup = false;
    int badChecksumAt = 0;
    int badParityAt = 0;
    int badSyncAt = 0;
    // All
    double lowVolts = 0.0;
    double highVolts = 3.3;
    double periodNs = 0;  // 0: the burst and 20 bit times
    int parityErrorAt = 0;  // byte number from 1; 0 none
    int framingErrorAt = 0;

    int LineCount() const
    {
        return kind == BusStreamKind::I2c || kind == BusStreamKind::Spi ? 2 : kind == BusStreamKind::Off ? 0 : 1;
    }
    double BitNs() const { return 1e9 / rateHz; }
};

// "off | uart <in> <baud> "<hex bytes>" | i2c <scl> <sda> <Hz> "<transfers>" |
// spi <clk> <mosi> <Hz> "<hex words>" | can <in> <bit/s> "<frames>" | lin <in> <bit/s> "<frames>"",
// then key=value words (and LIN's "wakeup"). Empty on success, else why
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
