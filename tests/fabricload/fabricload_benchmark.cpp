// The loader's bit loop streaming 3 MiB through the simulated GPIO5 block, against the same
// loop doing its three read-modify-writes per bit on plain volatile memory, in the same run.
// The simulated block should cost at most four times the baseline.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fabricload/bit_clocking.h"
#include "fabricload/fabric_loader.h"
#include "platform/sim/devices/sim_gpio5.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> Stream()
{
    std::vector<uint8_t> bytes(kFpgaBitSize);
    uint32_t seed = 0x12345678;
    for (uint8_t& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// The register block as the device maps it: memory outside the function that the compiler
// must neither cache nor drop.
volatile uint32_t gRegisterWords[4];

struct VolatileBlock {
    uint32_t Read32(uint32_t offset) { return gRegisterWords[offset / 4]; }
    void Write32(uint32_t offset, uint32_t value) { gRegisterWords[offset / 4] = value; }
};

void BM_SimulatedGpio5(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Stream();
    const TempDir dir;
    ManualClock clock;
    SimGpio5 gpio(dir.Path(), {}, clock);
    Gpio5& block = gpio;
    block.Write32(gpio5::kDirectionRegister, gpio5::kCclk | gpio5::kProgB | gpio5::kDin);
    for (auto _ : state) {
        // A PROG_B pulse starts each pass with an empty capture, as the loader does.
        ClearPins(block, gpio5::kDataRegister, gpio5::kProgB);
        SetPins(block, gpio5::kDataRegister, gpio5::kProgB);
        ClockOutBits(block, bytes);
        benchmark::DoNotOptimize(gpio.Captured().data());
    }
}
BENCHMARK(BM_SimulatedGpio5)->Unit(benchmark::kMillisecond);

void BM_VolatileArray(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Stream();
    VolatileBlock block;
    for (auto _ : state) {
        ClockOutBits(block, bytes);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VolatileArray)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
