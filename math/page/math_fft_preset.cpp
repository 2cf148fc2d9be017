// UserPreset: the FFT settings back to their defaults, each applied as its own key would.

#include <array>

#include "core/state/sys_run_state.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "math/fft/fft_waterfall.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr MenuValue kPresetMarkPoints = 5;
constexpr MenuValue kPresetAverageCount = 2;
constexpr int32_t kFftFirstItem = 7;
constexpr std::array<int32_t, 4> kDetectorItems{item::kRealTime, item::kAverageDetector, item::kMaxHold,
                                                 item::kMinHold};
// Mark Src, Mark List and the marker threshold; the menu applies them itself.
constexpr std::array<int32_t, 6> kMenuAppliedItems{
    item::kAutoMarkSource, item::kThresholdMarkSource, item::kManualMarkSource,
    item::kAutoMarkList,   item::kThresholdMarkList,   item::kMarkThreshold,
};

}  // namespace

void TaskForMath::UserPreset(KeyArg key)
{
    CloseFftKnobList();
    Menu().SetItemValue(item::kMarkPoints, kPresetMarkPoints);
    Menu().SetItemValue(item::kAverageCount, kPresetAverageCount);

    Menu().SetItemValue(item::kFftSource, 0);
    OnFftSource(kApplyKey);
    Menu().SetItemValue(item::kWindow, 0);
    OnFftWindow(kApplyKey);
    Menu().SetItemValue(item::kVertical, 0);
    OnFftVertical(kApplyKey);
    // Points applies only while running with the math trace shown. Stopped, the spectrum on the
    // screen keeps its points, and so does the item; off, nothing is shown and 8K takes effect.
    const MenuValue points = Menu().GetItemValue(item::kPoints);
    Menu().SetItemValue(item::kPoints, 0);
    if (OnFftPoints(kApplyKey) < 0) {
        if (IsMathShown())
            Menu().SetItemValue(item::kPoints, points);
        else
            ApplyFftSettings();
    }
    for (const int32_t detector : kDetectorItems) {
        Menu().SetItemValue(detector, 0);
        OnFftDetector(kApplyKey, detector);
    }
    Menu().SetItemValue(item::kMarkType, 0);
    OnMarkType(kApplyKey);
    for (const int32_t itemId : kMenuAppliedItems) {
        Menu().SetItemValue(itemId, 0);
        Menu().ApplyKey(kApplyKey, itemId);
    }
    SetMarkThresholdLevel(0.0F);
    // The layout changes only from another one: laying FULL out again would restart the
    // acquisition for nothing.
    Menu().SetItemValue(item::kModeSel, fft_display::kFull);
    if (fft_->displayMode != fft_display::kFull)
        OnFftModeSel(kApplyKey);

    ResetFftTraces();
    OnPage(kApplyKey);
    fft_->tableScroll = 0;
    fft_->manualPeak = 0;
    // From its key the FFT's first page opens; at start-up the menu stays where it is.
    if (key.code != menu_key::kApply)
        Menu().SetPage(kFftFirstItem);
    ApplyFftSpan(kApplyKey, 0);
}
