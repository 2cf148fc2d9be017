#pragma once
// The words start-up shares between threads: the font loader and main hand-shake through
// FontsLoaded and MainReady (each written once, polled by the other thread); RepairCaliFlag
// holds parameter 22 as it was at start, for the calibration block check.

#include <atomic>
#include <cstdint>

inline std::atomic<uint32_t> FontsLoaded{0};
inline std::atomic<uint32_t> MainReady{0};
inline std::atomic<uint32_t> RepairCaliFlag{0};
