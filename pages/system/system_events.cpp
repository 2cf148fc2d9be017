#include "acquisition/horizontal/xsystem.h"
#include "core/state/sys_run_state.h"
#include "pages/system/system_codes.h"
#include "pages/system/system_page.h"

namespace {

namespace key = system_key;

constexpr uint16_t kGainCalibration = 166;
constexpr uint16_t kPhaseMatch = 167;
constexpr int32_t kEventKeyValue = 1;

}  // namespace

// The request travels in eventCode with its value in eventValue. The second argument is a
// plain word, so the answer goes back in the event record itself: the pre-trigger requests
// leave the window keeper's result in eventValue and 0 in eventCode.
void TaskForSystem::HandleEvent(TaskEvent* ev, uint32_t)
{
    if (ev == nullptr)
        return;
    const uint16_t code = ev->eventCode;
    const auto value = static_cast<int32_t>(ev->eventValue);
    if (ev->kind == system_event::kKey) {
        // Code 63 asks for a screen capture: the storage service's, which is not there yet.
        if (code == key::kRunStop)
            RunStop(value, kEventKeyValue);
        else if (code == key::kMenu)
            services_.state.ToggleMenuShown();
        return;
    }
    if (ev->kind != system_event::kItem)
        return;
    if (code == kGainCalibration) {
        RunGainCalibrationEvent(*ev);
    } else if (code == kPhaseMatch) {
        RunPhaseMatchEvent(ev);
    } else if (code >= key::kPreTrigLeft && code <= key::kPreTrigPush) {
        HorizontalKnob(code, value, 0);
        const int kept = services_.horizontal.KeepWindowInRecord(0);
        services_.state.RequestRedraw();
        ev->eventValue = static_cast<uint16_t>(kept);
        ev->eventCode = 0;
    }
}
