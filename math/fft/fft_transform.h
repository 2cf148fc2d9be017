#pragma once
// One FFT job into the magnitude ring: scaled, windowed input, a real-to-complex transform of
// FFTW single precision and N/2 magnitudes. Plans and their aligned buffers are made with
// FFTW_ESTIMATE on the first job of each point count and kept; no wisdom is stored.

#include <array>
#include <cstddef>
#include <memory>

#include "math/fft/fft_request.h"
#include "math/fft/magnitude_ring.h"

// fftwf_malloc, or a test's stand-in that fails.
using FftAllocate = void* (*)(size_t bytes);

class FftTransform {
public:
    explicit FftTransform(FftAllocate allocate);
    ~FftTransform();
    FftTransform(const FftTransform&) = delete;
    FftTransform& operator=(const FftTransform&) = delete;

    // False, the ring untouched, for a point count that is not 8192 x 2^k up to 1048576, a
    // slot whose magnitudes would leave the ring, or a plan or buffer that could not be made.
    bool Run(const FftJob& job, MagnitudeRing& ring);

private:
    struct Plan;
    Plan* PlanFor(int32_t points);

    FftAllocate allocate_;
    // One per point count 8192 << k.
    std::array<std::unique_ptr<Plan>, 8> plans_;
};
