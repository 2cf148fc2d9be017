// Start-up's registration and page choice on the whole instrument: defaults on a first start,
// the saved page when it is one, CH1 otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/instrument_rig.h"

namespace {

long Count(const std::vector<std::string>& log, const std::string& entry) { return std::ranges::count(log, entry); }

TEST(StartupSteps, AFirstStartRegistersEveryPageWithDefaultsAndMarksTheStore)
{
    InstrumentRig rig;
    // Two parameters the SYSTEM page's defaults keep, and a CH1 volts/div index they replace.
    rig.params.OpenBus();
    rig.params.PutU8(274, 0x21);
    rig.params.PutU8(336, 0x42);
    rig.params.PutU8(62, 5);
    rig.StartUp();
    for (const char* page : {"CH1", "CH2"}) {
        EXPECT_EQ(Count(rig.log, std::string(page) + ".SetDefault"), 1) << page;
        EXPECT_EQ(Count(rig.log, std::string(page) + ".Init"), 3) << page;
    }
    // The Trigger page wrote its defaults: the time values' 1 us.
    EXPECT_DOUBLE_EQ(rig.params.GetF64(0x164), 1e-6);
    // The SYSTEM page wrote its defaults, and its Init ran after them.
    EXPECT_EQ(rig.params.GetU8(62), 12);
    EXPECT_EQ(rig.params.GetU32(46), 35'000'000u);
    EXPECT_EQ(rig.params.GetI16(68), 127);
    EXPECT_EQ(rig.params.GetU8(93), 1);
    EXPECT_EQ(rig.params.GetU8(274), 0x21);
    EXPECT_EQ(rig.params.GetU8(336), 0x42);
    EXPECT_EQ(rig.vertical.GetChScaleIndex(0), 12);
    EXPECT_EQ(rig.state.GetSourceOnMask(), 1);
    EXPECT_NE(rig.system.AutoSetup(), nullptr);
    EXPECT_EQ(rig.params.GetU8(kFirstStartMarkerId), kConfiguredMarker);
}

TEST(StartupSteps, AConfiguredStartRegistersOnceAndOpensTheSavedPageWhenItIsOne)
{
    struct Case {
        int16_t storedTask;
        uint8_t storedMenuPage;
        int32_t opened;
        int32_t menuPage;
    };
    for (const Case c : {Case{task_id::kCh2, 1, task_id::kCh2, 1}, Case{-1, 0, task_id::kCh1, 0},
                         Case{3, 2, task_id::kCh1, 0}, Case{task_id::kSystem, 0, task_id::kCh1, 0},
                         Case{task_id::kHelp, 0, task_id::kCh1, 0}}) {
        InstrumentRig rig;
        rig.params.OpenBus();
        rig.params.PutU8(kFirstStartMarkerId, kConfiguredMarker);
        rig.params.PutI16(kParamCurrentTask, c.storedTask);
        rig.params.PutU8(92, c.storedMenuPage);
        rig.StartUp();
        EXPECT_EQ(Count(rig.log, "CH1.SetDefault"), 0);
        EXPECT_EQ(Count(rig.log, "CH1.Init"), 1);
        EXPECT_EQ(rig.tasks.GetCurTaskId(), c.opened) << c.storedTask;
        EXPECT_EQ(rig.tasks.GetTaskPage(c.opened), c.menuPage) << c.storedTask;
    }
}

}  // namespace
