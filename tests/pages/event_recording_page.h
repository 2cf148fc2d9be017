#pragma once
// A page that keeps every event it is sent, to stand in for a page whose reaction a test of
// the SYSTEM page does not need.

#include <cstdint>
#include <vector>

#include "framework/task.h"

struct RecordedEvent {
    int32_t kind;
    uint16_t code;
    uint64_t value;
    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

class EventRecordingPage final : public task {
public:
    void SetDefault() override {}
    void Init() override {}
    void SaveLoadSetup(TaskMessage*) override {}
    int32_t OnMessage(TaskMessage*) override { return 0; }
    void DataProcess() override {}
    void DrawOverlay() override {}
    void Deactivate(int32_t) override {}
    void HandleEvent(TaskEvent* ev, uint32_t) override { events.push_back({ev->kind, ev->eventCode, ev->eventValue}); }
    void Leave(TaskMessage*) override {}
    void Notify(TaskMessage*, int32_t) override {}
    int32_t PreFilter(TaskMessage*, uint32_t) override { return 0; }

    std::vector<RecordedEvent> events;
};
