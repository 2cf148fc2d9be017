// All items of one channel, fetch included, and the eleven two-source items, on frames of the
// simulated instrument; against one pass over the same 7000 codes that builds a 256-bin
// histogram with the sum and the sum of squares. The bar is 12 times that baseline.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "measure/engine/measure_runs.h"
#include "measure/engine/measure_two_source.h"
#include "measure_instrument.h"

namespace {

struct Bench : MeasureInstrument {
    Bench()
    {
        rig.StartUp();
        Configure();
        ShowChannel(1);
        SetSignal(SimInput::Ch1, SquareSignal(0.0, 3.0));
        SetSignal(SimInput::Ch2, SquareSignal(0.0, 3.0, 0.5, -36.0));
        AwaitFrames();
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

// One pass over the codes: the histogram with the sum and the sum of squares.
void HistogramPass(const std::array<uint16_t, 7000>& codes)
{
    std::array<uint16_t, 256> bins{};
    uint64_t sum = 0;
    uint64_t squares = 0;
    for (const uint16_t c : codes) {
        ++bins[c & 0xFF];
        sum += c;
        squares += uint64_t{c} * c;
    }
    benchmark::DoNotOptimize(bins);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(squares);
}

double NanosecondsPerCall(const std::function<void()>& call, int calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i)
        call();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

// Reports the time of a call beside its ratio to the baseline's, both measured here.
void RunAgainstBaseline(benchmark::State& run, const std::function<void()>& call)
{
    std::array<uint16_t, 7000> codes{};
    Shared().rig.core.GetMeasureSamples(0, codes);
    constexpr int kCalls = 2000;
    const double baseline = NanosecondsPerCall([&] { HistogramPass(codes); }, kCalls);
    for (auto _ : run) {
        call();
        benchmark::ClobberMemory();
    }
    const double own = NanosecondsPerCall(call, kCalls);
    run.counters["baseline_ns"] = baseline;
    run.counters["ratio"] = own / baseline;  // the bar: at most 12
}

void MeasureChannelCh1(benchmark::State& run)
{
    Bench& bench = Shared();
    RunAgainstBaseline(run, [&] { MeasureChannel(*bench.engine, ChannelIndex::kCh1); });
}
BENCHMARK(MeasureChannelCh1);

void MeasureTwoSourceF2(benchmark::State& run)
{
    Bench& bench = Shared();
    MeasureChannel(*bench.engine, ChannelIndex::kCh1);
    MeasureChannel(*bench.engine, ChannelIndex::kCh2);
    RunAgainstBaseline(run, [&] { MeasureTwoSource(*bench.engine, ChannelIndex::kCh1, ChannelIndex::kCh2); });
}
BENCHMARK(MeasureTwoSourceF2);

}  // namespace

BENCHMARK_MAIN();
