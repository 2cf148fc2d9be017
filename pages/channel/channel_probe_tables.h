#pragma once
// The current probes' sensitivities and the limits of the two custom values.

#include <array>
#include <cstddef>

// Sensitivities of current-probe codes 0..3 in mV per A; code 4 takes the custom one.
inline constexpr std::array<double, 4> kCurrentProbeSensitivities{5.0, 10.0, 50.0, 100.0};

struct CustomLimits {
    double min;
    double max;
};
// The voltage probe's custom ratio and the current probe's custom sensitivity in mV per A.
inline constexpr CustomLimits kVoltCustomLimits{0.001, 20000.0};
inline constexpr CustomLimits kCurrentCustomLimits{0.05, 1e6};

// The ratio a current probe gives the vertical system: 1000 ÷ its mV per A; a sensitivity of
// 0 gives 1000.
inline double CurrentProbeRatio(int code, double customSensitivity)
{
    const double sensitivity = code >= 0 && code < static_cast<int>(kCurrentProbeSensitivities.size())
                                   ? kCurrentProbeSensitivities[static_cast<size_t>(code)]
                                   : customSensitivity;
    return sensitivity == 0.0 ? 1000.0 : 1000.0 / sensitivity;
}
