#pragma once
// The serial EEPROM on the I2C bus: two 256-byte banks, reached one byte at a time.

#include <cstdint>
#include <memory>

class Clock;

inline constexpr char kEepromBusDevice[] = "/dev/i2c-1";
inline constexpr uint8_t kEepromLowBank = 0x50;
inline constexpr uint8_t kEepromHighBank = 0x51;

// Calls are not locked here: the one owner (the parameter store) keeps them apart.
class I2cEeprom {
public:
    virtual ~I2cEeprom() = default;

    // Opens the bus; true when it is open now (already, or just opened).
    virtual bool Open() = 0;
    virtual bool IsOpen() const = 0;

    // One byte write {offset, value} to the bank's bus address; true when the part took it.
    virtual bool WriteByte(uint8_t bank, uint8_t offset, uint8_t value) = 0;
    // One random read at {bank, offset}; true when the byte arrived in `value`.
    virtual bool ReadByte(uint8_t bank, uint8_t offset, uint8_t& value) = 0;
};

// The bus of the device board, opened through BoardPath; waits on `clock` while the part
// is busy with its write cycle.
std::unique_ptr<I2cEeprom> MakeDeviceI2cEeprom(Clock& clock);
