#pragma once
// Holds the registered pages by page id, the current and previous page, the process and
// display lists and the listener lists, and delivers messages and events to the pages.
//
// Guarded by _SysMutex: the main loop and every SCPI job hold it, so the manager takes no
// lock of its own. Pages called from here may call back into the manager.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "core/state/menu_value_source.h"
#include "framework/tasks/page_menus.h"
#include "framework/tasks/task_list.h"
#include "framework/tasks/task_message.h"
#include "framework/tasks/task_table.h"

class Clock;
class ParamStore;
class SemLock;
class task;

// Parameter 90: the current page, restored at start.
inline constexpr uint16_t kParamCurrentTask = 90;

// Result codes of the manager's operations.
namespace task_result {
inline constexpr int32_t kDone = 0;
inline constexpr int32_t kBadTask = 4;
inline constexpr int32_t kSwitchBadTask = 6;
inline constexpr int32_t kProcessAdded = 7;
inline constexpr int32_t kProcessPresent = 8;
inline constexpr int32_t kListed = 9;
inline constexpr int32_t kNotListed = 10;
inline constexpr int32_t kDisplayAdded = 11;
inline constexpr int32_t kDisplayPresent = 12;
inline constexpr int32_t kFocusSet = 15;
inline constexpr int32_t kProcessRemoved = 16;
inline constexpr int32_t kProcessNotListed = 17;
inline constexpr int32_t kDisplayRemoved = 18;
inline constexpr int32_t kDisplayNotListed = 19;
inline constexpr int32_t kBadArgument = -1;
inline constexpr int32_t kRegisterBadId = 0x08000002;
}  // namespace task_result

// RemoveProcess mode that keeps the entry until the end of the current process pass.
inline constexpr int32_t kRemoveAfterPass = 1;

// DispatchMessage modes.
inline constexpr int32_t kDispatchToSystem = 0;
inline constexpr int32_t kDispatchToCurrent = 1;

// Calls into subsystems the framework does not know; the composition root wires them and an
// empty hook does nothing.
struct TaskManagerHooks {
    // Hands a registered page's command table to the SCPI engine.
    std::function<void(int32_t taskId, const ScpiCommandRow* table)> registerScpiTable;
    // Clears the drawer's input-box flag and its second pop-up flag when no page holds the
    // display focus.
    std::function<void()> clearPopupFlags;
};

class TaskManager final : public MenuValueSource, public PageMenus {
public:
    TaskManager(SemLock& menuLock, ParamStore& params) : menuLock_(menuLock), params_(params) {}
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    void BindHooks(TaskManagerHooks hooks) { hooks_ = std::move(hooks); }
    // The clock the pages registered afterwards time their menu pop-ups on.
    void BindClock(Clock* clock) { clock_ = clock; }

    // Registers the row's page under its id, runs its SetDefault when every bit of 161 is
    // set in the start code, then its Init, and hands its command table to the SCPI engine.
    // Returns the id, or kRegisterBadId for an id outside 0..63 or a row without a page.
    int32_t Register(const TaskTableRow& row, const TaskMessage& start);

    // Null for an empty name or no match among ids 6 .. registrations + 5; SYSTEM is never
    // found by name.
    task* FindTaskByName(std::string_view name) const;
    // Null for ids outside 0..63.
    task* GetTask(int32_t id) const;
    MenuModel* MenuOfPage(int32_t pageId) const override;

    // Makes the page current; the caller runs LeaveTask on the previous id.
    int32_t SwitchTo(int32_t id);
    int32_t GetPrevTaskId() const { return prevTaskId_; }
    int32_t GetCurTaskId() const { return curTaskId_; }
    // Makes page 0..19 current at a menu page (negative: its current one) and sends it
    // message 255. A page found by name ends as its own previous page.
    int32_t ShowTask(int32_t id, int32_t page);

    int32_t AddProcess(int32_t id, uint32_t flags, uint32_t arg);
    int32_t AddDisplay(int32_t id, uint32_t flags, uint32_t arg);
    int32_t SetFocus(int32_t id);
    int32_t RemoveProcess(int32_t id, int32_t mode);
    int32_t RemoveDisplay(int32_t id);
    int32_t InProcessList(int32_t id) const;
    int32_t InDisplayList(int32_t id) const;

    // The page's menu page: SetTaskPage makes the page of `itemId` current. -1 for a bad id.
    int32_t SetTaskPage(int32_t id, int32_t itemId);
    int32_t GetTaskPage(int32_t id) const;

    // Makes `listenerId` get a Notify copy of what page `sourceId` is sent; both 0..19.
    int32_t AddListener(int32_t sourceId, int32_t listenerId);
    void LeaveTask(int32_t id, TaskMessage& msg);
    // OR of the PreFilter results of the listed pages, each page once.
    int32_t PreFilterAll(TaskMessage& msg, uint32_t arg);
    // Mode 0 goes to SYSTEM, 1 to the current page, other modes only to the listeners.
    int32_t DispatchMessage(int32_t mode, TaskMessage& msg);
    // OnMessage of every registered page in id order.
    int32_t Broadcast(TaskMessage& msg);
    // OnMessage of each listed id in list order, repeats included, up to the first negative id.
    int32_t Broadcast(TaskMessage& msg, std::span<const int16_t> ids);
    int32_t SendEvent(int32_t id, TaskEvent* ev, uint32_t arg);
    int32_t RunDataProcess();
    int32_t DrawOverlays();
    // Deactivate of every registered page with id 6..19.
    void DeactivateAll(int32_t reason);
    // Deactivate of one page with id 6..20.
    void DeactivateTask(int32_t id, int32_t reason);

    bool HasMenuItems(int pageId) const override;
    std::optional<int32_t> ItemValue(int pageId, int itemIndex) const override;

private:
    // The page in slot `id`; null for an id outside 0..63 or an empty slot.
    task* Registered(int32_t id) const;
    void MakeCurrent(task& page);
    void NotifyListeners(int32_t sourceId, TaskMessage& msg);

    SemLock& menuLock_;
    ParamStore& params_;
    TaskManagerHooks hooks_;
    Clock* clock_ = nullptr;

    int32_t registrations_ = -1;
    int32_t prevTaskId_ = 0;  // as a zeroed manager starts
    int32_t curTaskId_ = -1;
    std::array<task*, kTaskSlots> tasks_{};
    TaskList process_;
    TaskList display_;
    std::array<std::vector<int32_t>, kPageIdCount> listeners_;  // newest first
};
