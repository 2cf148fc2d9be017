/*
 * Finds, adds and removes entries in one vector that stays sorted by serial. Append stamps rising
 * serials and erasing keeps the order, which lets FirstAfter step a walk by binary search.
 * Pointers from the lookups point into the vector, so an append or removal can invalidate them.
 */
#include "framework/tasks/task_list.h"

#include <algorithm>

bool TaskList::HasTask(int32_t taskId) const
{
    return std::any_of(entries_.begin(), entries_.end(),
                       [taskId](const TaskListEntry& entry) { return entry.taskId == taskId; });
}

TaskListEntry* TaskList::FindByName(std::string_view name)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [name](const TaskListEntry& entry) {
        return std::string_view(entry.name.data()) == name;
    });
    return found == entries_.end() ? nullptr : &*found;
}

TaskListEntry* TaskList::FindBySerial(uint64_t serial)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [serial](const TaskListEntry& entry) { return entry.serial == serial; });
    return found == entries_.end() ? nullptr : &*found;
}

void TaskList::Append(TaskListEntry entry)
{
    entry.serial = ++lastSerial_;
    entries_.push_back(entry);
}

void TaskList::Remove(uint64_t serial)
{
    std::erase_if(entries_, [serial](const TaskListEntry& entry) { return entry.serial == serial; });
}

void TaskList::RemovePending()
{
    std::erase_if(entries_, [](const TaskListEntry& entry) { return entry.removePending; });
}

// Serials start at 1, so 0 yields the first entry. The given serial need not be listed any more:
// with 1, 3 and 4 left, asking after 2 yields 3.
const TaskListEntry* TaskList::FirstAfter(uint64_t serial) const
{
    const auto next = std::upper_bound(entries_.begin(), entries_.end(), serial,
                                       [](uint64_t value, const TaskListEntry& entry) { return value < entry.serial; });
    return next == entries_.end() ? nullptr : &*next;
}
