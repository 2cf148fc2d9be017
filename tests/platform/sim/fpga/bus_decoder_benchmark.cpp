// The bus decoder's records for a 7,000,000-sample window of a 10 Mbaud UART stream against
// the deep sample stream of the same window, measured in the same run: the records should
// cost no more than the samples.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/fpga_bus_kinds.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/bus_record_decoder.h"
#include "platform/sim/fpga/captured_frame.h"
#include "platform/sim/fpga/sim_signals.h"

namespace {

// Times two ways of reading the same captured UART window: one code per sample, and slicing the
// line then decoding it into bus records. Both benchmarks build their frame with UartFrame before
// the timed loop, so only the reading is measured. The window is 7 ms long at 1 ns a sample.
constexpr int64_t kWindowSamples = 7'000'000;
constexpr uint32_t kTenMbaudBitTime = 10u << 10;  // 10 × 10 ns

// Draws the stream on ch1 and captures that input as channel 0. A bit lasts 100 ns, or 100
// samples, so a character of ten bits spans 1000 samples.
CapturedFrame UartFrame()
{
    BusStream stream;
    const std::vector<std::string> words = {"uart", "ch1", "10000000", "48 69 2C 22 0D 90 55 AA"};
    ParseBusStream(words, stream);
    SimSignals signals(DefaultSimSignals());
    signals.SetBus(stream);
    const SimSignalSet all = signals.All();
    CapturedFrame frame;
    frame.timeBase.tsNs = 1;
    frame.timeBase.depth = kWindowSamples;
    frame.inputs[0] = Waveform(all[0]);
    frame.channels[0].voltsPerDiv = 1.0;
    frame.channels[0].dc = true;
    return frame;
}

FpgaRegisterFile UartRegisters()
{
    FpgaRegisterFile r{};
    r[fpga_reg::kTriggerType] = 12;
    r[fpga_reg::kBusKind] = bus_kind::kRs232;
    r[fpga_reg::kBusMode] = 1 | 2;
    r[fpga_reg::kRs232Data] = 8;
    // The bit time is 10 << 10 = 10240, which fits in the low word; the high word stays zero from
    // the initialiser.
    r[fpga_reg::kBusFirstTimingLow] = static_cast<uint16_t>(kTenMbaudBitTime);
    return r;
}

void BM_DeepSamples(benchmark::State& state)
{
    const CapturedFrame frame = UartFrame();
    std::vector<uint8_t> samples(kWindowSamples);
    for (auto _ : state) {
        for (int64_t address = 0; address < kWindowSamples; ++address)
            samples[static_cast<size_t>(address)] = frame.Code(0, address);
        // Keeps the compiler from dropping the loop whose results nobody reads.
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_DeepSamples)->Unit(benchmark::kMillisecond);

void BM_BusRecords(benchmark::State& state)
{
    const CapturedFrame frame = UartFrame();
    const FpgaRegisterFile registers = UartRegisters();
    size_t records = 0;
    for (auto _ : state) {
        // Slicing stays inside the timed loop because the records cannot be had without it.
        const std::vector<SlicedLine> lines = {SliceLine(frame.inputs[0], frame.InstantOf(0), 1, kWindowSamples)};
        const std::vector<uint8_t> bytes = DecodeBusRecords(registers, lines, kWindowSamples, 1);
        // A record takes 16 bytes.
        records = bytes.size() / 16;
        benchmark::DoNotOptimize(bytes.data());
    }
    // The count shows beside the time how many records the decoder delivered in the last pass.
    state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_BusRecords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
