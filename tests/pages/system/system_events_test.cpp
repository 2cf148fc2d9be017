// The SYSTEM page's event slot: the single-sweep stop, the menu toggle and the pre-trigger
// requests with their answer in the event record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acquisition/horizontal/xsystem.h"
#include "core/state/sys_run_info_layout.h"
#include "system_page_fixture.h"

namespace {

// Passes hand-built event records straight to the SYSTEM page and checks what each one changes:
// the menu flag, the run status, the trigger position, the redraw request and the record itself.
// Kind and code have to match together, so code 91 stops the run with kind 1 and does nothing with
// kind 2. The record doubles as the reply: the handler overwrites its code and value when it
// answers and otherwise leaves both as sent.
constexpr uint16_t kMenuKey = 32;
constexpr uint16_t kPrintScreen = 63;
constexpr uint16_t kPreTrigPush = 75;
constexpr uint16_t kRunStop = 91;
constexpr int64_t kOffCentre = horizontal_field::kCentreSample + 50'000;
// Non-zero because the expected answer is 0; a row without an answer must still hold this value
// afterwards.
constexpr uint16_t kUnanswered = 0xBEEF;

class SystemEventsTest : public SystemPageTest {};

TEST_F(SystemEventsTest, EventsStopTheRunToggleTheMenuAndCentreThePreTriggerWithAnAnswer)
{
    struct Case {
        std::string name;
        int32_t kind;
        uint16_t code;
        bool menuToggled;
        bool stopped;
        bool centred;  // and answered: code 0, the window keeper's result 0 for a centred record
    };
    const std::vector<Case> cases{
        {"end of a single sweep", 1, kRunStop, false, true, false},
        {"menu toggle", 1, kMenuKey, true, false, false},
        {"screen capture waits for its service", 1, kPrintScreen, false, false, false},
        {"pre-trigger push", 2, kPreTrigPush, false, false, true},
        {"RUN/STOP of another kind", 2, kRunStop, false, false, false},
        {"menu key of another kind", 3, kMenuKey, false, false, false},
    };
    for (const Case& c : cases) {
        Locked([&] {
            rig_.state.SetRunStatus(0, run_status::kAuto);
            rig_.horizontal.SetTrigPos(0, kOffCentre);
            rig_.state.ClearRedrawRequest();
        });
        // The menu flag is not reset between rows, so a row is judged by whether the flag flipped,
        // not by its value.
        const int menuShown = rig_.state.IsMenuShown();
        TaskEvent ev{};
        ev.kind = c.kind;
        ev.eventCode = c.code;
        ev.eventValue = kUnanswered;
        Locked([&] { rig_.system.HandleEvent(&ev, 0); });
        EXPECT_EQ(rig_.state.IsMenuShown() != menuShown, c.menuToggled) << c.name;
        EXPECT_EQ(rig_.state.GetRunStatus(0) == run_status::kStop, c.stopped) << c.name;
        // Stopping re-applies the time base, which keeps the position inside the record.
        if (!c.stopped) {
            EXPECT_EQ(rig_.horizontal.GetTrigPos(0), c.centred ? horizontal_field::kCentreSample : kOffCentre)
                << c.name;
        }
        EXPECT_EQ(rig_.state.IsRedrawRequested() != 0, c.centred) << c.name;
        EXPECT_EQ(ev.eventCode, c.centred ? 0 : c.code) << c.name;
        EXPECT_EQ(ev.eventValue, c.centred ? 0u : kUnanswered) << c.name;
    }
    // A null event has to be tolerated; the check is simply that the call returns.
    Locked([&] { rig_.system.HandleEvent(nullptr, 0); });
}

}  // namespace
