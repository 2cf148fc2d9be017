#pragma once
// A page that ignores every operation it does not override: no menu of its own, no settings,
// no reaction to messages or events, nothing to draw. Pages override only what they do.

#include "framework/tasks/task.h"

class NoOpPage : public task {
public:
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
