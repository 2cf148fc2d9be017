// The FFT display modes: Mode Sel lays the screen out for FULL, SPLIt, INDependent and the two
// waterfalls; the waterfall keeps one row a spectrum, and Slice Sel picks the spectrum a
// stopped waterfall shows.

#include <algorithm>
#include <cstdint>

#include "acquisition/horizontal/xsystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/panel/front_panel.h"
#include "core/state/function_flags.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/fft/fft_waterfall.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;
namespace display = fft_display;

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr uint16_t kRunStopKey = 91;
constexpr int32_t kWaterfallPointsPrompt = 118;
constexpr int32_t kMathOffPrompt = 66;
// Mode Sel options off during pass/fail (1..4) and above 64K points (the waterfalls).
constexpr uint32_t kPassFailModes = 0x1E;
constexpr uint32_t kWaterfallModes = 0x18;
// Points options 128K..1M, which a waterfall's ring slot cannot hold.
constexpr uint32_t kSlotlessPoints = 0xF0;
constexpr int32_t kFullWidth = 700;
constexpr int32_t kMenuWidth = 600;
constexpr int32_t kNarrowWidth = 500;
constexpr int32_t kMostSliceStep = 10;

// Events the other pages take a display mode from.
constexpr int32_t kSetItemEvent = 3;
constexpr uint16_t kMeasureIndicatorItem = 7;
constexpr uint16_t kUtilitySplitItem = 42;
constexpr int32_t kStorageLayoutEvent = 4;

struct Window {
    int centre;
    int height;
};

struct Layout {
    Window fft;       // the math trace and the two hold traces
    Window channels;  // CH1 and CH2
    int recordSelector;
};

constexpr Layout kWholeScreen{{233, 400}, {233, 400}, 1};
constexpr Layout kZoomScreen{{305, 280}, {305, 280}, 1};
constexpr Layout kStacked{{333, 200}, {133, 200}, 0};

// The zoom window always shows the FULL layout.
const Layout& LayoutFor(int32_t mode, bool zoom)
{
    if (zoom)
        return kZoomScreen;
    return mode == display::kFull || mode == display::kIndependent ? kWholeScreen : kStacked;
}

// The vertical and time-base knob keys of the listened pages, which change no layout.
constexpr uint16_t kFirstKnobKey = 67;
constexpr uint16_t kLastKnobKey = 78;

}  // namespace

void TaskForMath::UpdateFftModeOptions()
{
    const bool passFail = (services_.state.GetFuncActive() & function_flag::kPassFailAny) != 0;
    const bool slotless = ItemValue(item::kPoints) > kLargestWaterfallPointsOption;
    Menu().SetOptionMask(item::kModeSel, (passFail ? kPassFailModes : 0u) | (slotless ? kWaterfallModes : 0u));
}

void TaskForMath::OnFftModeSel(KeyArg key)
{
    MathFftState& fft = *fft_;
    UpdateFftModeOptions();
    const int32_t old = fft.displayMode;
    int32_t mode = display::kFull;
    if (services_.state.GetZoomMode() == 1) {
        Menu().SetItemValue(item::kModeSel, display::kFull);
    } else {
        mode = static_cast<int32_t>(Menu().ApplyKey(key, item::kModeSel) & 0xFFFF);
        if (mode > display::kLast) {
            mode = display::kFull;
            Menu().SetItemValue(item::kModeSel, display::kFull);
        }
    }
    if (display::IsWaterfall(mode)) {
        if (!display::IsWaterfall(old))
            services_.prompts.Show(kWaterfallPointsPrompt);
        const int32_t points = ItemValue(item::kPoints);
        if (points > kLargestWaterfallPointsOption) {
            Menu().SetItemValue(item::kPoints, kLargestWaterfallPointsOption);
            // Points that cannot come down now (stopped) keep the FULL layout, so the count
            // reported stays the one in force.
            if (OnFftPoints(kApplyKey) < 0) {
                Menu().SetItemValue(item::kPoints, static_cast<MenuValue>(points));
                Menu().SetItemValue(item::kModeSel, display::kFull);
                mode = display::kFull;
            }
        }
    }
    const bool waterfall = display::IsWaterfall(mode);
    // A stopped waterfall would never fill.
    if (waterfall && mode != old && IsStopped())
        services_.panel.PostKeyEvent(kRunStopKey, 1);
    Menu().SetOptionMask(item::kPoints, waterfall ? kSlotlessPoints : 0u);

    const bool menuShown = services_.state.IsMenuShown() != 0;
    const int32_t width = mode == display::kFull                       ? kFullWidth
                          : mode == display::kIndependent && menuShown ? kMenuWidth
                                                                       : kNarrowWidth;
    scratch_ = TaskEvent{};
    if (mode != display::kFull) {
        scratch_.kind = kSetItemEvent;
        scratch_.eventCode = kMeasureIndicatorItem;
        services_.tasks.SendEvent(task_id::kMeasure, &scratch_, 0);
    }
    services_.state.SetFftSplitScreen(mode != display::kFull ? 1 : 0);
    const uint64_t sliceFlags = Menu().GetItemFlags(item::kSliceSel);
    Menu().SetItemFlags(item::kSliceSel, waterfall ? sliceFlags & ~menu_flag::kHidden : sliceFlags | menu_flag::kHidden);
    fft.width = width;
    traceWidth_ = static_cast<int16_t>(width);
    fft.displayMode = mode;
    services_.state.SetFftDisplayMode(mode);
    fft.record.updated = true;

    PlaceFftWindows(mode);
    services_.horizontal.StepTimebase(0, 0);
    if (mode != old) {
        ResetWaterfall();
        ResetFftTraces();
    }
    if (!IsStopped()) {
        services_.state.ClearSettledFlag();
        services_.bus.ResetAcquire();
        services_.drawer.ClearWaveBuffer();
    }
    if (mode == display::kSplit) {
        scratch_ = TaskEvent{};
        scratch_.kind = kSetItemEvent;
        scratch_.eventCode = kUtilitySplitItem;
        services_.tasks.SendEvent(task_id::kUtility, &scratch_, 0);
    }
    if (mode != display::kFull) {
        scratch_ = TaskEvent{};
        scratch_.kind = kStorageLayoutEvent;
        services_.tasks.SendEvent(task_id::kStorage, &scratch_, 0);
    }
    fft.manualColumn = std::clamp(fft.manualColumn, 0, width - 1);
    ApplyFftSpan(kApplyKey, 0);
}

void TaskForMath::PlaceFftWindows(int32_t mode)
{
    const bool shown = IsMathShown();
    const Layout& layout = shown ? LayoutFor(mode, services_.state.GetZoomMode() == 1) : kWholeScreen;
    if (shown)
        PlaceFftTraceWindows(layout.fft.centre, layout.fft.height);
    for (const int source : {source_id::kCh1, source_id::kCh2})
        services_.state.SetSourceWindow(source, layout.channels.centre, layout.channels.height);
    services_.horizontal.SetActiveRecordSel(layout.recordSelector);
}

void TaskForMath::PlaceFftTraceWindows(int centre, int height)
{
    for (const int source : {source_id::kMath, source_id::kFftMaxHold, source_id::kFftMinHold})
        services_.state.SetSourceWindow(source, centre, height);
}

void TaskForMath::NotifyFftLayout(uint16_t code)
{
    // The other keys may have shown or hidden the menu, or switched the zoom window.
    if (IsMathShown() && (code < kFirstKnobKey || code > kLastKnobKey))
        OnFftModeSel(kApplyKey);
    const int32_t mode = fft_->displayMode;
    const bool zoom = services_.state.GetZoomMode() == 1;
    if (zoom && mode != display::kFull && mode != display::kIndependent)
        OnFftModeSel(kApplyKey);
    // Running again: the waterfall starts afresh.
    if (!zoom && code == kRunStopKey && !IsStopped() && display::IsWaterfall(mode))
        ResetWaterfall();
    const Window window = LayoutFor(fft_->displayMode, zoom).fft;
    PlaceFftTraceWindows(window.centre, window.height);
}

void TaskForMath::ResetWaterfall()
{
    // A stopped waterfall is being looked at.
    if (IsStopped())
        return;
    fft_->waterfall.Clear();
    fft_->framesSoFar = 0;
}

void TaskForMath::OnSliceSel(KeyArg key)
{
    const bool knob = key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight;
    if (!knob && key.code != menu_key::kApply)
        return;
    if ((Menu().GetItemFlags(item::kSliceSel) & menu_flag::kHidden) != 0)
        return;
    if (!IsMathShown()) {
        services_.prompts.Show(kMathOffPrompt);
        return;
    }
    if (!IsStopped()) {
        // The slices hold still only once the acquisition stops.
        services_.panel.PostKeyEvent(kRunStopKey, 1);
        return;
    }
    const int32_t top = std::max(fft_->waterfall.StoredRows(), 1);
    const int32_t step = std::min<int32_t>(key.count, kMostSliceStep);
    int32_t slice = ItemValue(item::kSliceSel);
    if (key.code == menu_key::kSelectLeft)
        slice -= step;
    else if (key.code == menu_key::kSelectRight)
        slice += step;
    if (slice < 1)
        slice = top;
    else if (slice > top)
        slice = 1;
    Menu().SetItemValue(item::kSliceSel, static_cast<MenuValue>(slice));
    services_.state.SetUiBusy();
}

std::optional<int32_t> TaskForMath::FftReadSlot() const
{
    const MathFftState& fft = *fft_;
    if (!IsStopped() || !display::IsWaterfall(fft.displayMode))
        return fft.postedSlot;
    if (fft.waterfall.StoredRows() == 0)
        return std::nullopt;
    return FftSliceRow(fft.waterfall, std::max(ItemValue(item::kSliceSel), 1));
}

void TaskForMath::PaintFftModeRasters(std::span<const float> bins, const FftLevelScale& scale, FftRasterLook look)
{
    MathFftState& fft = *fft_;
    constexpr int32_t kOverviewColumns = 350;
    if (fft.displayMode == display::kSplit) {
        BuildFftOverview(bins, scale, fft.overview);
        if (IsStopped())
            fft.overviewRaster.fill(0);
        look.width = kOverviewColumns;
        PaintFftRaster(fft.overview, look, fft.overviewRaster);
    } else if (display::IsWaterfall(fft.displayMode)) {
        const int32_t stoppedSlice = IsStopped() ? std::max(ItemValue(item::kSliceSel), 1) : 0;
        // The row goes where its magnitudes are, also when the waterfall was cleared while
        // they were computed, so a slice always reads its own spectrum.
        if (stoppedSlice == 0)
            fft.waterfall.index = fft.postedSlot;
        WriteFftWaterfallRow(fft.realTime, fft.displayMode, fft.width, stoppedSlice, fft.waterfall);
    }
}
