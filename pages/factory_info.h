#pragma once
// The instrument's identity: the factory entries of Data/Information, the serial number of
// SN.txt and the FPGA version, in one record of twenty 30-byte text slots.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class FpgaBus;
class SysRunState;

class FactoryInfo {
public:
    static constexpr int kSlots = 20;
    static constexpr int kSlotBytes = 30;  // at most 29 characters and the NUL
    static constexpr int kModelSlot = 1;
    static constexpr int kSoftwareSlot = 3;
    static constexpr int kSerialSlot = 13;

    // Files are read from and written to `workDir`.
    FactoryInfo(std::filesystem::path workDir, FpgaBus& bus, SysRunState& state);

    int ReadFactoryInfo();
    int ReadSerialNumber();
    int WriteSerialNumber(const char* serial, mode_t mode);

    // Slot n's text (n in 0..19); empty for any other n.
    std::string_view Slot(int n) const;
    // Replaces the serial-number slot (cut to 29 characters).
    void SetSerial(std::string_view serial);
    // "VELKO Technologies,<model>,<serial>,<software>".
    std::string GetIdentityText() const;

private:
    std::filesystem::path workDir_;
    FpgaBus& bus_;
    SysRunState& state_;
    std::array<std::array<char, kSlotBytes>, kSlots> slots_{};
};
