#pragma once
// The FFT worker: takes the posted job, transforms it into the magnitude ring and reports the
// result. Run loops for the life of the process on its own thread; tests call Step.

#include <chrono>

#include "math/fft/fft_request.h"
#include "math/fft/fft_transform.h"
#include "math/fft/magnitude_ring.h"

class FftWorker {
public:
    FftWorker(FftRequest& request, MagnitudeRing& ring, FftAllocate allocate);
    FftWorker(FftRequest& request, MagnitudeRing& ring);

    // One request, or an idle wait of at most 20 ms when none is pending.
    void Step();
    [[noreturn]] void Run();

private:
    static constexpr std::chrono::milliseconds kIdleWait{20};

    FftRequest& request_;
    MagnitudeRing& ring_;
    FftTransform transform_;
    // The worker's own buffers, exchanged for the posted ones on every job.
    FftJob job_;
};
