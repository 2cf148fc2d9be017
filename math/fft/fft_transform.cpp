#include "math/fft/fft_transform.h"

#include <fftw3.h>

#include <bit>
#include <cmath>

namespace {

// 1/256: a code is 1/256 of the full scale; 2.7 brings a full-scale sine to its volts.
constexpr float kCodeScale = 0.00390625F;
constexpr float kWindowGain = 2.7F;
constexpr float kMagnitudeScale = 256.0F;

}  // namespace

struct FftTransform::Plan {
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;

    ~Plan()
    {
        if (plan != nullptr)
            fftwf_destroy_plan(plan);
        fftwf_free(output);
        fftwf_free(input);
    }
};

FftTransform::FftTransform(FftAllocate allocate) : allocate_(allocate) {}

FftTransform::~FftTransform() = default;

FftTransform::Plan* FftTransform::PlanFor(int32_t points)
{
    auto& kept = plans_[static_cast<size_t>(std::countr_zero(static_cast<uint32_t>(points / kMinFftPoints)))];
    if (kept != nullptr)
        return kept.get();
    auto made = std::make_unique<Plan>();
    const auto count = static_cast<size_t>(points) + 1;
    made->input = static_cast<float*>(allocate_(count * sizeof(float)));
    made->output = static_cast<fftwf_complex*>(allocate_(count * sizeof(fftwf_complex)));
    if (made->input == nullptr || made->output == nullptr)
        return nullptr;
    made->plan = fftwf_plan_dft_r2c_1d(points, made->input, made->output, FFTW_ESTIMATE);
    if (made->plan == nullptr)
        return nullptr;
    kept = std::move(made);
    return kept.get();
}

bool FftTransform::Run(const FftJob& job, MagnitudeRing& ring)
{
    if (!IsFftPointCount(job.points))
        return false;
    const auto points = static_cast<size_t>(job.points);
    const std::span<float> magnitudes = ring.Values(job.slot, points / 2);
    if (magnitudes.empty())
        return false;
    Plan* plan = PlanFor(job.points);
    if (plan == nullptr)
        return false;

    float* input = plan->input;
    const float* window = job.window.data();
    const uint8_t* samples = job.samples.data();
    const float position = job.position;
    const float gain = job.gain;
    for (size_t i = 0; i < points; ++i)
        input[i] = (static_cast<float>(samples[i]) - position) * kCodeScale * (window[i] * kWindowGain * gain);

    fftwf_execute(plan->plan);

    // N is a power of two, so the product with 1/N is the quotient to the last bit. A float
    // square root gives the float that the double one rounds to (the double has more than twice
    // the bits), and the product with 256 is exact in both: the same magnitudes, four at a time.
    const float inverse = 1.0F / static_cast<float>(points);
    const fftwf_complex* output = plan->output;
    float* out = magnitudes.data();
    for (size_t k = 0; k < points / 2; ++k) {
        const float re = output[k][0] * inverse;
        const float im = output[k][1] * inverse;
        out[k] = kMagnitudeScale * std::sqrt(re * re + im * im);
    }
    return true;
}
