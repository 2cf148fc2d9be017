#include "acquisition/traces/trace_lowpass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "acquisition/capture/dso_buffers.h"

namespace {

constexpr int kHalfTaps = 40;
constexpr size_t kTaps = 2 * kHalfTaps + 1;
// A tenth of the sample rate: well below Nyquist, yet above the fastest edge a trace shows.
constexpr double kCutoffCycles = 0.1;
constexpr int kTapShift = 16;
constexpr int32_t kTapUnity = 1 << kTapShift;
// The mean leaves out the samples next to the ends of the frame.
constexpr size_t kMeanFirst = 100;
constexpr size_t kMeanEnd = 6900;

using Taps = std::array<int32_t, kTaps>;

// Blackman-windowed sinc, scaled so the taps add up to exactly one.
Taps BuildTaps()
{
    std::array<double, kTaps> shape{};
    double sum = 0.0;
    for (int k = -kHalfTaps; k <= kHalfTaps; ++k) {
        const double x = 2.0 * kCutoffCycles * k;
        const double sinc = k == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double phase = 2.0 * std::numbers::pi * (k + kHalfTaps) / (kTaps - 1);
        const double window = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
        shape[static_cast<size_t>(k + kHalfTaps)] = sinc * window;
        sum += sinc * window;
    }
    Taps taps{};
    int32_t total = 0;
    for (size_t i = 0; i < kTaps; ++i) {
        taps[i] = static_cast<int32_t>(std::lround(shape[i] * kTapUnity / sum));
        total += taps[i];
    }
    taps[kHalfTaps] += kTapUnity - total;
    return taps;
}

const Taps& LowPassTaps()
{
    static const Taps taps = BuildTaps();
    return taps;
}

}  // namespace

void LowPassFrame(std::span<uint8_t> frame, std::span<uint8_t> scratch)
{
    if (frame.size() < kRecordSamples || scratch.size() < kRecordSamples)
        return;
    int64_t total = 0;
    for (size_t i = kMeanFirst; i < kMeanEnd; ++i)
        total += frame[i];
    const auto mean = static_cast<int32_t>(total / static_cast<int64_t>(kMeanEnd - kMeanFirst));

    std::memcpy(scratch.data(), frame.data(), kRecordSamples);
    const Taps& taps = LowPassTaps();
    const auto last = static_cast<int>(kRecordSamples) - 1;
    for (int i = 0; i <= last; ++i) {
        // Outside the frame the signal is taken to sit at its mean.
        const int first = std::max(i - kHalfTaps, 0);
        const int end = std::min(i + kHalfTaps, last);
        int64_t acc = 0;
        for (int j = first; j <= end; ++j)
            acc += int64_t{taps[static_cast<size_t>(j - i + kHalfTaps)]} * (scratch[static_cast<size_t>(j)] - mean);
        const auto deviation = static_cast<int32_t>((acc + kTapUnity / 2) >> kTapShift);
        frame[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(mean + deviation, 0, 255));
    }
}
