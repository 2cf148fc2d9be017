// The process and display lists and the passes over them.

#include <algorithm>
#include <array>
#include <optional>

#include "framework/tasks/task.h"
#include "framework/tasks/task_manager.h"

namespace {

// Leaves the serial at 0, since Append assigns it. The name fits because Register cuts it to 19
// characters, and the zeroed array supplies the NUL the name lookups rely on.
TaskListEntry MakeEntry(const task& page, uint32_t flags, uint32_t arg)
{
    TaskListEntry entry;
    std::copy(page.Name().begin(), page.Name().end(), entry.name.begin());
    entry.taskId = page.Id();
    entry.flags = flags;
    entry.arg = arg;
    return entry;
}

}  // namespace

int32_t TaskManager::AddProcess(int32_t id, uint32_t flags, uint32_t arg)
{
    const task* page = Registered(id);
    if (page == nullptr)
        return task_result::kBadTask;
    // Presence is decided by name, not id. A page already listed keeps its old flags and arg, but
    // a removal waiting for the end of the pass is cancelled.
    if (TaskListEntry* listed = process_.FindByName(page->Name())) {
        listed->removePending = false;
        return task_result::kProcessPresent;
    }
    process_.Append(MakeEntry(*page, flags, arg));
    return task_result::kProcessAdded;
}

int32_t TaskManager::AddDisplay(int32_t id, uint32_t flags, uint32_t arg)
{
    const task* page = Registered(id);
    if (page == nullptr)
        return task_result::kBadTask;
    bool listed = false;
    // Runs through the whole list even after a match, so that the focus is taken from every other
    // entry. For a listed page the given flags and arg are not used.
    for (TaskListEntry& entry : display_.Entries()) {
        if (!listed && page->Name() == entry.name.data()) {
            entry.flags |= kTaskListFocus;
            listed = true;
        } else {
            entry.flags &= ~kTaskListFocus;
        }
    }
    if (listed)
        return task_result::kDisplayPresent;
    display_.Append(MakeEntry(*page, flags | kTaskListFocus, arg));
    return task_result::kDisplayAdded;
}

int32_t TaskManager::SetFocus(int32_t id)
{
    if (Registered(id) == nullptr || display_.Empty())
        return task_result::kBadTask;
    TaskListEntry* focused = nullptr;
    // The focus is cleared while searching, so asking for a registered page that is not on the
    // list returns kBadTask and leaves no entry focused.
    for (TaskListEntry& entry : display_.Entries()) {
        entry.flags &= ~kTaskListFocus;
        if (entry.taskId == id)
            focused = &entry;
    }
    if (focused == nullptr)
        return task_result::kBadTask;
    focused->flags |= kTaskListFocus;
    return task_result::kFocusSet;
}

int32_t TaskManager::RemoveProcess(int32_t id, int32_t mode)
{
    const task* page = Registered(id);
    if (page == nullptr)
        return task_result::kBadTask;
    TaskListEntry* listed = process_.FindByName(page->Name());
    if (listed == nullptr)
        return task_result::kProcessNotListed;
    // A marked entry stays listed, and can still be reached by the running pass, until
    // RunDataProcess drops it. The other branch erases at once, after which the pointer must not
    // be used.
    if (mode == kRemoveAfterPass)
        listed->removePending = true;
    else
        process_.Remove(listed->serial);
    return task_result::kProcessRemoved;
}

int32_t TaskManager::RemoveDisplay(int32_t id)
{
    const task* page = Registered(id);
    if (page == nullptr)
        return task_result::kBadTask;
    const TaskListEntry* listed = display_.FindByName(page->Name());
    if (listed == nullptr)
        return task_result::kDisplayNotListed;
    display_.Remove(listed->serial);
    return task_result::kDisplayRemoved;
}

int32_t TaskManager::InProcessList(int32_t id) const
{
    return process_.HasTask(id) ? task_result::kListed : task_result::kNotListed;
}

int32_t TaskManager::InDisplayList(int32_t id) const
{
    return display_.HasTask(id) ? task_result::kListed : task_result::kNotListed;
}

int32_t TaskManager::PreFilterAll(TaskMessage& msg, uint32_t arg)
{
    // Marks the pages called from the display list, so that a page on both lists is filtered once,
    // in the display walk. Registered returns non-null only for ids 0..63, which keeps the index
    // in range.
    std::array<bool, kTaskSlots> visited{};
    int32_t result = 0;
    display_.Walk([&](const TaskListEntry& entry) {
        if (task* page = Registered(entry.taskId)) {
            visited[static_cast<size_t>(entry.taskId)] = true;
            // The call comes first and its result is merged in, so later pages are still asked
            // after one has returned a nonzero value.
            result |= page->PreFilter(&msg, arg);
        }
    });
    process_.Walk([&](const TaskListEntry& entry) {
        task* page = Registered(entry.taskId);
        if (page != nullptr && !visited[static_cast<size_t>(entry.taskId)])
            result |= page->PreFilter(&msg, arg);
    });
    return result;
}

int32_t TaskManager::RunDataProcess()
{
    if (process_.Empty())
        return 0;
    process_.Walk([this](const TaskListEntry& entry) {
        if (task* page = Registered(entry.taskId))
            page->DataProcess();
    });
    // Done after the walk so that every page marked during the pass goes together. An entry whose
    // mark was cleared by AddProcess in the meantime stays.
    process_.RemovePending();
    return 0;
}

int32_t TaskManager::DrawOverlays()
{
    const auto clearPopupFlags = [this] {
        if (hooks_.clearPopupFlags)
            hooks_.clearPopupFlags();
    };
    // Both an empty list and a list without focus clear the pop-up flags, but only the empty one
    // returns -1.
    if (display_.Empty()) {
        clearPopupFlags();
        return -1;
    }
    // Held as a serial, not a pointer, because an overlay may add or remove entries and so move
    // the vector's contents.
    std::optional<uint64_t> focused;
    display_.Walk([&](const TaskListEntry& entry) {
        if ((entry.flags & kTaskListFocus) != 0)
            focused = entry.serial;
        else if (task* page = Registered(entry.taskId))
            page->DrawOverlay();
    });
    if (!focused) {
        clearPopupFlags();
        return 0;
    }
    // The focused page draws last, unless an overlay took it off the list meanwhile.
    if (const TaskListEntry* entry = display_.FindBySerial(*focused))
        if (task* page = Registered(entry->taskId))
            page->DrawOverlay();
    return 0;
}
