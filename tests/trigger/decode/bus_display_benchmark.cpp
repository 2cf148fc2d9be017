// The Trigger page's overlay with the bus line and the event table over a full table of
// 640,000 rows, all but the last hundred left of the screen, against the drawer's
// whole-screen pass with a redraw request and the bus display off, on one instrument. The
// overlay runs in every main-loop pass, so it should cost at most the screen's own pass; the
// rows left of the screen are only walked past, never formatted.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>

#include "core/state/sys_mutex.h"
#include "support/instrument_rig.h"
#include "support/screen_pass_benchmark.h"
#include "trigger/decode/bus_line_scale.h"
#include "trigger/page/trigger_items.h"

namespace {

namespace item = trigger_item;

constexpr int kRowsOnScreen = 100;
constexpr double kColumnsPerRow = 6;

struct StartedRig {
    StartedRig()
    {
        std::filesystem::current_path(std::filesystem::path(SCOPE_DATA_DIR).parent_path());
        rig.fonts.LoadAsciiFonts(SCOPE_DATA_DIR "/HarmonyFont");
        rig.fonts.LoadFonts(SCOPE_DATA_DIR "/HarmonyFont");
        rig.StartUp();
        SysMutexLock lock(_SysMutex());
        rig.state.SetMenuTransparent(1);
        rig.trigPage.Menu().SetItemValue(item::kBusState, 0);
    }
    InstrumentRig rig;
};

InstrumentRig& Rig()
{
    static StartedRig started;
    return started.rig;
}

// RS232 rows one after the other, each kColumnsPerRow columns wide, so that only the last
// kRowsOnScreen start right of the trace area's left edge.
void FillTable(InstrumentRig& rig)
{
    const Xsystem& horizontal = rig.horizontal;
    const std::optional<BusLineScale> scale =
        MakeBusLineScale(Xsystem::GetTimebaseSeconds(horizontal.GetTimebaseIndex(0)), horizontal.GetSampleRate(0),
                         horizontal.GetTrigPx(0), rig.core.GetDeepWindowStart());
    if (!scale)
        return;
    const double nsPerRow = kColumnsPerRow / scale->columnsPerNs;
    const double leftEdgeNs = (kTraceLeftColumn - scale->originColumn) / scale->columnsPerNs;
    auto& events = rig.trigPage.Decoded().events;
    const auto rows = static_cast<int64_t>(events.rows.size());
    for (int64_t index = 0; index < rows; ++index) {
        const double start = leftEdgeNs + static_cast<double>(index - (rows - kRowsOnScreen)) * nsPerRow;
        events.rows[static_cast<size_t>(index)] =
            DecodeEventRow{.start = static_cast<int64_t>(start), .end = static_cast<int64_t>(start + nsPerRow * 0.9),
                           .value = static_cast<uint32_t>(index & 0x7F), .type = decode_event::kData};
    }
    events.count = static_cast<int32_t>(rows);
    rig.core.SetDecodeLength(static_cast<uint32_t>(rows - 1));
    rig.trigPage.Decoded().scroll = static_cast<int32_t>(rows - 1);
}

void DrawScreenWithoutTheOverlay(benchmark::State& run)
{
    InstrumentRig& rig = Rig();
    SysMutexLock lock(_SysMutex());
    rig.trigPage.Menu().SetItemValue(item::kBusState, 0);
    RunScreenPasses(rig, run);
}
BENCHMARK(DrawScreenWithoutTheOverlay);

void DrawOverlayWithBusLineAndFullTable(benchmark::State& run)
{
    InstrumentRig& rig = Rig();
    SysMutexLock lock(_SysMutex());
    rig.trigPage.Menu().SetItemValue(item::kBusState, 1);
    rig.trigPage.Menu().SetItemValue(item::kEventTable, 1);
    FillTable(rig);
    for (auto _ : run) {
        rig.trigPage.DrawOverlay();
        benchmark::ClobberMemory();
    }
    run.counters["rows"] = static_cast<double>(rig.trigPage.Decoded().events.count);
    rig.trigPage.Menu().SetItemValue(item::kBusState, 0);
}
BENCHMARK(DrawOverlayWithBusLineAndFullTable);

}  // namespace

BENCHMARK_MAIN();
