// One whole-screen pass of the drawer, from the copy of the base layer to the flip into the
// simulated framebuffer, against a plain copy of one 800 x 480 x 4 frame. The pass shows the
// default layout with the full grid, CH1 and CH2 from a raster of a square and a sine, the
// menu column, a prompt and a knob hint; the variants add a redraw request or light every cell.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/keo_draw.h"
#include "framework/fonts/font_store.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/sim/control/sim_board.h"
#include "platform/sim/devices/sim_framebuffer.h"
#include "support/private_sem_key.h"
#include "support/temp_dir.h"

namespace {

namespace sf = state_field;

// Cells of the two-channel coding: bit 7 chooses CH2.
constexpr uint8_t kCh1Cell = 0x40;
constexpr uint8_t kCh2Cell = 0x80 | 0x50;

void FillSquareAndSine()
{
    DisplayRaster.fill(0);
    for (int col = 0; col < kDisplayRasterColumns; ++col) {
        const int square = (col / 100) % 2 == 0 ? 50 : 150;
        const int sine = 100 + static_cast<int>(60 * std::sin(2 * std::numbers::pi * col / 350.0));
        DisplayRaster[static_cast<size_t>(square * kDisplayRasterColumns + col)] = kCh1Cell;
        DisplayRaster[static_cast<size_t>(sine * kDisplayRasterColumns + col)] = kCh2Cell;
        if (col % 100 == 0)
            for (int row = 50; row <= 150; ++row)
                DisplayRaster[static_cast<size_t>(row * kDisplayRasterColumns + col)] = kCh1Cell;
    }
}

struct ScreenBench {
    ScreenBench()
    {
        // The drawer's pictures are named relative to the folder that holds Data/.
        std::filesystem::current_path(std::filesystem::path(SCOPE_DATA_DIR).parent_path());
        fonts.LoadAsciiFonts();
        fonts.LoadFonts();
        drawer->Init(&fonts, &pictures, nullptr);
        std::string error;
        if (!MakeSimulatedRootFolders(root.Path(), error) || !display.Create(error))
            std::fprintf(stderr, "benchmark: %s\n", error.c_str());
        drawer->OpenFrameBuffer(&display);

        const auto put = [this](auto field, auto value) { Store(info->bytes, field, value); };
        put(sf::kSourceOnMask, uint16_t{3});
        put(sf::kAcqOnMask, uint16_t{3});
        put(sf::kChOnCount, int16_t{2});
        put(sf::kWaveType, int16_t{1});
        state->SetActiveRecordSel(1);
        for (int source = 0; source < 11; ++source)
            state->SetSourceWindow(source, 233, 400);
        state->ToggleMenuShown();
        state->NoteKnobTurn(1);
        prompts.Show(10);
        drawer->SetTraceInputs(state.get(), nullptr);
        drawer->SetScreenInputs({nullptr, &prompts, &clock, nullptr, nullptr, {}});
        drawer->SetGridBrightness(64);
        drawer->SetWaveBrightness(40);
        state->RequestRedraw();
        drawer->DrawScreen();
        FillSquareAndSine();
    }

    PrivateSemKey semKey;
    TempDir root;
    ManualClock clock;
    FontStore fonts;
    ImageCache pictures;
    SimFramebuffer display{root.Path(), SimFramebufferConfig{}, 0, clock};
    std::unique_ptr<keo_draw> drawer = std::make_unique<keo_draw>(semKey.Key());
    std::unique_ptr<_SysRunInfo> info = std::make_unique<_SysRunInfo>();
    std::unique_ptr<SysRunState> state = std::make_unique<SysRunState>(*info, clock);
    PromptMessages prompts{clock};
};

ScreenBench& Bench()
{
    static ScreenBench bench;
    return bench;
}

void RunPasses(benchmark::State& run, bool redraw)
{
    ScreenBench& bench = Bench();
    for (auto _ : run) {
        if (redraw)
            bench.state->RequestRedraw();
        bench.drawer->SetWaveDirty();
        bench.drawer->DrawScreen();
        benchmark::ClobberMemory();
    }
}

void FramebufferFrameCopy(benchmark::State& run)
{
    std::vector<uint32_t> from(keo_draw::kPixels, 0x123456);
    std::vector<uint32_t> to(keo_draw::kPixels);
    for (auto _ : run) {
        std::copy(from.begin(), from.end(), to.begin());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FramebufferFrameCopy);

void CompositionPass(benchmark::State& run) { RunPasses(run, false); }
BENCHMARK(CompositionPass);

void CompositionPassWithRedrawRequest(benchmark::State& run) { RunPasses(run, true); }
BENCHMARK(CompositionPassWithRedrawRequest);

void CompositionPassEveryCellLit(benchmark::State& run)
{
    DisplayRaster.fill(kCh1Cell);
    RunPasses(run, false);
    FillSquareAndSine();
}
BENCHMARK(CompositionPassEveryCellLit);

}  // namespace

BENCHMARK_MAIN();
