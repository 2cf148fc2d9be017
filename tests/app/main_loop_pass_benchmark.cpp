// A main-loop pass with nothing to do but a redraw request (no key, no due job, no settled
// frame) against the drawer's whole-screen pass with a redraw request alone, on one instrument.

#include <benchmark/benchmark.h>

#include "support/instrument_rig.h"
#include "support/screen_pass_benchmark.h"

namespace {

struct StartedRig {
    StartedRig()
    {
        rig.StartUp();
        rig.state.ClearSettledFlag();
    }
    InstrumentRig rig;
};

InstrumentRig& Rig()
{
    static StartedRig started;
    return started.rig;
}

void DrawScreenWithRedrawRequest(benchmark::State& run)
{
    InstrumentRig& rig = Rig();
    RunScreenPasses(rig, run);
}
BENCHMARK(DrawScreenWithRedrawRequest);

void IdlePassWithRedrawRequest(benchmark::State& run)
{
    InstrumentRig& rig = Rig();
    for (auto _ : run) {
        // The virtual FPGA keeps acquiring: the frame it settles meanwhile is not this pass's.
        rig.state.ClearSettledFlag();
        rig.state.RequestRedraw();
        rig.Pass();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(IdlePassWithRedrawRequest);

}  // namespace

BENCHMARK_MAIN();
