#pragma once
// An event to another page: a kind, an item or event code and a value.

#include <cstdint>

#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_message.h"
#include "framework/tasks/task_table.h"

// Fills `record` afresh and sends it to page `page`.
inline void SendPageEvent(TaskManager& tasks, TaskEvent& record, int32_t page, int32_t kind, uint16_t code,
                          uint64_t value)
{
    record = TaskEvent{};
    record.kind = kind;
    record.eventCode = code;
    record.eventValue = value;
    tasks.SendEvent(page, &record, 0);
}

inline void SendPageEvent(TaskManager& tasks, int32_t page, int32_t kind, uint16_t code, uint64_t value)
{
    TaskEvent record{};
    SendPageEvent(tasks, record, page, kind, code, value);
}

// While the help browser is open a page hands its key to the Help page instead of acting on
// it: a kind 3 event with the key in the code field.
inline void SendHelpRequest(TaskManager& tasks, TaskEvent& record, uint16_t key)
{
    record = TaskEvent{};
    record.kind = 3;
    record.code = key;
    record.count = 1;
    tasks.SendEvent(task_id::kHelp, &record, 0);
}

inline void SendHelpRequest(TaskManager& tasks, uint16_t key)
{
    TaskEvent record{};
    SendHelpRequest(tasks, record, key);
}
