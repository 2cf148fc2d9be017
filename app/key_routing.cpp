#include "app/key_routing.h"

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"

namespace {

constexpr int kTargetSystem = 0;
constexpr int kTargetCurrentPage = 21;
constexpr int kNoPage = -1;
constexpr int16_t kMenuNeverHides = 3;
constexpr int32_t kKeyboardLockedPrompt = 81;
constexpr uint16_t kForceKey = 49;
constexpr uint16_t kSingleKey = 51;

// Keys after which the soft menu, hidden by the key, stays hidden: the menu key itself, the
// trigger keys that act at once and the select knob.
bool KeepsMenuHidden(uint16_t code)
{
    return code == menu_key::kMenu || (code >= kForceKey && code <= kSingleKey) ||
           (code >= menu_key::kSelectLeft && code <= menu_key::kSelect);
}

bool TakeKeyEvent(FrontPanel& panel, std::span<uint8_t> keyBuffer, CurrentKeyEvent& event, bool& locked)
{
    uint16_t injectedStep = 0;
    const int frameBytes = panel.ReadKeyFrame(keyBuffer, injectedStep);
    uint16_t code = 0;
    int16_t value = 0;
    // The ring's keys come from remote clients; a panel frame of the same pass is dropped.
    if (panel.PeekKeyEvent(code, value) == 1) {
        event = {code, static_cast<uint16_t>(value), true};
        return true;
    }
    if (frameBytes <= 0)
        return false;
    const uint16_t frameCode = keyBuffer[0];
    const uint16_t step = frameBytes == 1 && injectedStep != 0xFFFF ? injectedStep : panel.GetStepCount();
    event = {frameCode, step, false};
    // Only the panel is locked: a remote client's keys come through the ring.
    locked = panel.IsPanelLocked() || panel.GetKeyLock(frameCode) == 1;
    return true;
}

// The menu key: the current page, then every page's PreFilter, may consume it; SYSTEM then
// gets the no-key code instead.
void RouteMenuKey(TaskManager& tasks, TaskMessage& msg)
{
    bool consumed = tasks.DispatchMessage(kDispatchToCurrent, msg) == 1;
    if (!consumed)
        consumed = tasks.PreFilterAll(msg, 0) == 1;
    if (consumed)
        msg.code = menu_key::kApply;
    tasks.DispatchMessage(kDispatchToSystem, msg);
}

void RouteToPageOf(const Instrument& parts, int target, TaskMessage& msg)
{
    TaskManager& tasks = parts.tasks;
    tasks.SwitchTo(target);
    const int32_t previous = tasks.GetPrevTaskId();
    if (target != previous && target != kNoPage)
        tasks.LeaveTask(previous, msg);
    if (parts.state.GetMenuTimeout() != kMenuNeverHides)
        tasks.PreFilterAll(msg, 0);
    tasks.DispatchMessage(kDispatchToCurrent, msg);
}

}  // namespace

KeyStep RouteOneKey(const Instrument& parts, std::span<uint8_t> keyBuffer, CurrentKeyEvent& event)
{
    event = {};
    bool locked = false;
    if (!TakeKeyEvent(parts.panel, keyBuffer, event, locked))
        return KeyStep::NoKey;
    if (locked) {
        parts.prompts.Show(kKeyboardLockedPrompt);
        return KeyStep::Locked;
    }

    TaskMessage msg{};
    msg.code = event.code;
    msg.count = event.value;
    const int target = parts.panel.GetKeyTask(event.code);
    bool toCurrentPage = true;
    if (target == kTargetCurrentPage) {
        parts.tasks.DispatchMessage(kDispatchToCurrent, msg);
    } else if (target != kTargetSystem) {
        RouteToPageOf(parts, target, msg);
    } else {
        toCurrentPage = false;
        if (event.code == menu_key::kMenu)
            RouteMenuKey(parts.tasks, msg);
        else
            parts.tasks.DispatchMessage(kDispatchToSystem, msg);
    }

    parts.panel.UpdateLeds(event.code);
    if (event.fromRing)
        parts.panel.PopKeyEvent();
    if (toCurrentPage && !parts.state.IsMenuShown() && !KeepsMenuHidden(event.code))
        parts.state.ToggleMenuShown();
    parts.state.StampKeyTime();
    parts.state.SetUiBusy();
    parts.state.RequestRedraw();
    return KeyStep::Routed;
}
