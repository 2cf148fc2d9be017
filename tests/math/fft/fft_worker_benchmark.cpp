// The worker's compute of one request (input scaling, transform, magnitudes into the ring)
// against a bare fftwf_execute of a pre-made FFTW_ESTIMATE plan of the same length on filled
// aligned buffers, measured in the same run.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>

#include "math/fft/fft_transform.h"
#include "math/fft/fft_window.h"

namespace {

void FillJob(FftJob& job, int32_t points)
{
    job.points = points;
    job.slot = 0;
    job.position = 127;
    BuildFftWindow(job.window, fft_window::kHamming, points);
    for (int32_t i = 0; i < points; ++i)
        job.samples[static_cast<size_t>(i)] = static_cast<uint8_t>(127 + std::lround(50 * std::sin(i * 0.01)));
}

void WorkerCompute(benchmark::State& state)
{
    const auto points = static_cast<int32_t>(state.range(0));
    FftJob job;
    FillJob(job, points);
    MagnitudeRing ring;
    FftTransform transform(&fftwf_malloc);
    transform.Run(job, ring);
    for (auto _ : state) {
        transform.Run(job, ring);
        benchmark::ClobberMemory();
    }
}

void BareExecute(benchmark::State& state)
{
    const auto points = static_cast<int>(state.range(0));
    auto* input = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<size_t>(points + 1)));
    auto* output =
        static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * static_cast<size_t>(points + 1)));
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(points, input, output, FFTW_ESTIMATE);
    for (int i = 0; i < points; ++i)
        input[i] = static_cast<float>(std::sin(i * 0.01));
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(output);
    fftwf_free(input);
}

}  // namespace

BENCHMARK(BareExecute)->Arg(8192)->Arg(65536)->Arg(1'048'576)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorkerCompute)->Arg(8192)->Arg(65536)->Arg(1'048'576)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
