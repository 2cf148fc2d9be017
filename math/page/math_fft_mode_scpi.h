#pragma once
// The handlers of the FFT display-mode rows of the Math command table.

#include <cstdint>

namespace math_fft_mode_scpi {

void OnDisplay(const uint16_t index[2], const char* parameter);
void OnDisplayQuery(const uint16_t index[2], const char* parameter);
void OnSlice(const uint16_t index[2], const char* parameter);
void OnSliceQuery(const uint16_t index[2], const char* parameter);

}  // namespace math_fft_mode_scpi
