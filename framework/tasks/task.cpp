/*
 * Maps three message codes to the page's own overrides; false leaves the message to the caller's
 * dispatcher.
 */
#include "framework/tasks/task.h"

bool task::RunLifecycleSlot(TaskMessage* msg)
{
    switch (msg->code) {
    case task_code::kWriteDefaults:
        SetDefault();
        return true;
    case task_code::kInitialise:
        Init();
        return true;
    case task_code::kSaveLoadSetup:
        SaveLoadSetup(msg);
        return true;
    default:
        return false;
    }
}
