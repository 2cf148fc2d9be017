#pragma once
// An ordered list of pages (the process list or the display list). Entries are found by
// the page's name. Pages called during a walk may add and remove entries, so the walk never
// holds an entry: it steps by the order in which entries were added. Guarded, as its
// TaskManager, by _SysMutex.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/tasks/task_table.h"

inline constexpr uint32_t kTaskListFocus = 1;

struct TaskListEntry {
    std::array<char, kTaskNameBytes> name{};
    int32_t taskId = -1;
    uint32_t flags = 0;  // kTaskListFocus on the display list; other bits kept as given
    uint32_t arg = 0;
    bool removePending = false;
    uint64_t serial = 0;  // rises with every append, so the list is sorted by it
};

class TaskList {
public:
    bool Empty() const { return entries_.empty(); }
    bool HasTask(int32_t taskId) const;

    TaskListEntry* FindByName(std::string_view name);
    TaskListEntry* FindBySerial(uint64_t serial);
    void Append(TaskListEntry entry);
    void Remove(uint64_t serial);
    void RemovePending();
    std::vector<TaskListEntry>& Entries() { return entries_; }

    // Calls visit(entry) for each entry in list order with a copy taken as it is reached:
    // entries appended meanwhile are reached too, entries removed before they are reached
    // are not, and removing the entry being visited is safe.
    template <typename Visit>
    void Walk(Visit&& visit)
    {
        uint64_t last = 0;
        while (const TaskListEntry* next = FirstAfter(last)) {
            const TaskListEntry entry = *next;
            last = entry.serial;
            visit(entry);
        }
    }

private:
    const TaskListEntry* FirstAfter(uint64_t serial) const;

    std::vector<TaskListEntry> entries_;
    uint64_t lastSerial_ = 0;
};
