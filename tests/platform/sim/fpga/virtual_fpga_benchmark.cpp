// One main-loop pass against the virtual FPGA - the display raster of four new frames and
// both channel read-outs - against a naive baseline of one sine and one hash per raster
// cell, measured in the same run. The pass should cost no more than the baseline.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fpga_registers.h"
#include "platform/sim/fpga/cal_truth.h"
#include "platform/sim/fpga/fpga_analog_side.h"
#include "platform/sim/fpga/frame_noise.h"
#include "platform/sim/fpga/sim_signals.h"
#include "platform/sim/fpga/virtual_fpga.h"
#include "support/temp_dir.h"

namespace {

// 200 bytes for each of the 700 columns, 0 to 699, that the constructor sets up.
constexpr size_t kRasterBytes = 140000;
constexpr size_t kChannelBytes = 7040;
// Has to be the range that kBothAt1V selects, because the DAC centre is looked up for it.
constexpr int kRange1V = 12;
// Both channels DC at 1 V/div on the DC trigger path.
constexpr uint32_t kBothAt1V = 0xE0000 | 0x2 | 0x80 | 0x1 | 0x400 | 0x8000 | 0x200;
// 200 us/div with automatic depth: 1 ns samples, 2.8 M of them, the trigger in the middle,
// 4000 ADC samples a column.
constexpr int32_t kRecordStart = -1400000;
// 2,800,000 samples over 700 columns. The registers take this figure times 16.
constexpr uint32_t kColumnDots = 4000;
// A record lasts 2.8 ms, so four need at least 11.2 ms; the rest is room for the time between
// records.
constexpr int64_t kFourFramesOrMoreMs = 25;

// The constructor brings the FPGA into the measured state and runs one pass, so work that is done
// on the first pass alone stays out of the timing. After that NextFrames and Run alternate. The
// signals are declared before the FPGA that reads them, and so are destroyed after it.
class Pass {
public:
    Pass()
    {
        SimSignalSet inputs = DefaultSimSignals();
        // The set is changed before the signals object is made from it. CH2 then has 2800 periods
        // in a record against 2.8 for CH1, so the pass meets both a dense and a sparse trace.
        inputs[static_cast<size_t>(SimInput::Ch2)].frequency = 1e6;
        signals_ = std::make_unique<SimSignals>(inputs);
        AddAnalogSideDecoders(fpga_, *signals_);
        fpga_.OpenSpi(kSpiDevice);
        fpga_.OpenLocalBus(kLocalBusDevice);

        const CalTruth truth{CalTruthConfig{}};
        Write(24, 0);
        Write32(26, kBothAt1V);
        Write(24, 1);
        for (const auto& [channel, bits] : {std::pair{0, 0xC000}, std::pair{1, 0x0000}}) {
            Write(32, 0);
            Write(10, 2);
            // The centre must fit in 12 bits, since the bits above choose the DAC channel: 0xC000
            // is dac0 for CH1, 0x0000 is dac1 for CH2.
            Write(34, static_cast<uint16_t>(truth.At(channel, kRange1V).centre | 0x1000 | bits));
            Write(32, 1);
        }
        Write(42, 1);
        Write32(44, 1);
        Write(124, 2800);
        // The part of the record before the trigger as a positive number, in groups of four
        // samples: 1,400,000 / 4 = 350,000.
        Write32(50, static_cast<uint32_t>(-kRecordStart) / 4);
        // Edge on CH1's square, vectors, persistence 5, both channels.
        Write(84, 0);
        Write(48, 0);
        Write(92, 0);
        Write(88, 152);
        Write(38, 12);
        Write(118, 0);
        Write(126, 5);
        // The start is negative and goes out in two's complement: -1400000 is 0xFFEAA340, so
        // 0xA340 goes into 140 and 0xFFEA into 142.
        Write32(140, static_cast<uint32_t>(kRecordStart));
        Write32(132, kColumnDots * 16);
        Write(164, 0);
        Write(166, 699);
        Write(212, 0x7F7F);
        Write(214, 0x100);
        Write(216, 0x100);
        Write(0, 0);
        Write(0, 1);
        // The manual clock stands still by itself, so without this step the first pass would find
        // no frames.
        NextFrames();
        Run();
    }

    // Lets at least four frames complete, as between two passes; the raster shows the newest four.
    void NextFrames() { clock_.Advance(kFourFramesOrMoreMs); }

    // Finds the counter among the printed state lines and returns 0 if the line is absent.
    // Building those lines takes time, so call it outside the timed loop.
    uint64_t FramesSinceRestart()
    {
        constexpr std::string_view kLine = "frames_since_restart ";
        for (const std::string& line : fpga_.StateLines())
            if (line.starts_with(kLine))
                return std::stoull(line.substr(kLine.size()));
        return 0;
    }

    // Reads the raster between a 1 and a 0 on register 170, then each channel between a 1 and a 0
    // on register 128, with the settings written anew for each. Nothing here moves the clock, so
    // the whole pass sees one moment.
    void Run()
    {
        Write(170, 1);
        Bulk(0, raster_);
        Write(170, 0);
        for (uint16_t channel = 0; channel < 2; ++channel) {
            Write(128, 1);
            Write(288, 0);
            Write(122, 1);
            Write(176, channel + 1);
            Write32(148, static_cast<uint32_t>(kRecordStart));
            Write(114, 1);
            // A tenth of a column, 400 samples, for each step: 2,800,000 / 400 = 7000 steps for
            // the record.
            Write32(160, kColumnDots / 10 * 16);
            Write(122, 0);
            // The values are not needed, but the reads belong to a pass; DoNotOptimize keeps the
            // compiler from dropping their results.
            benchmark::DoNotOptimize(fpga_.ReadRegister(fpga_reg::kFifoReady));
            benchmark::DoNotOptimize(fpga_.ReadRegister(fpga_reg::kFifoCount));
            Bulk(64, channel == 0 ? ch1_ : ch2_);
            Write(128, 0);
        }
    }

private:
    void Write(uint16_t reg, uint16_t value)
    {
        const std::array<uint8_t, kFpgaFrameBytes> frame = {static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8),
                                                            static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        fpga_.WriteSpi(frame);
    }
    // The low half goes to the given register and the high half two further on, in this order.
    void Write32(uint16_t low, uint32_t value)
    {
        Write(low, static_cast<uint16_t>(value));
        Write(static_cast<uint16_t>(low + 2), static_cast<uint16_t>(value >> 16));
    }
    // The size of the vector is the number of bytes asked for, so it must be set before the call;
    // nothing is allocated inside the timed part.
    void Bulk(uint32_t address, std::vector<uint8_t>& destination)
    {
        fpga_.ReadLocalBus({kLbusOperationRead, 4, address, static_cast<uint32_t>(destination.size()), destination.data()});
    }

    ManualClock clock_;
    TempDir dir_;
    std::unique_ptr<SimSignals> signals_;
    VirtualFpga fpga_{clock_, dir_.Path() / "fpga-writes.log", {}, 0};
    std::vector<uint8_t> raster_ = std::vector<uint8_t>(kRasterBytes);
    std::vector<uint8_t> ch1_ = std::vector<uint8_t>(kChannelBytes);
    std::vector<uint8_t> ch2_ = std::vector<uint8_t>(kChannelBytes);
};

void BM_VfpgaPass(benchmark::State& state)
{
    Pass pass;
    // Taken after the constructor, so the frames of the warm-up are not counted.
    const uint64_t framesBefore = pass.FramesSinceRestart();
    for (auto _ : state) {
        // Moving the clock is kept out of the time, while frame work that the FPGA puts off until
        // it is read falls into Run and is measured.
        state.PauseTiming();
        pass.NextFrames();
        state.ResumeTiming();
        pass.Run();
    }
    // The average number of new frames for each pass. Below 4 the passes would be redrawing old
    // frames, and the time would not be comparable.
    state.counters["frames_per_pass"] = benchmark::Counter(
        static_cast<double>(pass.FramesSinceRestart() - framesBefore) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VfpgaPass)->Unit(benchmark::kMillisecond);

// One naive evaluation per raster cell.
void BM_NaiveSamples(benchmark::State& state)
{
    std::vector<uint8_t> cells(kRasterBytes);
    uint64_t counter = 0;
    for (auto _ : state) {
        for (size_t cell = 0; cell < cells.size(); ++cell) {
            // The counter runs on through all iterations, so no two cells get the same input and
            // nothing can be reused.
            const uint64_t hash = SplitMix64(++counter);
            // The hash adds at most about 0.017 to the angle. The sine stays within -1 and 1, so
            // the sum below lies between 27.5 and 227.5 and fits a byte.
            const double value = std::sin(static_cast<double>(cell) * 1e-3 + static_cast<double>(hash >> 40) * 1e-9);
            cells[cell] = static_cast<uint8_t>(static_cast<uint8_t>(127.5 + 100.0 * value) ^ static_cast<uint8_t>(hash));
        }
        // Together these two make the compiler treat the cells as read, so the loop that fills
        // them cannot be removed.
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NaiveSamples)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
