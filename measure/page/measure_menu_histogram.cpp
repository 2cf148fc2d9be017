// The Measure menus' histogram pages: the histogram kind and its window limits.

#include <algorithm>
#include <array>

#include "framework/menu/menu_keys.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "measure/page/measure_page.h"

namespace {

namespace mi = measure_item;
namespace feature = measure_feature;

// Switches the histogram on and off and moves the four edges of its window. OnHistogram starts
// with cleared counts and turns off the item values of the all-parameter panel and the indicator.
// In OnWindowLimit a soft key picks the edge that carries the knob target bit, and later knob keys
// move that edge. Each move is held against the opposite edge, so the window keeps at least one
// column and one row step between them.
constexpr uint64_t kKnobTarget = 0x20;
constexpr std::array<int32_t, 4> kWindowItems{mi::kHoriLimitL, mi::kHoriLimitR, mi::kVertLimitT,
                                              mi::kVertLimitB};

}  // namespace

void TaskForMeasure::OnHistogram(KeyArg key)
{
    Menu().ApplyKey(key, mi::kHistogram);
    if (ItemValue(mi::kHistogram) == 0) {
        SetFeature(feature::kHistogram, false);
        services_.tasks.RemoveDisplay(task_id::kMeasure);
        return;
    }
    histogram_.ClearCounts();
    SetHistogramShown(true);
    JoinDisplay();
    SetItem(mi::kAllPara, 0);
    SetItem(mi::kIndicator, 0);
    SetFeature(feature::kIndicator, false);
}

void TaskForMeasure::OnHistogramSource(KeyArg key) { Menu().ApplyKey(key, mi::kHistogramSource); }

void TaskForMeasure::OnWindowLimit(KeyArg key)
{
    const bool knob =
        key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight || key.code == menu_key::kSelect;
    if (!knob) {
        const int32_t pressed = Menu().KeyToItem(key.code);
        if (std::find(kWindowItems.begin(), kWindowItems.end(), pressed) != kWindowItems.end())
            SelectKnobTarget(pressed, kWindowItems);
        return;
    }
    const auto target = std::find_if(kWindowItems.begin(), kWindowItems.end(), [this](int32_t itemId) {
        return (Menu().GetItemFlags(itemId) & kKnobTarget) != 0;
    });
    if (target == kWindowItems.end())
        return;
    // The select key gives a step of 0, so it only applies the range rules again.
    const int delta = key.code == menu_key::kSelectLeft ? -1 : key.code == menu_key::kSelectRight ? 1 : 0;
    const auto value = [this](int32_t itemId) { return static_cast<int>(static_cast<int16_t>(ItemValue(itemId))); };
    const int left = value(mi::kHoriLimitL);
    const int right = value(mi::kHoriLimitR);
    const int top = value(mi::kVertLimitT);
    const int bottom = value(mi::kVertLimitB);
    int next = value(*target) + delta;
    switch (*target) {
    case mi::kHoriLimitL:
        // With the right edge at 690, left stops at 689. Right must be at least 1, or std::clamp
        // would get an upper bound below 0.
        next = std::clamp(next, 0, std::min(right, kHistogramColumns) - 1);
        break;
    case mi::kHoriLimitR:
        // Right may reach 700, one past the last column, while rows end at 199.
        next = std::max(std::clamp(next, 0, kHistogramColumns), left + 1);
        break;
    case mi::kVertLimitT:
        next = std::min(std::clamp(next, 0, kHistogramRows - 1), bottom - 1);
        break;
    default:
        next = std::max(std::clamp(next, 0, kHistogramRows - 1), top + 1);
        break;
    }
    // Only the low 16 bits are the limit. The cast to uint16_t keeps a sign from spreading into
    // the preserved high half.
    const uint32_t high = ItemValue(*target) & 0xFFFF0000u;
    SetItem(*target, high | static_cast<uint16_t>(next));
}
