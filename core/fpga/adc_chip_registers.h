#pragma once
// Registers inside the two ADC chips, written through the FPGA's ADC port
// (FpgaSequences::WriteAdcReg): the numbers that more than one sequence or page uses.

#include <cstdint>

namespace adc_chip_reg {

inline constexpr uint8_t kInputMode = 22;        // VINp selection in bit 15
inline constexpr uint8_t kDataDriveFirst = 23;   // eight data-line drive registers, two apart
inline constexpr int kDataDriveCount = 8;
inline constexpr uint8_t kClockDrive = 39;
inline constexpr uint8_t kTestPattern = 108;     // 4: the constant test value, 0: samples
inline constexpr uint8_t kTestValue = 112;

}  // namespace adc_chip_reg
