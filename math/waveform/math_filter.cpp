/*
 * Filters one screen trace and draws the result as a line of joined vertical segments. Compute
 * turns the codes into offsets from the source's position, lets Design fill the taps, convolves,
 * rescales to the math channel and finally joins neighbouring columns. The buffers belong to the
 * object and are overwritten by each call, so one MathFilter cannot serve two calls at once. Only
 * the first point of each source column enters the filter.
 */
#include "math/waveform/math_filter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The value the taps were first designed with; kept so that results stay as they were.
constexpr double kPi = 3.14159265358;
// The middle of the 81 taps, equal to the zeros put ahead of the trace; the two must change
// together.
constexpr int kCentreTap = 40;
constexpr float kSaturated = 255.0F;
// The last column that still has a right-hand neighbour to join.
constexpr int kLastSegmentColumn = 698;
constexpr int kScaledOutputs = 740;
constexpr float kCodeScale = 256.0F;
constexpr float kUpperWidening = 1.25F;
constexpr float kPercent = 100.0F;

float Sinc(double x)
{
    // The limit value at 0, where the formula would divide 0 by 0.
    if (x == 0.0)
        return 1.0F;
    return static_cast<float>(std::sin(kPi * x) / (kPi * x));
}

// f times sinc(j f): the ideal low pass of cut-off f (in half the sample rate) at tap j.
float LowPassTap(float f, int j) { return f * Sinc(static_cast<double>(j) * f); }

bool OnScreenLevel(int code) { return code >= kLowestVisibleCode + 1 && code <= kHighestVisibleCode - 1; }

}  // namespace

const std::array<float, kFilterTaps>& FilterWindow()
{
    // Built on the first call and then shared; it runs from 0 at the ends to 1 at tap 40.
    static const std::array<float, kFilterTaps> window = [] {
        std::array<float, kFilterTaps> w{};
        for (int n = 0; n < kFilterTaps; ++n)
            w[static_cast<size_t>(n)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * n / (kFilterTaps - 1)));
        return w;
    }();
    return window;
}

void MathFilter::Design(uint8_t type, int lower, int upper)
{
    // The upper limit is widened before use: 80 gives 1.25 * 80 / 100 = 1.0.
    const float fU = kUpperWidening * static_cast<float>(upper) / kPercent;
    const float fL = static_cast<float>(lower) / kPercent;
    const auto& w = FilterWindow();
    for (int n = 0; n < kFilterTaps; ++n) {
        const int j = n - kCentreTap;
        const auto at = static_cast<size_t>(n);
        switch (static_cast<FilterType>(type)) {
        case FilterType::kLowPass:
            taps_[at] = LowPassTap(fU, j) * w[at];
            break;
        case FilterType::kHighPass:
            // A unit impulse minus the low pass, which leaves what lies above the limit. With
            // `lower` = 20 the centre tap is 1 - 0.2 = 0.8.
            taps_[at] = j == 0 ? 1.0F - fL : -LowPassTap(fL, j);
            break;
        case FilterType::kBandPass:
            taps_[at] = (LowPassTap(fU, j) - LowPassTap(fL, j)) * w[at];
            break;
        case FilterType::kBandStop:
            // At whole j, Sinc(j) is 1 in the centre and practically 0 elsewhere, so it serves as
            // the unit impulse: everything, minus the band between the limits.
            taps_[at] = (LowPassTap(fL, j) + Sinc(j) - LowPassTap(fU, j)) * w[at];
            break;
        default:
            // Reached on the first pass of the loop, before a tap is written, so the previous taps
            // stay complete.
            return;
        }
    }
    if (static_cast<FilterType>(type) == FilterType::kLowPass) {
        // Scaling the taps to a sum of 1 lets a constant level through unchanged.
        const float sum = std::accumulate(taps_.begin(), taps_.end(), 0.0F);
        if (sum != 0.0F)
            for (float& tap : taps_)
                tap /= sum;
    }
}

void MathFilter::Compute(const FilterInput& in, TraceOut out)
{
    std::fill(valid_.begin(), valid_.end(), uint8_t{1});
    if (in.source) {
        for (size_t i = 0; i < kTraceBytes; ++i) {
            const uint8_t code = (*in.source)[i];
            // A missing point is filtered as 0 V and only remembered in valid_, so that code 0
            // does not pull its neighbours down.
            codes_[i] = code == kNoPoint ? static_cast<uint8_t>(in.acqPosition) : code;
            if (code == kNoPoint)
                valid_[i] = 0;
        }
    } else {
        std::fill(codes_.begin(), codes_.end(), static_cast<uint8_t>(in.acqPosition));
    }
    // The filter sets columns 0 to 698; the last column keeps this level, and column 698 is joined
    // to it.
    std::fill(out.begin(), out.end(), static_cast<uint8_t>(in.mathPosition));

    std::fill(input_.begin(), input_.end(), 0.0F);
    // The 40 leading zeros put tap 40 of output i on column i, so the result is not shifted
    // sideways. The zeros after the trace do the same for its right end.
    for (size_t k = 0; k < kTraceColumns; ++k)
        input_[kLead + k] = static_cast<float>(codes_[k] - in.acqPosition) / kCodeScale;
    Design(in.type, in.lower, in.upper);

    for (int i = 0; i < kOutputs; ++i) {
        float sum = 0.0F;
        for (int k = 0; k < kFilterTaps && i + k < kOutputs; ++k)
            sum += taps_[static_cast<size_t>(k)] * input_[static_cast<size_t>(i + k)];
        output_[static_cast<size_t>(i)] = sum;
    }
    // Undoes the division by 256 and changes the scale: from 1 V/div to 0.5 V/div, 25 codes become
    // 50.
    const float gain = kCodeScale * (in.sourceVoltsPerDiv / in.mathVoltsPerDiv);
    for (int i = 0; i < kScaledOutputs; ++i) {
        float& y = output_[static_cast<size_t>(i)];
        y = static_cast<float>(in.mathPosition) + gain * y;
        // Written as a negated comparison so that NaN saturates too, which keeps the later
        // conversion to a byte in range.
        if (!(y < kSaturated))
            y = kSaturated;
    }
    for (size_t i = 0; i < static_cast<size_t>(kLastSegmentColumn) + 1; ++i) {
        const float y = output_[i];
        if (y == kSaturated) {
            out[i] = 255;
            out[kTraceColumns + i] = 255;
        } else {
            out[i] = y > 0.0F ? static_cast<uint8_t>(y) : 0;
        }
    }
    // Each column joins its level to the next one's, the screen's edge codes standing for
    // levels beyond it.
    for (size_t i = 0; i <= static_cast<size_t>(kLastSegmentColumn); ++i) {
        int hi = std::max(out[i], out[i + 1]);
        int lo = std::min(out[i], out[i + 1]);
        if (hi > kHighestVisibleCode && lo < kLowestVisibleCode) {
            hi = kHighestVisibleCode;
            lo = kLowestVisibleCode;
        } else if (hi > kHighestVisibleCode) {
            if (OnScreenLevel(lo))
                hi = kHighestVisibleCode;
        } else if (lo < kLowestVisibleCode && OnScreenLevel(hi)) {
            lo = kLowestVisibleCode;
        }
        const bool shown = valid_[i] != 0;
        out[i] = shown ? static_cast<uint8_t>(hi) : kNoPoint;
        out[kTraceColumns + i] = shown ? static_cast<uint8_t>(lo) : kNoPoint;
    }
}
