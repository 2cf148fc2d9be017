#pragma once
// The screen drawer's whole pass on a redraw request, as the main loop runs it: the pass the
// overlay benchmarks are set against.

#include <benchmark/benchmark.h>

#include "support/instrument_rig.h"

inline void RunScreenPasses(InstrumentRig& rig, benchmark::State& run)
{
    for (auto _ : run) {
        rig.state.ClearSettledFlag();
        rig.state.RequestRedraw();
        rig.drawer.DrawScreen();
        benchmark::ClobberMemory();
    }
}
