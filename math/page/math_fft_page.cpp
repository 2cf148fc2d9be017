// The FFT parts of the Math page's handlers: the trace width of the layout, the value pop-up and
// the marker sources after a key, and the FFT settings a loaded setup brings back.

#include <algorithm>
#include <array>

#include "core/state/sys_run_state.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "math/fft/fft_peaks.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr int16_t kFullTraceWidth = 700;
constexpr int16_t kBesideMenuTraceWidth = 600;
constexpr int16_t kNarrowTraceWidth = 500;
constexpr int32_t kIndependentLayout = 2;
constexpr int32_t kFreqRangePage = 12;
constexpr int32_t kCentreFreqPage = 13;
constexpr int32_t kStartEndItem = 84;
constexpr int32_t kCentreWidthItem = 91;
// The soft keys of the span pages that are no span item: FreqSel, Tracking and the empty slot.
constexpr std::array<uint16_t, 3> kNoSpanKeys{menu_key::kSoftKey1, menu_key::kSoftKey1 + 3, menu_key::kSoftKey5};
constexpr std::array<int32_t, 4> kMarkSourceOfType{-1, item::kAutoMarkSource, item::kThresholdMarkSource,
                                                   item::kManualMarkSource};
constexpr std::array<int32_t, 4> kMarkTypeItems{item::kMarkType, 42, 49, 56};
constexpr std::array<int16_t, 2> kFreqSelItems{item::kFreqSel, 91};

}  // namespace

void TaskForMath::UpdateTraceWidth()
{
    const int32_t layout = ItemValue(item::kModeSel);
    traceWidth_ = layout == 0                                                      ? kFullTraceWidth
                  : layout == kIndependentLayout && services_.state.IsMenuShown() != 0 ? kBesideMenuTraceWidth
                                                                                      : kNarrowTraceWidth;
}

void TaskForMath::RefreshFftPage(KeyArg key)
{
    const int32_t page = Menu().GetPage();
    const bool spanPage = page == kFreqRangePage || page == kCentreFreqPage;
    const bool noSpanKey = std::find(kNoSpanKeys.begin(), kNoSpanKeys.end(), key.code) != kNoSpanKeys.end();
    if ((overlayFlags_ & math_overlay::kValuePopup) != 0 && (!spanPage || noSpanKey))
        CloseKeyboard();

    // Options 1..3 of Mark Src read the averaged, max-hold and min-hold traces.
    const bool averaging = ItemValue(item::kAverageDetector) != 0 || ItemValue(item::kSpectrumAverage) != 0;
    const std::array<bool, 4> shown{true, averaging, ItemValue(item::kMaxHold) != 0, ItemValue(item::kMinHold) != 0};
    uint32_t disabled = 0;
    for (size_t source = 0; source < shown.size(); ++source)
        if (!shown[source])
            disabled |= 1u << source;
    for (size_t type = fft_marker::kAuto; type <= fft_marker::kManual; ++type)
        Menu().SetOptionMask(kMarkSourceOfType[type], disabled);
    const int32_t type = ItemValue(item::kMarkType);
    if (type < fft_marker::kAuto || type > fft_marker::kManual)
        return;
    const int32_t sourceItem = kMarkSourceOfType[static_cast<size_t>(type)];
    const auto source = static_cast<size_t>(ItemValue(sourceItem));
    if (source < shown.size() && shown[source])
        return;
    // The trace the markers read is gone: markers off, and the real-time trace when they return.
    Menu().SetItemValue(sourceItem, 0);
    for (const int32_t typeItem : kMarkTypeItems)
        Menu().SetItemValue(typeItem, fft_marker::kOff);
    OnMarkType(kApplyKey);
}

void TaskForMath::ApplyLoadedFftSetup()
{
    // Source, vertical unit and points, published before the span asks for the rate.
    ApplyFftSettings();
    Menu().ApplyKeyLinked(kApplyKey, item::kFreqSel, kFreqSelItems);
    Menu().SetPage(ItemValue(item::kFreqSel) == 0 ? kStartEndItem : kCentreWidthItem);
    Menu().ApplyKey(kApplyKey, item::kTracking);
    OnMarkType(kApplyKey);
    // The item holds the level in whole volts or decibels, as the command stored it.
    SetMarkThresholdLevel(static_cast<float>(static_cast<int16_t>(Menu().GetValueLow(item::kMarkThreshold))));
    ApplyFftSpan(kApplyKey, 0);
}
