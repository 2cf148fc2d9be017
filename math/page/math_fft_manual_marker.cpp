// The knob and keys of the FFT markers: the manual marker put on the highest peak, on the next
// entry of the peak list, or moved column by column within the spectrum's columns; the count of
// automatic markers, or the scroll of their table while it is shown.

#include <algorithm>
#include <span>

#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"

namespace {

namespace item = math_item;

constexpr int32_t kFullColumns = 700;
constexpr int32_t kLayoutColumns = 500;
constexpr size_t kTableRows = 12;

}  // namespace

int32_t TaskForMath::ManualColumnLimit() const
{
    return (ItemValue(item::kModeSel) == 0 ? kFullColumns : kLayoutColumns) - 1;
}

void TaskForMath::OnSetToPeak(KeyArg key)
{
    const FftPeaks& peaks = fft_->peaks;
    const auto listed = std::span(peaks.list).first(static_cast<size_t>(std::clamp(peaks.count, 0, kFftColumns)));
    int32_t column = fft_->manualColumn;
    if (key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight) {
        const int32_t step = std::max<int32_t>(key.count, 1);
        column += key.code == menu_key::kSelectLeft ? -step : step;
    } else if (key.code == menu_key::kApply) {
        // Applied without a key: the column only comes back within the layout.
    } else if (listed.empty()) {
        return;
    } else if (key.code == kSetToPeakKey || key.code == menu_key::kSelect) {
        column = std::max_element(listed.begin(), listed.end(),
                                  [](const FftPeak& a, const FftPeak& b) { return a.level < b.level; })
                     ->column;
    } else {
        column = listed.front().column;
    }
    fft_->manualColumn = std::clamp(column, 0, ManualColumnLimit());
    services_.state.RequestRedraw();
}

void TaskForMath::OnNextPeak(KeyArg)
{
    // Only the entries the last search filled: fewer than 50 when the spectrum is narrow.
    const int32_t count = std::min(fft_->peaks.count, fft_marker::kMaxPoints);
    if (count <= 0)
        return;
    fft_->manualPeak = (fft_->manualPeak + 1) % count;
    fft_->manualColumn =
        std::clamp<int32_t>(fft_->peaks.list[static_cast<size_t>(fft_->manualPeak)].column, 0, ManualColumnLimit());
    services_.state.RequestRedraw();
}

void TaskForMath::OnMarkPoints(KeyArg key)
{
    const bool knob = key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight;
    if (!knob) {
        Menu().ApplyKey(key, item::kMarkPoints);
        return;
    }
    const int32_t step = key.code == menu_key::kSelectLeft ? -1 : 1;
    if (ItemValue(item::kAutoMarkList) != 0) {
        const size_t listed = fft_->peaks.markers.size();
        const auto last = static_cast<int32_t>(listed > kTableRows ? listed - kTableRows : 0);
        fft_->tableScroll = std::clamp(fft_->tableScroll + step, 0, last);
    } else {
        int32_t points = ItemValue(item::kMarkPoints) + step;
        if (points < 1)
            points = fft_marker::kMaxPoints;
        else if (points > fft_marker::kMaxPoints)
            points = 1;
        Menu().SetItemValue(item::kMarkPoints, static_cast<MenuValue>(points));
    }
    services_.state.RequestRedraw();
}
