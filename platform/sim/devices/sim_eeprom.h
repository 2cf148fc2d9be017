#pragma once
// The simulated board's EEPROM: root/sim/eeprom.bin, 512 bytes, bank 0x50 then bank 0x51.
// A new file is filled with 0xFF, as a blank part reads.

#include <sys/types.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/i2c_eeprom.h"
#include "platform/sim/control/control_socket.h"
#include "platform/unique_fd.h"

// missing: the bus does not open; nak: every transfer fails.
enum class SimEepromFault { None, Missing, Nak };

std::optional<SimEepromFault> ParseSimEepromFault(std::string_view name);
std::string_view SimEepromFaultName(SimEepromFault fault);

inline constexpr size_t kSimEepromBytes = 512;

class SimEeprom final : public I2cEeprom {
public:
    SimEeprom(std::filesystem::path file, SimEepromFault fault);

    // Creates a blank file when there is none. A file of another size is refused, so a
    // stray file is never taken for the part.
    bool Open() override;
    bool IsOpen() const override;
    // Reaches the file at once; a bus address other than the two banks fails.
    bool WriteByte(uint8_t bank, uint8_t offset, uint8_t value) override;
    bool ReadByte(uint8_t bank, uint8_t offset, uint8_t& value) override;

    // "missing" only keeps a later Open from succeeding; an open bus stays open.
    void SetFault(SimEepromFault fault);
    SimEepromFault Fault() const;

private:
    // The file offset of a cell, or nothing when no part answers at that bus address.
    std::optional<off_t> CellOffset(uint8_t bank, uint8_t offset) const;

    const std::filesystem::path file_;
    mutable std::mutex mutex_;  // guards fd_ and fault_
    UniqueFd fd_;
    SimEepromFault fault_;
};

// "eeprom" prints the fault; "eeprom fault none|nak" changes it while the bus is open.
void RegisterEepromControl(ControlSocket& control, SimEeprom& eeprom);
