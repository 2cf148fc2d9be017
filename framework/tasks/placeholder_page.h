#pragma once
// Stands in for a page whose own module is not built yet: it registers under its row's id and
// name, has no menu, ignores every message and event, and offers no SCPI commands. Showing it
// gives an empty soft-key column. The stand-ins that do a little more derive from it.

#include "framework/tasks/task.h"

class PlaceholderPage : public task {
public:
    PlaceholderPage() = default;

    void SetDefault() override {}
    void Init() override {}
    void SaveLoadSetup(TaskMessage*) override {}
    int32_t OnMessage(TaskMessage*) override { return 0; }
    void DataProcess() override {}
    void DrawOverlay() override {}
    void Deactivate(int32_t) override {}
    void HandleEvent(TaskEvent*, uint32_t) override {}
    void Leave(TaskMessage*) override {}
    void Notify(TaskMessage*, int32_t) override {}
    int32_t PreFilter(TaskMessage*, uint32_t) override { return 0; }
};
