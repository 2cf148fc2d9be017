#pragma once
// The channel calibration block, kept for the whole process and stored byte for byte as the
// calibration file: two channels (CH1 first) of 132 rows of 532 bytes, little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/cali_data_layout.h"

// Row 3 of each channel carries the temperature fields.
inline constexpr size_t kCaliTemperatureRow = 3;

// File offsets of the temperature fields.
inline constexpr size_t kCaliTemperatureOffset = CaliRowOffset(0, kCaliTemperatureRow) + cali_row::kCalTemperature;
constexpr size_t CaliCoefficientAOffset(size_t channel)
{
    return CaliRowOffset(channel, kCaliTemperatureRow) + cali_row::kTempCoefficientA;
}
constexpr size_t CaliCoefficientBOffset(size_t channel)
{
    return CaliRowOffset(channel, kCaliTemperatureRow) + cali_row::kTempCoefficientB;
}
static_assert(kCaliTemperatureOffset == 1740);
static_assert(CaliCoefficientAOffset(0) == 1748 && CaliCoefficientBOffset(0) == 1752);
static_assert(CaliCoefficientAOffset(1) == 71972 && CaliCoefficientBOffset(1) == 71976);

class CaliData {
public:
    std::span<uint8_t> Bytes() { return bytes_; }
    std::span<const uint8_t> Bytes() const { return bytes_; }
    void Clear() { bytes_.fill(0); }

    // CH1's calibration temperature in degrees Celsius.
    float CalTemperature() const;
    void SetCalTemperature(float celsius);
    // Temperature coefficients of channel 0 (CH1) or 1 (CH2).
    float CoefficientA(size_t channel) const;
    float CoefficientB(size_t channel) const;
    void SetCoefficients(size_t channel, float a, float b);

    // Fields of row `row` of `channel`; both are in range for every caller (fixed rows).
    int16_t I16(size_t channel, size_t row, size_t offset) const;
    uint16_t U16(size_t channel, size_t row, size_t offset) const;
    void SetU16(size_t channel, size_t row, size_t offset, uint16_t value);
    void SetF32(size_t channel, size_t row, size_t offset, float value);

private:
    std::array<uint8_t, kCaliDataBytes> bytes_{};
};

// The coefficient check and the derived ratios of the two row bands, as a reload does them.
// `forceRepair` repairs both channels' coefficients. True when a coefficient was repaired.
bool CheckAndDeriveCaliData(CaliData& cali, bool forceRepair);
