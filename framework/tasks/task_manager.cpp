// Registration, the current page and the delivery of messages and events.

#include "framework/tasks/task_manager.h"

#include <algorithm>
#include <cstring>

#include "core/store/param_store.h"
#include "framework/tasks/task.h"

namespace {

// A start code with every bit of 161 writes the page's defaults, 163 and 255 included.
constexpr uint16_t kDefaultsBits = task_code::kWriteDefaults;
// Pages below this id are not found by name.
constexpr int32_t kFirstNamedPage = 6;

bool InSlots(int32_t id)
{
    return id >= 0 && id < kTaskSlots;
}

}  // namespace

// The range check comes before the index, so an id such as the initial curTaskId_ of -1 gives null
// instead of reading outside the array.
task* TaskManager::Registered(int32_t id) const
{
    return InSlots(id) ? tasks_[static_cast<size_t>(id)] : nullptr;
}

task* TaskManager::GetTask(int32_t id) const
{
    return Registered(id);
}

MenuModel* TaskManager::MenuOfPage(int32_t pageId) const
{
    task* page = pageId >= 0 && pageId < kPageIdCount ? Registered(pageId) : nullptr;
    return page != nullptr ? &page->Menu() : nullptr;
}

int32_t TaskManager::Register(const TaskTableRow& row, const TaskMessage& start)
{
    if (!InSlots(row.id) || row.object == nullptr)
        return task_result::kRegisterBadId;
    // Counts successful calls from -1, so the first registration brings it to 0. FindTaskByName
    // derives its upper id from this count, and registering an id again raises it too.
    ++registrations_;
    task& page = *row.object;
    tasks_[static_cast<size_t>(row.id)] = &page;
    // At most 19 characters are taken, so the name still fits with its terminating NUL in the
    // 20-byte name of a list entry.
    const size_t nameLength = ::strnlen(row.name, kTaskNameBytes - 1);
    page.name_.fill('\0');
    std::copy_n(row.name, nameLength, page.name_.begin());
    // Set before SetDefault and Init, so a page that asks for the current id there gets its own.
    // After a series of registrations the last page stays current until SwitchTo or ShowTask
    // changes it.
    curTaskId_ = row.id;

    page.id_ = row.id;
    // The owner record must be filled before the menu is given its address and before the page's
    // own code runs. It takes the clock bound at this moment.
    page.owner_ = {&menuLock_, this, &params_, clock_};
    page.menu_.Init(&page.owner_);
    // 161 is 10100001 in binary. 163 (10100011) contains all three set bits and writes defaults;
    // 162 (10100010) lacks the lowest one and does not.
    if ((start.code & kDefaultsBits) == kDefaultsBits)
        page.SetDefault();
    page.Init();
    if (row.scpiTable != nullptr && hooks_.registerScpiTable)
        hooks_.registerScpiTable(row.id, row.scpiTable);
    return row.id;
}

task* TaskManager::FindTaskByName(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    // Assumes SYSTEM is registered first and the named pages follow from id 6 without gaps. After
    // SYSTEM alone the bound is 0 + 5 = 5 and the loop does not run; with one more page it is 6,
    // and with fourteen more it is 19. The cap keeps the index inside the slots.
    const int32_t last = std::min(registrations_ + 5, kTaskSlots - 1);
    for (int32_t id = kFirstNamedPage; id <= last; ++id) {
        task* page = tasks_[static_cast<size_t>(id)];
        if (page != nullptr && page->Name() == name)
            return page;
    }
    return nullptr;
}

void TaskManager::MakeCurrent(task& page)
{
    curTaskId_ = page.Id();
    // A page without menu items still becomes current, but both parameters keep their earlier
    // values, so it is not the page restored at start.
    if (page.Menu().IsEmpty())
        return;
    params_.PutI16(kParamCurrentTask, static_cast<int16_t>(page.Id()));
    params_.PutU8(kParamMenuPage, static_cast<uint8_t>(page.Menu().GetPage()));
}

int32_t TaskManager::SwitchTo(int32_t id)
{
    task* page = Registered(id);
    if (page == nullptr)
        return task_result::kSwitchBadTask;
    // Taken only after the id proved valid, so a failed switch leaves both the current and the
    // previous id as they were.
    prevTaskId_ = curTaskId_;
    MakeCurrent(*page);
    return task_result::kDone;
}

int32_t TaskManager::ShowTask(int32_t id, int32_t page)
{
    task* shown = id < kPageIdCount ? Registered(id) : nullptr;
    if (shown == nullptr)
        return task_result::kBadArgument;
    MenuModel& menu = shown->menu_;
    if (page < 0)
        page = menu.GetPage();
    // A menu page past the end goes back to the first one, not to the last.
    if (page > menu.GetLastPage())
        page = 0;
    // SetPage takes an item index, so the page number is turned into the index of that page's
    // first item. This precedes MakeCurrent, which stores the menu page it finds.
    menu.SetPage(page * kItemsPerMenuPage);

    // Finding the page by name makes it current before the previous id is taken, so every
    // page but SYSTEM ends as its own previous page.
    if (const task* byName = FindTaskByName(shown->Name()))
        curTaskId_ = byName->Id();
    prevTaskId_ = curTaskId_;
    MakeCurrent(*shown);

    TaskMessage shownMsg{};
    shownMsg.code = task_code::kNoKey;
    shownMsg.count = 0;
    // Sent last, when the ids and the menu page are already set, and straight to the page: its
    // listeners get no copy.
    shown->OnMessage(&shownMsg);
    return task_result::kDone;
}

int32_t TaskManager::SetTaskPage(int32_t id, int32_t itemId)
{
    task* page = Registered(id);
    return page ? page->menu_.SetPage(itemId) : task_result::kBadArgument;
}

int32_t TaskManager::GetTaskPage(int32_t id) const
{
    const task* page = Registered(id);
    return page ? page->Menu().GetPage() : task_result::kBadArgument;
}

int32_t TaskManager::AddListener(int32_t sourceId, int32_t listenerId)
{
    if (sourceId < 0 || sourceId >= kPageIdCount || listenerId < 0 || listenerId >= kPageIdCount ||
        sourceId == listenerId)
        return task_result::kBadArgument;
    std::vector<int32_t>& listeners = listeners_[static_cast<size_t>(sourceId)];
    // Adding a listener twice changes nothing and still reports success. A new one goes to the
    // front and is therefore notified before the older ones.
    if (std::find(listeners.begin(), listeners.end(), listenerId) == listeners.end())
        listeners.insert(listeners.begin(), listenerId);
    return task_result::kDone;
}

void TaskManager::NotifyListeners(int32_t sourceId, TaskMessage& msg)
{
    if (sourceId < 0 || sourceId >= kPageIdCount)
        return;
    // A listener may add listeners while it is notified.
    const std::vector<int32_t> listeners = listeners_[static_cast<size_t>(sourceId)];
    // A listener added during this loop first hears the next message. Ids with no registered page
    // are skipped, so a listener may be added before its page is registered.
    for (const int32_t listenerId : listeners)
        if (task* listener = Registered(listenerId))
            listener->Notify(&msg, 0);
}

void TaskManager::LeaveTask(int32_t id, TaskMessage& msg)
{
    if (task* page = id < kPageIdCount ? Registered(id) : nullptr)
        page->Leave(&msg);
}

int32_t TaskManager::DispatchMessage(int32_t mode, TaskMessage& msg)
{
    // A registered current page is required in every mode, even when the message goes to SYSTEM.
    task* current = Registered(curTaskId_);
    if (current == nullptr)
        return task_result::kBadArgument;
    int32_t result = 0;
    // Noted before delivery because OnMessage may change the current page; the listeners told are
    // those of the page that was current when the message came in.
    int32_t listenedTo = curTaskId_;
    if (mode == kDispatchToCurrent) {
        result = current->OnMessage(&msg);
    } else if (mode == kDispatchToSystem) {
        // SYSTEM's answer is dropped, so this mode returns 0. Its listeners are notified even when
        // SYSTEM itself is not registered.
        listenedTo = task_id::kSystem;
        if (task* system = Registered(task_id::kSystem))
            system->OnMessage(&msg);
    }
    NotifyListeners(listenedTo, msg);
    return result;
}

int32_t TaskManager::Broadcast(TaskMessage& msg)
{
    for (task* page : tasks_)
        if (page != nullptr)
            page->OnMessage(&msg);
    return task_result::kDone;
}

int32_t TaskManager::Broadcast(TaskMessage& msg, std::span<const int16_t> ids)
{
    for (const int16_t id : ids) {
        // With {6, 7, -1, 8} only 6 and 7 are tried. An id without a page is skipped and does not
        // end the list.
        if (id < 0)
            break;
        if (task* page = Registered(id))
            page->OnMessage(&msg);
    }
    return task_result::kDone;
}

int32_t TaskManager::SendEvent(int32_t id, TaskEvent* ev, uint32_t arg)
{
    task* page = Registered(id);
    if (page == nullptr || ev == nullptr)
        return task_result::kBadArgument;
    page->HandleEvent(ev, arg);
    return task_result::kDone;
}

void TaskManager::DeactivateAll(int32_t reason)
{
    for (int32_t id = kFirstNamedPage; id < kPageIdCount; ++id)
        if (task* page = Registered(id))
            page->Deactivate(reason);
}

void TaskManager::DeactivateTask(int32_t id, int32_t reason)
{
    if (id < kFirstNamedPage || id > kPageIdCount)
        return;
    if (task* page = Registered(id))
        page->Deactivate(reason);
}

bool TaskManager::HasMenuItems(int pageId) const
{
    const task* page = Registered(pageId);
    return page != nullptr && !page->Menu().IsEmpty();
}

std::optional<int32_t> TaskManager::ItemValue(int pageId, int itemIndex) const
{
    const task* page = Registered(pageId);
    // Rejects an index beyond the last menu page before the lookup. An index within the pages can
    // still have no item, which the null check below covers.
    if (page == nullptr || itemIndex < 0 || itemIndex / kItemsPerMenuPage > page->Menu().GetLastPage())
        return std::nullopt;
    const MenuItemDef* item = page->Menu().FindItem(itemIndex);
    if (item == nullptr)
        return std::nullopt;
    // Going through uint32_t keeps the low 32 bits as they are, so 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(static_cast<uint32_t>(item->value));
}
