#pragma once
// The page interface: every screen page is a `task` registered with the TaskManager, which
// calls these eleven operations.

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/menu/menu_model.h"
#include "framework/tasks/task_message.h"
#include "framework/tasks/task_table.h"

class task {
public:
    task(const task&) = delete;
    task& operator=(const task&) = delete;
    virtual ~task() = default;

    // Writes the page's factory defaults.
    virtual void SetDefault() = 0;
    // Loads the menu with stored values and sets up the page's list and listener links.
    virtual void Init() = 0;
    // Saves (transfer mode 0) or loads (mode 1) the page's settings block.
    virtual void SaveLoadSetup(TaskMessage* msg) = 0;
    // The page's message dispatcher; 1 when it consumed the message.
    virtual int32_t OnMessage(TaskMessage* msg) = 0;
    // Once per main-loop pass while on the process list.
    virtual void DataProcess() = 0;
    // Once per pass while on the display list, the focused page last.
    virtual void DrawOverlay() = 0;
    virtual void Deactivate(int32_t reason) = 0;
    virtual void HandleEvent(TaskEvent* ev, uint32_t arg) = 0;
    // Run on the previous page when another page becomes current.
    virtual void Leave(TaskMessage* msg) = 0;
    // A copy of each message delivered to a page this page listens to.
    virtual void Notify(TaskMessage* msg, int32_t arg) = 0;
    // Offered the menu key before the SYSTEM page; 1 when it consumed it.
    virtual int32_t PreFilter(TaskMessage* msg, uint32_t arg) = 0;

    int32_t Id() const { return id_; }
    std::string_view Name() const { return name_.data(); }
    MenuModel& Menu() { return menu_; }
    const MenuModel& Menu() const { return menu_; }
    const MenuOwner& Owner() const { return owner_; }

protected:
    task() = default;

    // Runs the slots every page answers alike (factory defaults, start-up, the settings block);
    // true when `msg` was one of them.
    bool RunLifecycleSlot(TaskMessage* msg);

private:
    friend class TaskManager;

    int32_t id_ = -1;
    std::array<char, kTaskNameBytes> name_{};  // always ends in a NUL
    MenuModel menu_;
    MenuOwner owner_;
};
