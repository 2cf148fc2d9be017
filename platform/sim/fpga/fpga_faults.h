#pragma once
// Faults the virtual FPGA can show, set in board.json ("fpga": {"faults": [...]}) before
// start or through "simctl fpga fault <name>" while it runs.

#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FpgaFault {
    PllUnlocked,      // 0x300 bit 2 clear
    DdrNotReady,      // 0x300 bit 3 clear
    EchoMismatch,     // 0x30C answers the echo with its low byte inverted
    SelfReset,        // 0x334 reads 0x101
    StateNeverReady,  // the state nibble of 0x334 stays 1
    NotConfigured,    // every status read gives 0
    SpiMissing,       // the SPI open fails
    LocalbusMissing,  // the local-bus open fails
    FifoStall,        // 0x30E never ready
    NoFrames,         // 0x324 stays 0 and the state nibble of 0x334 stays 1
    DeepEndless,      // the deep stream never answers its end code
    RollFlood,        // 0x310 reads 32000
};

inline constexpr size_t kFpgaFaultCount = 12;

using FpgaFaultSet = std::bitset<kFpgaFaultCount>;

std::optional<FpgaFault> ParseFpgaFault(std::string_view name);
std::string_view FpgaFaultName(FpgaFault fault);
// Every fault name, '|' between them, for messages.
std::string FpgaFaultNames();
// The names of the faults in the set, in table order.
std::vector<std::string> FpgaFaultNameList(const FpgaFaultSet& faults);

inline bool HasFault(const FpgaFaultSet& faults, FpgaFault fault) { return faults.test(static_cast<size_t>(fault)); }
inline void AddFault(FpgaFaultSet& faults, FpgaFault fault) { faults.set(static_cast<size_t>(fault)); }
