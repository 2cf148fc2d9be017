#pragma once
// An event to another page: a kind, an item or event code and a value.

#include <cstdint>

#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_message.h"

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
