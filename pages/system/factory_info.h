#pragma once
// The instrument's identity: the factory entries of Data/Information, the serial number of
// SN.txt and the FPGA version, in one record of twenty 30-byte text slots. Guarded by
// _SysMutex: it is read at start-up and by the SCPI jobs, which both hold it.

#include <sys/types.h>

#include <array>
#include <cstddef>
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
    static constexpr int kMakerSlot = 0;
    static constexpr int kModelSlot = 1;
    static constexpr int kHardwareSlot = 2;
    static constexpr int kSoftwareSlot = 3;
    static constexpr int kLogicSlot = 4;
    static constexpr int kDateSlot = 5;
    static constexpr int kProtocolSlot = 7;
    static constexpr int kSerialSlot = 13;
    // Only this much of Data/Information is read; SN.txt is read up to one byte less, and a
    // serial line longer than that is never written.
    static constexpr size_t kFileBufferBytes = 512;

    // Files are read from and written to `workDir`.
    FactoryInfo(std::filesystem::path workDir, FpgaBus& bus, SysRunState& state);

    // Fills the slots from Data/Information, the board id, the brand flags and the FPGA
    // version: 0 once the file was read (also when it ended early), -1 when it is missing or
    // cannot be opened (the slots then stay as they were).
    int ReadFactoryInfo();
    // 0 with the serial of SN.txt; -1 with thirteen '0' when the file is missing or has no
    // complete serial line (a file that cannot be opened leaves the serial as it was).
    int ReadSerialNumber();
    // Replaces SN.txt by the line "[SERIAL] <serial>\n" created with `mode`: 0 when all of it
    // is on storage, -1 otherwise (the old file then stays).
    int WriteSerialNumber(const char* serial, mode_t mode);

    // Slot n's text (n in 0..19); empty for any other n.
    std::string_view Slot(int n) const;
    // Replaces the serial-number slot (cut to 29 characters).
    void SetSerial(std::string_view serial);
    // "VELKO Technologies,<model>,<serial>,<software>".
    std::string GetIdentityText() const;
    // "HW:<hardware>;SW:<software>;PD:<date>;ICV:<protocol>", the system version reply.
    std::string GetVersionText() const;

private:
    // Keeps the first 29 characters of `text`.
    void Put(int slot, std::string_view text);
    // Slot 2 from the board-id pins, the brand flags from slot 0, slot 4 from the FPGA.
    void ApplyBoardFacts();

    std::filesystem::path workDir_;
    FpgaBus& bus_;
    SysRunState& state_;
    std::array<std::array<char, kSlotBytes>, kSlots> slots_{};
};
