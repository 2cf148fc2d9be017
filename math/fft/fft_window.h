#pragma once
// The FFT window coefficients of the five window types.

#include <cstdint>
#include <span>

namespace fft_window {
inline constexpr int32_t kHamming = 0;
inline constexpr int32_t kBlackman = 1;
inline constexpr int32_t kRectangular = 2;
inline constexpr int32_t kHann = 3;
inline constexpr int32_t kFlatTop = 4;
}  // namespace fft_window

// Fills the first `length` coefficients with window `type`: 0, or -1 (nothing written) for a
// type above 4, a length outside 1..1048576 or one longer than `coefficients`.
int BuildFftWindow(std::span<float> coefficients, int32_t type, int32_t length);
