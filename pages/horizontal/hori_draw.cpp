// The Horizontal page's overlay: the guidance blink and the holdoff number keyboard.

#include "framework/draw/keo_draw.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "platform/clock.h"

namespace {

namespace act = hori_activity;

constexpr uint32_t kGuidancePictureA = 22;
constexpr uint32_t kGuidancePictureB = 23;
constexpr int kBlinkRow = 2;
constexpr int kBlinkColumn = 4;
constexpr int64_t kBlinkMs = 400;  // switches once more than 400,999 us have passed
constexpr int kComposedLayer = 1;

}  // namespace

void TaskForHori::DrawGuidanceBlink()
{
    const int64_t now = services_.clock.NowMs();
    if (now - lastBlinkMs_ > kBlinkMs) {
        blinkSecond_ = !blinkSecond_;
        lastBlinkMs_ = now;
    }
    services_.drawer.DrawPicture(kBlinkRow, kBlinkColumn, blinkSecond_ ? kGuidancePictureB : kGuidancePictureA,
                                 kComposedLayer);
}

void TaskForHori::DrawOverlay()
{
    if ((activity_ & act::kGuidance) != 0)
        DrawGuidanceBlink();
    if ((activity_ & act::kHoldoffKeyboard) != 0) {
        services_.drawer.DrawNumberInput(holdoffKeyboard_);
        return;
    }
    if (services_.tasks.GetCurTaskId() == task_id::kHorizontal)
        services_.drawer.ClearPopupFlag();
}
