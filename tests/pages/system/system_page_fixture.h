#pragma once
// The whole instrument started on the simulated board, for the SYSTEM page's routines: they
// run holding _SysMutex, as on the main loop and the SCPI worker.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "event_recording_page.h"
#include "support/instrument_rig.h"

struct QueuedEvent {
    int16_t code;
    int16_t source;
    int16_t step;
    int16_t status;
    friend bool operator==(const QueuedEvent&, const QueuedEvent&) = default;
};

inline void PrintTo(const QueuedEvent& e, std::ostream* os)
{
    *os << "{" << e.code << ", " << e.source << ", " << e.step << ", " << e.status << "}";
}

inline void PrintTo(const RecordedEvent& e, std::ostream* os)
{
    *os << "{kind " << e.kind << ", code " << e.code << ", value " << e.value << "}";
}

class SystemPageTest : public ::testing::Test {
protected:
    SystemPageTest()
    {
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
        // The knob moves the level the edge trigger uses, as the trigger page selects it.
        SysMutexLock lock(_SysMutex());
        rig_.state.SetTrigLevelSel(1);
    }

    template <typename Action>
    decltype(auto) Locked(Action&& action)
    {
        SysMutexLock lock(_SysMutex());
        return std::forward<Action>(action)();
    }

    // The events waiting in the ring, oldest first (the tests post fewer than a ring's worth).
    std::vector<QueuedEvent> Queued() const
    {
        std::vector<QueuedEvent> queued;
        for (const SystemKeyEvent& e : rig_.system.Ring())
            if (e.code != 255)
                queued.push_back({e.code, e.source, e.step, e.status});
        return queued;
    }

    // `recorder` takes the place of page `id`; the current page stays current.
    void Record(int32_t id, EventRecordingPage& recorder)
    {
        const int32_t current = rig_.tasks.GetCurTaskId();
        TaskTableRow row{id, {}, &recorder, nullptr};
        std::strncpy(row.name, "Recorder", sizeof(row.name) - 1);
        Locked([&] { rig_.tasks.Register(row, TaskMessage{}); });
        Locked([&] { rig_.tasks.SwitchTo(current); });
    }

    InstrumentRig rig_;
};
