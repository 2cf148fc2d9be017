#pragma once
// Seconds per division of each time/div step, shared by the horizontal system and the
// reference copies of the system state.

#include <array>

inline constexpr std::array<double, 42> kTimePerDivSeconds{
    1e-10, 2e-10, 5e-10, 1e-9, 2e-9, 5e-9, 1e-8,
    2.5e-8,  // 25 ns/div, not 20 ns/div
    5e-8, 1e-7, 2e-7, 5e-7, 1e-6, 2e-6, 5e-6, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4, 5e-4,
    1e-3, 2e-3, 5e-3, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500,
    1000, 2000, 5000};

