// The Math page's overlay: the FFT layer, the logic threshold line, the formula panel, the
// number keyboard of a level and the soft-key menu.

#include <bit>

#include "acquisition/vertical/ysystem.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/menu/menu_block.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/overlay/math_draw.h"
#include "math/page/math_page.h"

// Draws one layer picked from overlayFlags_, then the number keyboard, then the soft-key menu. It
// only reads the flags, which the page's handlers set and clear. A nonzero storedTimeBaseMode_
// leads to XySwitchOff instead of any drawing, and with no flag set it draws nothing, the menu
// included.
void TaskForMath::DrawOverlay()
{
    if (storedTimeBaseMode_ != 0) {
        XySwitchOff();
        return;
    }
    if (overlayFlags_ == 0)
        return;
    // Only the lowest set flag picks the layer: 48 (formula editor 16 plus pop-up 32) draws the
    // formula panel. A pop-up flag on its own lands in the default case. The zero test above keeps
    // the shift below 32.
    switch (1u << std::countr_zero(overlayFlags_)) {
    case math_overlay::kFft:
        DrawFft();
        break;
    case math_overlay::kThresholdLine: {
        const Ysystem& vertical = services_.vertical;
        const auto sourceOf = [&](int32_t sourceItem, int32_t thresholdItem) {
            return ThresholdLineSource{vertical.GetChPos(ItemValue(sourceItem)), ItemValue(thresholdItem)};
        };
        overlay_.DrawThresholdLine(services_.drawer, sourceOf(math_item::kLogicSource1, math_item::kThreshold1),
                                   sourceOf(math_item::kLogicSource2, math_item::kThreshold2),
                                   services_.state.GetZoomMode() == 1);
        break;
    }
    case math_overlay::kFormulaEditor:
        DrawFormulaPanel();
        break;
    default:
        break;
    }
    const bool current = services_.tasks.GetCurTaskId() == task_id::kMath;
    // The keyboard needs both the flag and keyboardActive_. With the flag set but no active
    // keyboard, the drawer's pop-up flag is left as it is.
    if ((overlayFlags_ & math_overlay::kValuePopup) != 0 && keyboardActive_)
        services_.drawer.DrawNumberInput(keyboard_);
    else if ((overlayFlags_ & math_overlay::kValuePopup) == 0 && current)
        services_.drawer.ClearPopupFlag();
    // Drawn while another page is current, the menu would cover that page's.
    if (!current)
        return;
    const MenuItemDef* paraSet = Menu().FindItem(math_item::kParaSet);
    services_.drawer.DrawSoftKeyMenu(task_id::kMath, &Menu(), paraSet != nullptr ? paraSet->label : nullptr);
}
