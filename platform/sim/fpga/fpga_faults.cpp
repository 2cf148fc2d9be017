/*
 * Translates faults to and from text through one table, where a name's position is both its
 * enumerator's value and its bit number in a fault set. The enum, the table and the count must
 * change together: a table with too few names still compiles and leaves empty names at its end.
 */
#include "platform/sim/fpga/fpga_faults.h"

#include <array>

namespace {

// In the order of FpgaFault.
constexpr std::array<std::string_view, kFpgaFaultCount> kFaultNames = {
    "pll_unlocked", "ddr_not_ready", "echo_mismatch", "self_reset",
    "state_never_ready", "not_configured", "spi_missing", "localbus_missing",
    "fifo_stall", "no_frames", "deep_endless", "roll_flood",
};

}  // namespace

// The match is exact, case included; a name not in the table gives nothing.
std::optional<FpgaFault> ParseFpgaFault(std::string_view name)
{
    for (size_t index = 0; index < kFaultNames.size(); ++index)
        if (kFaultNames[index] == name)
            return static_cast<FpgaFault>(index);
    return std::nullopt;
}

std::string_view FpgaFaultName(FpgaFault fault) { return kFaultNames[static_cast<size_t>(fault)]; }

std::vector<std::string> FpgaFaultNameList(const FpgaFaultSet& faults)
{
    std::vector<std::string> names;
    for (size_t index = 0; index < kFaultNames.size(); ++index)
        if (faults.test(index))
            names.emplace_back(kFaultNames[index]);
    return names;
}

std::string FpgaFaultNames()
{
    std::string names;
    for (const std::string_view name : kFaultNames) {
        if (!names.empty())
            names += '|';
        names += name;
    }
    return names;
}
