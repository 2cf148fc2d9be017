// Trace building of both channels against bare loops measured in the same run: the
// compressing build against a plain min/max pass over the same 7000 bytes into 700 columns,
// the interpolating build against a bare Q14 loop making the same upsampled points from the
// table. A counting allocator checks that a frame allocates nothing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/traces/sinc_table.h"
#include "core/fpga/fpga_bus.h"
#include "platform/clock.h"
#include "support/private_sem_key.h"

namespace {

std::atomic<size_t> allocations{0};

// Out of line, so the compiler does not pair the free with the replaced operator new below.
[[gnu::noinline]] void ReleaseBlock(void* block) { std::free(block); }

}  // namespace

void* operator new(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        std::abort();
    return block;
}
void operator delete(void* block) noexcept { ReleaseBlock(block); }
void operator delete(void* block, size_t) noexcept { ReleaseBlock(block); }

namespace {

namespace hf = horizontal_field;

constexpr int kChannels = 2;
constexpr size_t kColumns = kTraceColumns;
// 5 ns/div: 50 samples on screen, 14 pixels a sample, 7 upsampled points a column.
constexpr double kInsertFactor = 14.0;
constexpr int64_t kHalfScreenSamples = 25;
// Both channels upsample (2 x 25 + 30 + 10 - 10) steps, the trigger channel also its snippet.
constexpr size_t kFrameSteps = 80;
constexpr size_t kSnippetSteps = 40;

// A bound core over a run-information record of two channels on at 1 V/div, triggered.
class TraceRig {
public:
    TraceRig()
    {
        core_->Init(&bus_, info_.get());
        DsoSettings settings(*info_);
        settings.SetState(state_field::kSourceOnMask, uint16_t{3});
        settings.SetState(state_field::kAcqOnMask, uint16_t{3});
        settings.SetState(state_field::kRunStatus.At(0), run_status::kTriged);
        settings.SetState(state_field::kTrigSweep, int16_t{1});
        for (int ch = 0; ch < kChannels; ++ch) {
            VerticalSourceRecord vertical = settings.Vertical(ch);
            vertical.Set(vertical_record::kIndex, int16_t{12});
            vertical.Set(vertical_record::kAcqIndex, int16_t{12});
            vertical.Set(vertical_record::kPosition, 127);
            vertical.Set(vertical_record::kAcqPosition, 127);
        }
        settings.SetHorizontal(0, hf::kStartPx, uint32_t{0});
        settings.SetHorizontal(0, hf::kEndPx, static_cast<uint32_t>(kColumns - 1));
        settings.SetHorizontal(0, hf::kAcqTimebaseIndex, int16_t{5});
        settings.SetHorizontal(0, hf::kTrigPos, hf::kCentreSample);
        settings.SetHorizontal(0, hf::kLowerLimit, hf::kCentreSample - 350);
    }

    void Compressing()
    {
        DsoSettings settings(*info_);
        settings.SetHorizontal(0, hf::kInterpFactor, 1.0);
        settings.SetHorizontal(0, hf::kPointsPerColumn, 10.0);
    }
    void Interpolating()
    {
        DsoSettings settings(*info_);
        settings.SetHorizontal(0, hf::kInterpFactor, 100.0);
        settings.SetHorizontal(0, hf::kPointsPerColumn, 1.0);
        settings.SetHorizontal(0, hf::kInsertFactor, kInsertFactor);
        settings.SetHorizontal(0, hf::kInterpLowerLimit, hf::kCentreSample - kHalfScreenSamples);
        settings.SetHorizontal(0, hf::kInterpUpperLimit, hf::kCentreSample + kHalfScreenSamples);
    }

    DsoCore& Core() { return *core_; }

private:
    ManualClock clock_;
    PrivateSemKey key_;
    FpgaBus bus_{clock_, key_.Key()};
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    std::unique_ptr<DsoCore> core_ = std::make_unique<DsoCore>();
};

// Fails the run when the timed loop allocated.
void CheckNoAllocation(benchmark::State& state, size_t before)
{
    const size_t made = allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made) / static_cast<double>(state.iterations()));
    if (made != 0)
        state.SkipWithError("trace building allocated");
}

void BuildTraces(benchmark::State& state, void (TraceRig::*regime)())
{
    TraceRig rig;
    (rig.*regime)();
    const size_t before = allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.Core().BuildTraces());
        benchmark::ClobberMemory();
    }
    CheckNoAllocation(state, before);
}

void BM_BuildTracesCompressing(benchmark::State& state) { BuildTraces(state, &TraceRig::Compressing); }
BENCHMARK(BM_BuildTracesCompressing);

void BM_BuildTracesInterpolating(benchmark::State& state) { BuildTraces(state, &TraceRig::Interpolating); }
BENCHMARK(BM_BuildTracesInterpolating);

// The same 7000 bytes of each channel, ten to a column, into a max and a min half.
void BM_PlainMinMaxBaseline(benchmark::State& state)
{
    std::vector<uint8_t> frames(kChannels * kRecordSamples);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<uint8_t>(i * 37);
    std::array<std::array<uint8_t, kTraceBytes>, kChannels> traces{};
    for (auto _ : state) {
        for (int ch = 0; ch < kChannels; ++ch) {
            const uint8_t* frame = frames.data() + static_cast<size_t>(ch) * kRecordSamples;
            for (size_t c = 0; c < kColumns; ++c) {
                const auto [low, high] = std::minmax_element(frame + 10 * c, frame + 10 * c + 10);
                traces[static_cast<size_t>(ch)][c] = *high;
                traces[static_cast<size_t>(ch)][kColumns + c] = *low;
            }
        }
        benchmark::DoNotOptimize(traces.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainMinMaxBaseline);

// The Q14 10-tap points of both frames and the trigger snippet, straight from the table.
void BM_BareSincBaseline(benchmark::State& state)
{
    const SincTable& table = InterpolationTable();
    std::vector<uint8_t> src(kSampleBufBytes);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> dst(kUpsampleBufBytes);
    const size_t steps = kChannels * kFrameSteps + kSnippetSteps;
    for (auto _ : state) {
        size_t at = 0;
        for (size_t n = 9; n < 9 + steps; ++n) {
            for (const SincRow& row : table) {
                int32_t sum = 0;
                for (size_t k = 0; k < kSincTaps; ++k)
                    sum += row[k] * src[n + 1 - k];
                dst[at++] = static_cast<uint8_t>(std::clamp(sum >> kSincShift, 0, 255));
            }
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareSincBaseline);

}  // namespace

BENCHMARK_MAIN();
