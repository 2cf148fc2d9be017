#pragma once
// The buses register 294 names, in the FPGA's numbering.

inline constexpr int kBusKinds = 5;
namespace bus_kind {
inline constexpr int kRs232 = 0;
inline constexpr int kI2c = 1;
inline constexpr int kSpi = 2;
inline constexpr int kCan = 3;
inline constexpr int kLin = 4;
}  // namespace bus_kind
