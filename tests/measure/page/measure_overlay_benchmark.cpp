// The Measure overlay's pass (the all-parameter panel blended over the screen beside two
// value lines, and the statistics table of two slots) against the drawer's whole-screen pass
// with a redraw request, on one instrument. The overlay runs in every 10 ms pass, so it should
// stay well below the screen's own pass.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/state/sys_mutex.h"
#include "framework/menu/menu_keys.h"
#include "support/instrument_rig.h"
#include "support/screen_pass_benchmark.h"

namespace {

constexpr KeyArg kApply{menu_key::kApply, 1, 0};

struct StartedRig {
    StartedRig()
    {
        // The overlay's pictures are read relative to the working directory.
        std::filesystem::current_path(std::filesystem::path(SCOPE_DATA_DIR).parent_path());
        rig.fonts.LoadAsciiFonts(SCOPE_DATA_DIR "/HarmonyFont");
        rig.fonts.LoadFonts(SCOPE_DATA_DIR "/HarmonyFont");
        rig.StartUp();
        SysMutexLock lock(_SysMutex());
        rig.state.SetMenuTransparent(1);
        TaskMessage key{};
        key.code = menu_key::kSoftKey1 + 3;
        rig.measure.OnMessage(&key);
        for (const int cells : {0, 5}) {
            key = TaskMessage{};
            key.code = menu_key::kSelectRight;
            key.count = static_cast<uint16_t>(cells);
            key.keyFlags = kKeyFromKnob;
            if (cells > 0)
                rig.measure.OnMessage(&key);
            key = TaskMessage{};
            key.code = menu_key::kSelect;
            rig.measure.OnMessage(&key);
        }
        rig.measure.SetUserSelectShown(false);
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
    SysMutexLock lock(_SysMutex());
    RunScreenPasses(rig, run);
}
BENCHMARK(DrawScreenWithRedrawRequest);

void DrawOverlayWithBlendedPanel(benchmark::State& run)
{
    InstrumentRig& rig = Rig();
    SysMutexLock lock(_SysMutex());
    rig.measure.Menu().SetItemValue(measure_item::kAllPara, 1);
    rig.measure.OnAllPara(kApply);
    for (auto _ : run) {
        rig.measure.DrawOverlay();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawOverlayWithBlendedPanel);

void DrawOverlayWithStatisticsTable(benchmark::State& run)
{
    InstrumentRig& rig = Rig();
    SysMutexLock lock(_SysMutex());
    rig.measure.Menu().SetItemValue(measure_item::kAllPara, 0);
    rig.measure.OnAllPara(kApply);
    rig.measure.SetStatisticsShown(true);
    for (auto _ : run) {
        rig.measure.DrawOverlay();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(DrawOverlayWithStatisticsTable);

}  // namespace

BENCHMARK_MAIN();
