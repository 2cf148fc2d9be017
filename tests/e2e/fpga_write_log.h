#pragma once
// The simulated board's log of FPGA register writes ("fpga": {"log_writes": true}): one
// "<ms>\t<register>\t0x<value>" line a write, in simroot/sim/fpga-writes.log.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

struct RegisterWrite {
    int reg;
    long value;
};

inline std::string FpgaWriteLog(const std::filesystem::path& root)
{
    return ReadWholeFile(root / "sim" / "fpga-writes.log");
}

// The writes logged after byte `mark` of the log (its size when the caller took the mark).
inline std::vector<RegisterWrite> FpgaWritesSince(const std::filesystem::path& root, size_t mark)
{
    const std::string log = FpgaWriteLog(root);
    std::vector<RegisterWrite> writes;
    std::istringstream lines(log.substr(std::min(mark, log.size())));
    std::string ms;
    std::string reg;
    std::string value;
    while (std::getline(lines, ms, '\t') && std::getline(lines, reg, '\t') && std::getline(lines, value))
        writes.push_back({std::stoi(reg), std::stol(value, nullptr, 16)});
    return writes;
}

inline bool Wrote(const std::vector<RegisterWrite>& writes, int reg, long value)
{
    return std::ranges::any_of(writes, [&](const RegisterWrite& w) { return w.reg == reg && w.value == value; });
}
