/*
 * Compares the current task id first, so a call made while another page is current returns without
 * building or sending an event.
 */
#include "remote/utility_tick.h"

#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"

namespace {
constexpr int32_t kTickKind = 4;
constexpr uint16_t kTickCode = 5;
}  // namespace

void NotifyUtilityTick(TaskManager& tasks)
{
    if (tasks.GetCurTaskId() != task_id::kUtility)
        return;
    TaskEvent tick{};
    tick.kind = kTickKind;
    tick.eventCode = kTickCode;
    tasks.SendEvent(task_id::kUtility, &tick, 0);
}
