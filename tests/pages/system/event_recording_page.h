#pragma once
// A page that keeps every event it is sent, to stand in for a page whose reaction a test of
// the SYSTEM page does not need.

#include <cstdint>
#include <vector>

#include "framework/tasks/placeholder_page.h"

struct RecordedEvent {
    int32_t kind;
    uint16_t code;
    uint64_t value;
    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

class EventRecordingPage final : public PlaceholderPage {
public:
    void HandleEvent(TaskEvent* ev, uint32_t) override { events.push_back({ev->kind, ev->eventCode, ev->eventValue}); }

    std::vector<RecordedEvent> events;
};
