// The main loop's USB-disk notice on the whole instrument.

#include <gtest/gtest.h>

#include "app/udisk_watch.h"
#include "support/instrument_rig.h"

// Feeds USB-disk states 0, 1, 1, 0, 0, 1 to one notice object and expects prompt 25 on arrival, 26
// on removal and none for a repeated state or an absent disk at the start.
TEST(UDiskNotice, TellsOnlyOfChanges)
{
    InstrumentRig rig;
    ASSERT_EQ(rig.startError, "");
    UDiskNotice notice;
    struct Step {
        int present;
        int16_t prompt;  // -1: none shown
    };
    const Step steps[] = {{0, -1}, {1, 25}, {1, -1}, {0, 26}, {0, -1}, {1, 25}};
    for (const Step& step : steps) {
        rig.prompts.Clear();
        rig.state.SetUDiskPresent(step.present);
        notice.Check(rig.state, rig.tasks, rig.prompts);
        EXPECT_EQ(rig.prompts.GetId(), step.prompt) << step.present;
    }
}
