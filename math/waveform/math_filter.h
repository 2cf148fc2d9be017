#pragma once
// The FILTer mode: an 81-tap windowed-sinc filter of one screen trace. Limits are hundredths
// of the trace's Nyquist frequency (50 points a division).

#include <array>
#include <cstdint>
#include <optional>

#include "math/waveform/math_trace.h"

enum class FilterType : uint8_t { kLowPass = 0, kHighPass = 1, kBandPass = 2, kBandStop = 3 };
inline constexpr uint32_t kFilterTypeCount = 4;
inline constexpr int kFilterTaps = 81;
inline constexpr int kFilterLimitMin = 1;
inline constexpr int kFilterLimitMax = 100;

struct FilterInput {
    std::optional<TraceView> source;  // none while the source is off: a flat line
    uint8_t type = 0;                  // a FilterType; any other keeps the previous taps
    int lower = 1;
    int upper = 100;
    int acqPosition = 127;  // the source's position when the frame was acquired
    int mathPosition = 127;
    float sourceVoltsPerDiv = 1;
    float mathVoltsPerDiv = 1;
};

// The Hann window of the taps.
const std::array<float, kFilterTaps>& FilterWindow();

class MathFilter {
public:
    void Compute(const FilterInput& in, TraceOut out);
    const std::array<float, kFilterTaps>& Taps() const { return taps_; }

private:
    static constexpr int kLead = 40;
    static constexpr int kInputs = 880;
    static constexpr int kOutputs = 840;

    void Design(uint8_t type, int lower, int upper);

    // Main loop only, reused every pass; the taps stay for a type they do not know.
    std::array<float, kFilterTaps> taps_{};
    std::array<float, kInputs> input_{};
    std::array<float, kOutputs> output_{};
    std::array<uint8_t, kTraceBytes> valid_{};
    std::array<uint8_t, kTraceBytes> codes_{};
};
