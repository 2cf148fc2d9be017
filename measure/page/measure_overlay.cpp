// The Measure page's drawing pass: what the overlay shows this pass, and the histogram.

#include <algorithm>
#include <array>
#include <cmath>

#include "acquisition/vertical/ysystem.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/page/measure_page.h"

namespace {

namespace mi = measure_item;
namespace feature = measure_feature;

constexpr int kDvmRow = 48;
constexpr int kDvmSecondRow = 248;
constexpr int kCursorRowHeight = 20;
constexpr int32_t kCursorSourceItem = 0x16;
constexpr uint64_t kXyFunction = 0x4;
constexpr int kScreenLayer = 1;

constexpr uint32_t kFrameColour = 0xC70000;
constexpr uint32_t kTimeBarColour = 0x01F801;
constexpr int kGridTop = 33;
constexpr int kBarColumn = 30;
constexpr int kBarLength = 100;

// The math trace's volts per division by its scale index: 0.1 mV to 10 V in 1-2-5 steps.
double MathVoltsPerDiv(int index)
{
    // The index runs through the mantissas and gains a decade every three steps: index 4 gives 2.0
    // * 10^(1 - 4), or 2 mV. Clamping to 0..15 keeps the result between 0.1 mV and 10 V.
    constexpr std::array<double, 3> kMantissas{1.0, 2.0, 5.0};
    const int i = std::clamp(index, 0, 15);
    return kMantissas[static_cast<size_t>(i % 3)] * std::pow(10.0, i / 3 - 4);
}

}  // namespace

// Finds the screen row for the voltmeter readout. It starts at 48, or at 248 for source 1 on a
// split screen, and moves down past the cursor readout when both would share the same area. With
// three cursor rows the first position becomes 48 + (3 + 1) * 20 = 128.
int TaskForMeasure::DvmRow() const
{
    const SysRunState& state = services_.state;
    const bool split = state.IsMultiScope() != 0 && state.GetSplitScreen() != 0;
    const int base = split && dvmSource_ == 1 ? kDvmSecondRow : kDvmRow;
    const bool cursorsOn = (state.GetFuncActive() & measure_function::kCursorsOn) != 0 && state.GetZoomMode() == 0;
    // Without a split screen there is one shared area, so the cursor's source does not matter and
    // the readout moves whenever cursors are on.
    const bool sameSource =
        !split || Menu().GetOtherItemValue(task_id::kCursor, kCursorSourceItem) == static_cast<uint64_t>(dvmSource_);
    if (!cursorsOn || !sameSource)
        return base;
    return base + (cursorRows_->GetReadoutRowCount() + 1) * kCursorRowHeight;
}

// Gathers the state one drawing pass needs. The slots, texts and engine are passed as pointers to
// the page's own data, so the scene must not outlive the page, and a change to them shows through
// it.
MeasureScene TaskForMeasure::Scene()
{
    SysRunState& state = services_.state;
    MeasureScene scene;
    scene.screen = &services_.drawer;
    scene.engine = &parts_.engine;
    scene.texts = &texts_;
    scene.slots = &slots_;
    scene.master = MasterChannel();
    scene.slave = SlaveChannel();
    scene.highlighted = highlighted_.load();
    scene.indicatorItem = static_cast<int>(ItemValue(mi::kIndicatorSel));
    scene.blend = state.GetMenuTransparent() != 0;
    scene.panelLow = state.IsCymometerOn() != 0 || (state.GetFuncActive() & measure_function::kDvm) != 0;
    scene.windowOn = windowOn_;
    // The order sets the priority: multi-scope wins over XY, and XY over zoom. If none applies,
    // the mode keeps the default it was constructed with.
    if (state.IsMultiScope() != 0)
        scene.mode = state.GetSplitScreen() != 0 ? MeasureDisplayMode::kMultiScopeSplit : MeasureDisplayMode::kMultiScope;
    else if (xyMode_ != 0)
        scene.mode = MeasureDisplayMode::kXy;
    else if (state.GetZoomMode() != 0)
        scene.mode = MeasureDisplayMode::kZoom;
    const Ysystem& vertical = services_.vertical;
    // Index 2 is left out: the two inputs are 0 and 1, and math is 3. Math takes its scale from
    // the index table, the inputs from their real scale.
    for (const int ch : {0, 1, 3}) {
        MeasureChannelView& view = scene.channels[static_cast<size_t>(ch)];
        view.shown = IsShown(ch);
        // A negative unit is raised to 0 before it is narrowed.
        view.unitKind = static_cast<int16_t>(std::max(vertical.GetChUnit(ch), 0));
        view.position = static_cast<int16_t>(vertical.GetChPos(ch));
        view.voltsPerDiv = ch == 3 ? MathVoltsPerDiv(vertical.GetChScaleIndex(ch)) : vertical.GetChRealScale(ch);
    }
    return scene;
}

void TaskForMeasure::DrawOverlay()
{
    const MeasureScene scene = Scene();
    _measure_draw& overlay = parts_.overlay;
    if (HasFeature(feature::kDvm))
        overlay.DrawDvm(scene, dvmSource_, dvmMode_, DvmRow());
    if (HasFeature(feature::kIndicator))
        overlay.DrawIndicator(scene);
    // These three share one place in the pass, so the first bit set wins. The voltmeter and
    // indicator above are drawn independently of them.
    if (HasFeature(feature::kAllPara))
        overlay.DrawAllPara(scene);
    else if (HasFeature(feature::kUserSelect))
        overlay.DrawUserSelect(scene);
    else if (HasFeature(feature::kHistogram))
        DrawHistogram();

    const bool current = services_.tasks.GetCurTaskId() == task_id::kMeasure;
    // User items stay visible while another page is current, except when the XY function bit is
    // set.
    if (slots_.mask != 0 && HasFeature(feature::kUserDisplay) &&
        (current || (services_.state.GetFuncActive() & kXyFunction) == 0)) {
        if (HasFeature(feature::kStatistics))
            overlay.DrawStatistics(scene);
        else
            overlay.DrawUserValues(scene);
    }
    // The limits submenu's panel carries the "Limits" title; other pages draw their own menu.
    if (current && LimitsListActive()) {
        std::array<char, 32> title{};
        // A missing text leaves the title zero-filled, so the menu gets an empty string.
        const char16_t* text = Menu().GetItemText(mi::kLimits);
        if (text != nullptr)
            SysTools::WideLineToText(std::u16string_view(text).substr(0, title.size() - 1), title);
        services_.drawer.DrawSoftKeyMenu(task_id::kMeasure, &Menu(), title.data());
    }
    if (numberEntryOpen_)
        services_.drawer.DrawNumberInput(keyboard_);
}

void TaskForMeasure::DrawHistogram()
{
    // Limits are held as unsigned menu values; going through int16_t restores the sign, so 0xFFFF
    // reads as -1.
    const auto value = [this](int32_t itemId) { return static_cast<int>(static_cast<int16_t>(ItemValue(itemId))); };
    HistogramWindow& w = histogram_.window;
    w.left = static_cast<int16_t>(value(mi::kHoriLimitL));
    // Width and height are derived from the opposite edges, so left and top must be read first.
    // Limits of 50 and 150 give a left of 50 and a width of 100.
    w.width = static_cast<int16_t>(value(mi::kHoriLimitR) - w.left);
    w.top = static_cast<int16_t>(value(mi::kVertLimitT));
    w.height = static_cast<int16_t>(value(mi::kVertLimitB) - w.top);
    keo_draw& screen = services_.drawer;
    // Each raster row covers two screen rows, hence the doubling: top 10 and height 20 draw a
    // frame from row 53, 40 rows high. The frame is drawn even when no raster is bound.
    screen.DrawRect(2 * w.top + kGridTop, w.left + kBarColumn, w.width, 2 * w.height, kFrameColour, kScreenLayer);
    if (hitRaster_ == nullptr)
        return;
    const HitRaster raster(hitRaster_, kRasterBytes);
    if (ItemValue(mi::kHistogram) == 1) {
        AccumulateAmplitudeHistogram(histogram_, raster);
        if (barPalette_ == nullptr)
            return;
        // The window may reach past the raster, so both ends are cut to it before t is used as an
        // index.
        for (int t = std::max<int>(w.top, 0); t < std::min(w.top + w.height, kRasterRows); ++t) {
            const float fraction = histogram_.fractions[static_cast<size_t>(t)];
            if (fraction <= 0.0f)
                continue;
            // Bars take their colour from the palette's upper half: a fraction of 0.5 gives entry
            // 63 + 128 = 191, and 1.0 gives 255.
            const uint32_t colour = barPalette_[static_cast<size_t>(fraction * 127) + 128];
            const int length = static_cast<int>(fraction * kBarLength);
            for (const int row : {2 * t + kGridTop, 2 * t + kGridTop + 1})
                screen.DrawLine(row, kBarColumn, row, kBarColumn + length, colour, kScreenLayer);
        }
        return;
    }
    AccumulateTimeHistogram(histogram_, raster);
    // Time bars stand on the columns of the window and start at the grid top, growing with the row
    // number: a fraction of 0.25 makes a bar 25 rows long.
    for (int l = std::max<int>(w.left, 0); l < std::min(w.left + w.width, kRasterColumns); ++l) {
        const float fraction = histogram_.fractions[static_cast<size_t>(l)];
        if (fraction > 0.0f)
            screen.DrawLine(kGridTop, l + kBarColumn, kGridTop + static_cast<int>(fraction * kBarLength),
                            l + kBarColumn, kTimeBarColour, kScreenLayer);
    }
}
