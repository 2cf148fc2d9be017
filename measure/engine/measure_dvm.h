#pragma once
// The DVM: the FPGA's running sum, sum of squares and sample count of each channel turned
// into DC, DC+AC RMS and AC RMS voltages, one slot per channel and mode.

#include <array>
#include <cstdint>
#include <functional>

#include "measure/engine/measure_engine.h"

namespace dvm_mode {
inline constexpr int kDc = 0;
inline constexpr int kDcAcRms = 1;
inline constexpr int kAcRms = 2;
inline constexpr int kCount = 3;
}  // namespace dvm_mode

// The vertical setting the readings are scaled with: the position code of 0 V, the real
// volts per division and the volts/div index.
struct DvmChannelScale {
    int16_t position = 0;
    float realScale = 0.0f;
    int16_t scaleIndex = 0;
};

// An FPGA register read: the 16-bit value, or -1 when the read failed.
using DvmRegisterRead = std::function<int(uint16_t reg)>;

// All six slots invalid.
void ResetDvm(MeasureEngine& engine);
// Both channels from their accumulators. -1 when the DVM is off or a channel reports no
// samples (all six invalid then); a channel whose registers cannot be read is invalid alone.
int RunDvm(MeasureEngine& engine, bool dvmOn, const std::array<DvmChannelScale, 2>& scales,
           const DvmRegisterRead& read);
// The factor of a reading's prefix code (micro, milli, none, kilo, mega); 1 for another code.
double DvmPrefixFactor(uint16_t code);
// 0 with the slot's split copied; -1 for an invalid slot, a channel above 1, a mode outside
// 0..2 or a null out.
int GetDvmValue(const MeasureEngine& engine, int channel, int mode, ScaledValue* out);
