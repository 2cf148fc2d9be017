/*
 * Step hands one awaited job to the transform and closes the request with Finish or Fail, while
 * Run repeats Step endlessly, its pacing left to the timed wait.
 */
#include "math/fft/fft_worker.h"

#include <fftw3.h>

FftWorker::FftWorker(FftRequest& request, MagnitudeRing& ring, FftAllocate allocate)
    : request_(request), ring_(ring), transform_(allocate)
{
}

FftWorker::FftWorker(FftRequest& request, MagnitudeRing& ring) : FftWorker(request, ring, &fftwf_malloc) {}

void FftWorker::Step()
{
    if (!request_.AwaitJob(job_, kIdleWait))
        return;
    if (transform_.Run(job_, ring_))
        request_.Finish();
    else
        request_.Fail();
}

void FftWorker::Run()
{
    for (;;)
        Step();
}
