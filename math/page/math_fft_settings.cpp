// The FFT settings of the Math page: window, vertical type, points, detectors and averaging,
// marker type, the resets of the traces, and the set-up when FFT becomes the mode.

#include <algorithm>
#include <cmath>

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/function_flags.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/fft/fft_request.h"
#include "math/fft/fft_window.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr int32_t kStoppedPrompt = 79;
constexpr int32_t kDepthAdjustedPrompt = 73;
// Bounds the shift in PointsOfOption to 0 to 7.
constexpr int32_t kPointOptions = 8;
constexpr int32_t kAcquireDepthItem = 2;
constexpr double kShortestDepth = 7000.0;
// The hold traces start from extremes, max hold very low and min hold very high, so that real
// levels can replace them.
constexpr float kMaxHoldStart = -23768.0F;
constexpr float kMinHoldStart = 1073741824.0F;
// A key on the vertical or the time base restarts min hold lower than a reset does.
constexpr float kMinHoldRestart = 32768.0F;
constexpr int32_t kAverageOptions = 10;
constexpr int32_t kMinAverageCount = 2;
constexpr int32_t kMaxAverageCount = 512;
// The mark type appears at four places in the menu; ApplyKeyLinked is given all of them together.
constexpr std::array<int16_t, 4> kMarkTypeItems{item::kMarkType, 42, 49, 56};
constexpr std::array<int32_t, 4> kDetectorItems{item::kRealTime, item::kAverageDetector, item::kMaxHold,
                                                 item::kMinHold};

// The clamp keeps a stray item value from shifting too far. Option 3 gives eight times the
// smallest length.
int32_t PointsOfOption(int32_t option) { return kMinFftPoints << std::clamp(option, 0, kPointOptions - 1); }

// The Acquire page's depth code that holds the points of option `option`.
uint64_t DepthCodeFor(int32_t option)
{
    // Several lengths share a depth code: option 0 gives 1, options 1 to 3 give 2, 4 to 6 give 3,
    // and 7 gives 4.
    if (option <= 0)
        return 1;
    return option <= 3 ? 2 : option <= 6 ? 3 : 4;
}

}  // namespace

// Only the addresses are kept, so both objects must outlive their use by the page.
void TaskForMath::BindFft(FftRequest& request, const MagnitudeRing& ring)
{
    fft_->request = &request;
    fft_->ring = &ring;
}

int32_t TaskForMath::FftHalfPoints() const { return fft_->points / 2; }

// Reads the length from the state, so `points` must be up to date before the call.
void TaskForMath::RebuildFftWindow()
{
    BuildFftWindow(fft_->window, ItemValue(item::kWindow), fft_->points);
}

void TaskForMath::OnFftItem(KeyArg key)
{
    const int32_t itemId = KeyItem(Menu(), key);
    switch (itemId) {
    case item::kWindow:
        OnFftWindow(key);
        break;
    case item::kVertical:
        OnFftVertical(key);
        break;
    case item::kPoints:
        OnFftPoints(key);
        break;
    case item::kFftSource:
        OnFftSource(key);
        break;
    case item::kSpectrumAverage:
        OnSpectrumAverage(key);
        break;
    case item::kUserPreset:
    case 24:
    case 63:
        UserPreset(key);
        break;
    case item::kMarkType:
    case 42:
    case 49:
    case 56:
        // The real key is used up here, on the item it was pressed on. OnMarkType then gets the
        // apply key, so the press isn't counted twice.
        Menu().ApplyKeyLinked(key, itemId, kMarkTypeItems);
        OnMarkType(kApplyKey);
        break;
    default:
        if (std::find(kDetectorItems.begin(), kDetectorItems.end(), itemId) != kDetectorItems.end())
            OnFftDetector(key, itemId);
        else if (itemId >= 0)
            Menu().ApplyKey(key, itemId);
        break;
    }
}

void TaskForMath::OnFftSource(KeyArg key)
{
    Menu().ApplyKey(key, item::kFftSource);
    services_.state.SetFftSource(ItemValue(item::kFftSource));
    fft_->fetchInput = true;
    services_.state.RequestFftInput();
    // What was accumulated belongs to the old source and must not mix with the new one.
    ResetFftTraces();
}

void TaskForMath::OnFftWindow(KeyArg key)
{
    Menu().ApplyKey(key, item::kWindow);
    RebuildFftWindow();
}

void TaskForMath::OnFftVertical(KeyArg key)
{
    int32_t type = static_cast<int32_t>(Menu().ApplyKey(key, item::kVertical) & 0xFFFF);
    // Only 0 and 1 are valid; anything else falls back to 0 in the item as well, so menu and state
    // agree.
    if (type > 1) {
        type = 0;
        Menu().SetItemValue(item::kVertical, 0);
    }
    services_.state.SetFftVertUnit(type);
    // A threshold in one unit has no meaning in the other, so both the item and the exact level
    // return to zero.
    Menu().SetItemValue(item::kMarkThreshold, 0);
    fft_->thresholdLevel = 0.0F;
    ApplyFftSpan(kApplyKey, 0);
    UpdateFftLevelLabels();
}

// Returns -1 when refused, with the item untouched, and 0 otherwise. UserPreset relies on this to
// decide whether to restore the item.
int32_t TaskForMath::OnFftPoints(KeyArg key)
{
    if (!IsMathShown())
        return -1;
    if (IsStopped()) {
        services_.prompts.Show(kStoppedPrompt);
        return -1;
    }
    const bool programmatic = key.code == menu_key::kApply;
    const auto option = static_cast<int32_t>(Menu().ApplyKey(key, item::kPoints) & 0xFFFF);
    // Other keys may move the item, but the new length takes effect only on a select or soft key.
    if (!programmatic && key.code != menu_key::kSelect && key.code != menu_key::kSoftKey1)
        return 0;
    // Saved before they are replaced: the old width is needed to rescale the span, the old length
    // to see whether it changed.
    const int32_t oldPoints = fft_->points;
    const double oldHzPerBin = fft_->hzPerBin;
    fft_->points = PointsOfOption(option);
    services_.core.SetFftLength(fft_->points);
    UpdateFftModeOptions();
    RebuildFftWindow();
    // Keep the span's frequencies, unless either bin width is unknown.
    const double newHzPerBin = services_.core.CalcDecimatedRate() * 0.5 / FftHalfPoints();
    if (oldHzPerBin > 0.0 && newHzPerBin > 0.0 && std::isfinite(oldHzPerBin) && std::isfinite(newHzPerBin)) {
        const auto rescale = [&](int32_t itemId) {
            // An edge at bin 300 with 100 Hz per bin lies at 30 kHz; at 50 Hz per bin it becomes
            // bin 600. The clamp stops it at the highest bin of the new length.
            const double bin = std::trunc(ItemValue(itemId) * oldHzPerBin / newHzPerBin);
            Menu().SetItemValue(itemId, static_cast<MenuValue>(std::clamp(bin, 0.0, static_cast<double>(FftHalfPoints()))));
        };
        rescale(item::kStartFreq);
        rescale(item::kEndFreq);
    }
    ApplyFftSpan(kApplyKey, 0);
    // NotifyFft calls this with the length often unchanged, and the accumulated traces are then
    // left alone here.
    if (fft_->points != oldPoints)
        ResetFftTraces();
    // The request is bound separately and may still be null.
    if (fft_->request != nullptr)
        fft_->request->Invalidate();
    services_.core.ClearTrace(ItemValue(item::kFftSource));
    fft_->record.updated = true;
    fft_->fetchInput = true;
    services_.state.RequestFftInput();
    services_.core.ResetDoneMask();
    if (programmatic)
        CheckMemoryDepth();
    return 0;
}

void TaskForMath::CheckMemoryDepth()
{
    double depth = 0.0;
    // A reported depth of 0 falls back to the automatic depth.
    if (services_.state.GetMemDepth(&depth) == 0)
        depth = services_.state.GetAutoDepthPoints(0);
    const int32_t points = fft_->points;
    // The shortest depth is accepted for the smallest FFT, even where it holds fewer points.
    // Otherwise the depth must cover the whole length.
    if ((depth == kShortestDepth && points == kMinFftPoints) || points <= depth)
        return;
    scratch_ = TaskEvent{};
    scratch_.kind = 3;
    scratch_.eventCode = kAcquireDepthItem;
    // Taken from the item and not from `points`, so the item must be written before this runs.
    // Option 5 asks for code 3.
    scratch_.eventValue = static_cast<uint32_t>(DepthCodeFor(ItemValue(item::kPoints)));
    services_.tasks.SendEvent(task_id::kAcquire, &scratch_, 0);
    services_.prompts.Show(kDepthAdjustedPrompt);
}

void TaskForMath::OnFftDetector(KeyArg key, int32_t itemId)
{
    Menu().ApplyKey(key, itemId);
    const bool on = ItemValue(itemId) != 0;
    if (itemId == item::kAverageDetector) {
        fft_->framesSoFar = 0;
        const uint64_t flags = Menu().GetItemFlags(item::kAverageCount);
        // The count can be edited only while the average trace is on; the other flags are
        // preserved.
        Menu().SetItemFlags(item::kAverageCount, on ? flags & ~menu_flag::kGreyed : flags | menu_flag::kGreyed);
    }
    // A hold trace switched off leaves the screen; the pass shows it again once it is on.
    if (itemId == item::kMaxHold && !on)
        services_.state.HideHoldTrace(source_id::kFftMaxHold);
    if (itemId == item::kMinHold && !on)
        services_.state.HideHoldTrace(source_id::kFftMinHold);
    ResetFftTraces();
}

void TaskForMath::OnSpectrumAverage(KeyArg key)
{
    // Read before the key is applied, so that choosing the same option again doesn't restart a
    // running average.
    const MenuValue old = Menu().GetItemValue(item::kSpectrumAverage);
    const auto option = static_cast<int32_t>(Menu().ApplyKey(key, item::kSpectrumAverage) & 0xFFFF);
    const bool chosen = key.code == menu_key::kSelect || key.code == menu_key::kSoftKey1;
    if (key.code != menu_key::kApply && !(chosen && Menu().GetItemValue(item::kSpectrumAverage) != old))
        return;
    // Options 1 to 9 give 2 to 512 as powers of two, option 4 giving 16. Option 0 and values out
    // of range give 2.
    const int32_t count = option > 0 && option < kAverageOptions ? 1 << option : kMinAverageCount;
    Menu().SetItemValue(item::kAverageCount, static_cast<MenuValue>(count));
    fft_->framesSoFar = 0;
    ResetFftTraces();
}

void TaskForMath::OnMarkType(KeyArg key)
{
    Menu().ApplyKeyLinked(key, item::kMarkType, kMarkTypeItems);
    if (ItemValue(item::kMarkType) == fft_marker::kManual)
        OnSetToPeak({kSetToPeakKey, 1, 0});
    // Peaks found under the previous type are dropped, count and markers together.
    fft_->peaks.count = 0;
    fft_->peaks.markers.clear();
}

void TaskForMath::SetMarkThresholdLevel(float level) { fft_->thresholdLevel = level; }

// Brings everything accumulated back to its start at once; resetting only the frame count would
// leave old levels in the arrays.
void TaskForMath::ResetFftTraces()
{
    fft_->raster.fill(0);
    for (const int source : {source_id::kMath, source_id::kFftMaxHold, source_id::kFftMinHold})
        services_.core.ClearTrace(source);
    fft_->averaged.fill(0.0F);
    fft_->maxHold.fill(kMaxHoldStart);
    fft_->minHold.fill(kMinHoldStart);
    fft_->framesSoFar = 0;
}

void TaskForMath::SetUpFft()
{
    services_.state.SetFuncActive(function_flag::kFft);
    services_.state.SetMathSourceBits(kFftOwnedSources);
    overlayFlags_ |= math_overlay::kFft;
    services_.tasks.AddProcess(task_id::kMath, 0, 0);
    services_.tasks.AddDisplay(task_id::kMath, 0, 0);
    fft_->peaks = FftPeaks{};
    GiveSpanKnobToFirstItems();
    // Source, unit, length and window are put in force before the display mode is applied below.
    ApplyFftSettings();
    OnFftModeSel(kApplyKey);
}

// Unlike OnFftPoints this doesn't refuse while stopped or hidden, so set-up and the preset can use
// it. The length is set before the window, which is built to that length.
void TaskForMath::ApplyFftSettings()
{
    services_.state.SetFftSource(ItemValue(item::kFftSource));
    services_.state.SetFftVertUnit(ItemValue(item::kVertical) == 1 ? 1 : 0);
    fft_->points = PointsOfOption(ItemValue(item::kPoints));
    services_.core.SetFftLength(fft_->points);
    RebuildFftWindow();
    fft_->fetchInput = true;
    services_.state.RequestFftInput();
    // A hidden or non-FFT math trace must not make the Acquire page change its depth.
    if (IsMathShown() && ItemValue(item::kType) == math_mode::kFft)
        CheckMemoryDepth();
}

void TaskForMath::NotifyFft(uint16_t code)
{
    constexpr uint16_t kFirstVerticalKey = 67;
    constexpr uint16_t kLastVerticalKey = 72;
    constexpr uint16_t kTimeBaseLeftKey = 76;
    constexpr uint16_t kTimeBaseRightKey = 77;
    constexpr uint16_t kLastTimeBaseKey = 78;
    // Points refuses to work while stopped; a stopped display keeps the settings in force.
    if (!IsStopped())
        OnFftPoints(kApplyKey);
    ApplyFftSpan(kApplyKey, 0);
    if (code >= kFirstVerticalKey && code <= kLastVerticalKey)
        UpdateFftLevelLabels();
    // Covers codes 67 to 78, which includes 73 to 75 between the vertical and the time-base keys.
    // Levels gathered at the old scale no longer fit.
    if (code >= kFirstVerticalKey && code <= kLastTimeBaseKey) {
        fft_->averaged.fill(0.0F);
        fft_->maxHold.fill(kMaxHoldStart);
        fft_->minHold.fill(kMinHoldRestart);
        // While stopped the full reset follows, which also clears the raster and the traces and
        // puts min hold back to its higher start.
        if (IsStopped())
            ResetFftTraces();
    }
    if (code == kLastTimeBaseKey)
        ResetFftTraces();
    // The time-base knob's new rate is in force only after this key: the next pass rebuilds.
    if (code == kTimeBaseLeftKey || code == kTimeBaseRightKey) {
        CheckMemoryDepth();
        fft_->labelRebuild = true;
    }
}

void TaskForMath::CloseFftKnobList() {}
