#pragma once
// The volts/div steps, the probe ratios and the parameter ids of the vertical settings.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/state/volts_codes.h"

// 1-2-5 steps from 100 uV to 500 MV a division.
inline constexpr std::array<float, 39> kVoltsPerDiv{
    100e-6f, 200e-6f, 500e-6f, 1e-3f, 2e-3f, 5e-3f, 1e-2f, 2e-2f, 5e-2f, 0.1f, 0.2f, 0.5f, 1.0f,
    2.0f,    5.0f,    10.0f,   20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1e3f, 2e3f, 5e3f, 1e4f, 2e4f,
    5e4f,    1e5f,    2e5f,    5e5f,  1e6f,  2e6f,  5e6f,   1e7f,   2e7f,  5e7f, 1e8f, 2e8f, 5e8f};

// The math channel's decibels a division in an FFT of dBVrms: 1-2-5 steps from 0.02 dB.
inline constexpr std::array<double, 39> kDecibelsPerDiv{
    0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1e3, 2e3, 5e3, 1e4, 2e4, 5e4,
    1e5,  2e5,  5e5, 1e6, 2e6, 5e6, 1e7, 2e7, 5e7, 1e8, 2e8, 5e8, 1e9, 2e9, 5e9, 1e10, 2e10, 5e10, 1e11};

inline constexpr int kOneVoltIndex = 12;
inline constexpr int kMinChannelIndex = 2;
inline constexpr int kMaxChannelIndex = 16;
// The 500 uV/div step runs the analog path at 1 mV/div and doubles the data digitally.
inline constexpr int kDoubledIndex = 2;

// Probe codes 0..7; code 8 takes the record's custom ratio.
inline constexpr std::array<float, 8> kProbeRatios{0.001f, 0.01f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f, 2000.0f};
inline constexpr int kCustomProbeCode = 8;
inline constexpr int kUnityProbeCode = 3;

// How far a trace may move off the screen's centre row.
inline constexpr int kMinPosition = -73;
inline constexpr int kMaxPosition = 327;

namespace vertical_param {
inline constexpr uint16_t kOnMask = 93;
inline constexpr uint16_t kSelectedSource = 94;
inline constexpr uint16_t kFirstScaleIndex = 62;  // sources 0..3: 62..65
inline constexpr std::array<uint16_t, 2> kPosition{66, 68};
inline constexpr std::array<uint16_t, 2> kProbe{98, 123};
inline constexpr std::array<uint16_t, 2> kFirstLabelChar{112, 137};
inline constexpr int kLabelChars = 8;
}  // namespace vertical_param

// The volts/div of a step; an index outside the table (a stored value) takes the nearest end.
inline float VoltsPerDivAt(int index)
{
    if (index < 0)
        return kVoltsPerDiv.front();
    if (index >= static_cast<int>(kVoltsPerDiv.size()))
        return kVoltsPerDiv.back();
    return kVoltsPerDiv[static_cast<size_t>(index)];
}

// The decibels a division of a step; an index outside the table takes the nearest end.
inline double DecibelsPerDivAt(int index)
{
    if (index < 0)
        return kDecibelsPerDiv.front();
    if (index >= static_cast<int>(kDecibelsPerDiv.size()))
        return kDecibelsPerDiv.back();
    return kDecibelsPerDiv[static_cast<size_t>(index)];
}
