#pragma once
// The Display page's persistence setting (0 minimum .. 10 infinite, 11 "DSO") and what the FPGA
// takes for it. The system state keeps the setting itself; every writer of the persistence and
// sweep registers maps it through these two functions, so "DSO" reads the same everywhere.

#include <cstdint>

namespace persistence {
inline constexpr int16_t kMinimum = 0;
inline constexpr int16_t kDso = 11;
inline constexpr int16_t kLast = kDso;

// "DSO" keeps every frame through the sweep register, not through persistence.
constexpr uint16_t RegisterValue(int16_t setting)
{
    return setting == kDso ? 0 : static_cast<uint16_t>(setting);
}

// The sweep register's single-frame bit that "DSO" adds to the auto or normal sweep.
constexpr uint16_t SweepBits(int16_t setting)
{
    return setting == kDso ? 2 : 0;
}
}  // namespace persistence
