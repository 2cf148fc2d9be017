// simctl's view of the virtual FPGA: its decoded state, registers as the program reads and
// writes them, the frame in memory, its faults and its write log.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/sim/control/control_socket.h"
#include "platform/sim/fpga/virtual_fpga.h"

namespace {

// Answered when the first word is no known action, and when state or faults carry extra words; the
// other actions reply with a usage line of their own.
constexpr const char* kUsage =
    "usage: fpga state|reg <n>|write <reg> <value>|frame FILE [points]|vcd FILE|faults|fault <name>|fault clear|"
    "log on|off";

using Arguments = std::span<const std::string>;

// Decimal, or hexadecimal after 0x.
std::optional<uint64_t> ParseWhole(std::string_view text)
{
    // std::from_chars takes no 0x prefix in base 16, so the prefix is cut off here and only
    // chooses the base.
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The number must use up the whole text: "12a" stops at the a and is refused. So are a sign, a
    // bare "0x", an empty text and a value beyond 64 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<uint16_t> ParseRegister(std::string_view text)
{
    // Serves for register numbers and for register values. The range is checked before narrowing,
    // since 0x10000 would otherwise turn into register 0.
    const std::optional<uint64_t> value = ParseWhole(text);
    if (!value || *value > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(*value);
}

std::string Hex(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04X", value);
    return text;
}

ControlReply Register(VirtualFpga& fpga, Arguments words)
{
    // words[0] is the action itself, so one argument means two words; the count is tested before
    // words[1] is touched.
    const std::optional<uint16_t> reg = words.size() == 2 ? ParseRegister(words[1]) : std::nullopt;
    if (!reg)
        return ControlReply::Error("usage: fpga reg <register, decimal or 0x hex, up to 0xFFFF>");
    // Replies with number and value, both in hex: "reg 780" gives a line starting with 0x030C.
    return {{Hex(*reg) + " " + Hex(fpga.ReadRegister(*reg))}, {}};
}

ControlReply Write(VirtualFpga& fpga, Arguments words)
{
    // Both words are parsed before anything is written, so a bad value leaves the register as it
    // was.
    const std::optional<uint16_t> reg = words.size() == 3 ? ParseRegister(words[1]) : std::nullopt;
    const std::optional<uint16_t> value = words.size() == 3 ? ParseRegister(words[2]) : std::nullopt;
    if (!reg || !value)
        return ControlReply::Error("usage: fpga write <register> <value>, each decimal or 0x hex, up to 0xFFFF");
    fpga.WriteRegister(*reg, *value);
    return {};
}

ControlReply Frame(VirtualFpga& fpga, Arguments words)
{
    constexpr const char* kFrameUsage = "usage: fpga frame FILE [points], FILE an absolute path";
    if (words.size() != 2 && words.size() != 3)
        return ControlReply::Error(kFrameUsage);
    // A relative path would resolve against the working directory of this process, not that of
    // whoever typed the command, so it is refused.
    const std::filesystem::path file(words[1]);
    if (!file.is_absolute())
        return ControlReply::Error(kFrameUsage);
    // Left empty when no count is given; whether a given count fits the frame is for
    // MemoryFrameCsv to decide.
    std::optional<int64_t> points;
    if (words.size() == 3) {
        const std::optional<uint64_t> parsed = ParseWhole(words[2]);
        // Anything above INT64_MAX would become negative in the cast below.
        if (!parsed || *parsed > INT64_MAX)
            return ControlReply::Error("points must be a whole number");
        points = static_cast<int64_t>(*parsed);
    }
    std::string csv;
    std::string error;
    // The file is written only once the CSV exists; whichever of the two calls fails, its reason
    // is what the reply carries.
    if (!fpga.MemoryFrameCsv(points, csv, error) || !WriteFileAtomically(file, csv, error))
        return ControlReply::Error(error);
    return {};
}

ControlReply Vcd(VirtualFpga& fpga, Arguments words)
{
    constexpr const char* kVcdUsage = "usage: fpga vcd FILE, FILE an absolute path";
    if (words.size() != 2 || !std::filesystem::path(words[1]).is_absolute())
        return ControlReply::Error(kVcdUsage);
    std::string vcd;
    std::string error;
    if (!fpga.BusVcd(vcd, error) || !WriteFileAtomically(words[1], vcd, error))
        return ControlReply::Error(error);
    return {};
}

ControlReply Faults(VirtualFpga& fpga)
{
    // One copy of the set serves the whole loop, so the lines show a single moment even if faults
    // change meanwhile.
    const FpgaFaultSet faults = fpga.Faults();
    ControlReply reply;
    // The index is both the enumerator's value and its bit in the set, so the FpgaFault values
    // must run from 0 without gaps. Each line ends in 1 for set or 0 for clear.
    for (size_t index = 0; index < kFpgaFaultCount; ++index)
        reply.lines.push_back(std::string(FpgaFaultName(static_cast<FpgaFault>(index))) + " " +
                              std::to_string(faults.test(index)));
    return reply;
}

ControlReply Fault(VirtualFpga& fpga, Arguments words)
{
    if (words.size() != 2)
        return ControlReply::Error("usage: fpga fault <name>|clear");
    // Tested before the name lookup, so "clear" is reserved and cannot serve as a fault's name.
    if (words[1] == "clear") {
        fpga.ClearFaults();
        return {};
    }
    const std::optional<FpgaFault> fault = ParseFpgaFault(words[1]);
    if (!fault)
        return ControlReply::Error("unknown fault '" + words[1] + "'; known: " + FpgaFaultNames() + "|clear");
    fpga.SetFault(*fault);
    return {};
}

ControlReply Log(VirtualFpga& fpga, Arguments words)
{
    // Past this check the word is either on or off, which is why comparing with "on" alone settles
    // it below.
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
        return ControlReply::Error("usage: fpga log on|off");
    std::string error;
    if (!fpga.SetFileLog(words[1] == "on", error))
        return ControlReply::Error(error);
    return {};
}

}  // namespace

void RegisterFpgaControl(ControlSocket& control, VirtualFpga& fpga)
{
    // The handler keeps a reference to fpga, so fpga must live for as long as commands can arrive.
    control.Register("fpga",
                     "the virtual FPGA: state, reg <n>, write <reg> <value>, frame FILE [points], vcd FILE, faults, "
                     "fault <name>|clear, log on|off",
                     [&fpga](Arguments words) {
                         // A command without words gets an empty action, which matches nothing
                         // below and ends at the general usage line.
                         const std::string_view action = words.empty() ? std::string_view() : words[0];
                         if (action == "state" && words.size() == 1)
                             return ControlReply{fpga.StateLines(), {}};
                         if (action == "reg")
                             return Register(fpga, words);
                         if (action == "write")
                             return Write(fpga, words);
                         if (action == "frame")
                             return Frame(fpga, words);
                         if (action == "vcd")
                             return Vcd(fpga, words);
                         if (action == "faults" && words.size() == 1)
                             return Faults(fpga);
                         if (action == "fault")
                             return Fault(fpga, words);
                         if (action == "log")
                             return Log(fpga, words);
                         return ControlReply::Error(kUsage);
                     });
}
