#pragma once
// The whole instrument started on the simulated board with the Display and Default pages
// registered, for their handlers: they run holding _SysMutex, as on the main loop and the SCPI
// worker.

#include "pages/default/default_page.h"
#include "pages/display/display_page.h"
#include "pages/horizontal/hori_acquire_fixture.h"

class DisplayDefaultTest : public HoriAcquireTest {
protected:
    DisplayDefaultTest()
    {
        Register(task_id::kDisplay, display_, "Display");
        Register(task_id::kDefault, default_, "Default");
    }

    // A key as the key routing delivers it to `page`.
    int32_t Key(task& page, uint16_t code, uint16_t count = 1)
    {
        TaskMessage msg{};
        msg.code = code;
        msg.count = count;
        return Locked([&] { return page.OnMessage(&msg); });
    }

    TaskForDisplay display_{rig_.services};
    TaskForDefault default_{rig_.services, rig_.factory, rig_.root.Path()};
};
