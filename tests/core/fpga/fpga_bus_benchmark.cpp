// A register write through the bus and the virtual FPGA (file log off), against the bare
// shared lock it takes per transfer, measured in the same run.

#include <benchmark/benchmark.h>

#include "core/fpga/fpga_bus.h"
#include "core/text/system_printf.h"
#include "platform/sim/fpga/virtual_fpga.h"
#include "support/private_sem_key.h"

namespace {

class DroppingRunner final : public CommandRunner {
public:
    int RunShell(std::string_view) override { return 0; }
    int RunArgv(std::span<const std::string>) override { return 0; }
    std::optional<std::string> ReadLine(std::string_view) override { return std::nullopt; }
    void NoteRefused(std::string_view) override {}
};

void BareSemLockPair(benchmark::State& state)
{
    PrivateSemKey key;
    SemLock lock(key.Key());
    for (auto _ : state) {
        lock.Lock();
        lock.Unlock();
    }
}
BENCHMARK(BareSemLockPair);

void WriteRegThroughVirtualFpga(benchmark::State& state)
{
    DroppingRunner runner;
    InstallCommandRunner(&runner);
    PrivateSemKey key;
    TempDir dir;
    ManualClock clock;
    VirtualFpga fpga(clock, dir.Path() / "fpga-writes.log", FpgaFaultSet{}, 0);
    FpgaBus bus(clock, key.Key());
    bus.Open(fpga, kLocalBusDevice, kSpiDevice);
    uint16_t value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bus.WriteReg(26, value++));
    InstallCommandRunner(nullptr);
}
BENCHMARK(WriteRegThroughVirtualFpga);

}  // namespace

BENCHMARK_MAIN();
