// The classic types' item handlers and the common settings on the whole instrument.

#include <gtest/gtest.h>

#include <vector>

#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

// Puts values into menu items, runs the matching handler under the lock and checks what the
// handler corrected. Setting an item does not apply its rules; the handler does, so each edit
// needs both steps in that order. Where two items conflict, the one just edited keeps its value
// and the other gives way, except that a limit edited too low is itself moved.
constexpr KeyArg kSelectLeft{menu_key::kSelectLeft, 1, 0};
constexpr KeyArg kSelectRight{menu_key::kSelectRight, 1, 0};
constexpr KeyArg kModeKey{50, 1, 0};

using TriggerClassicItemsTest = TriggerPageTest;

// The level is kept relative to the trace. With coupling 0 the trace is at 140, so code 30 lies
// 110 below it; coupling 1 measures from 127, so the code becomes 17, again 110 below, and the
// volts do not change. Running the common settings page afterwards must not shift it a second
// time, and going back restores 30.
TEST_F(TriggerClassicItemsTest, ACouplingChangeKeepsTheLevelAboveTheTrace)
{
    Choose(type::kEdge);
    Locked([&] {
        rig_.vertical.SetChPos(0, 140);
        rig_.trigger.SetLevel(0, 0, 30);
        rig_.trigger.StepLevel(0);
    });
    const float volts = Locked([&] { return rig_.trigger.GetLevelVolts(0, 0); });
    Set(item::kCoupling, 1);
    Locked([&] {
        Page().OnCoupling(kNoKey);
        Page().CommonSetPage(kNoKey);
    });
    EXPECT_EQ(rig_.trigger.GetLevelCode(0, 0), 30 + 127 - 140);
    EXPECT_FLOAT_EQ(rig_.trigger.GetLevelVolts(0, 0), volts);
    Set(item::kCoupling, 0);
    Locked([&] { Page().OnCoupling(kNoKey); });
    EXPECT_EQ(rig_.trigger.GetLevelCode(0, 0), 30);
}

TEST_F(TriggerClassicItemsTest, TheModeKeyStepsRoundToAuto)
{
    const uint32_t first = Value(item::kMode);
    std::vector<uint32_t> seen;
    for (int press = 0; press < 3; ++press) {
        Locked([&] { Page().OnModeKey(kModeKey); });
        seen.push_back(Value(item::kMode));
    }
    // The expected values are counted from the starting mode, so the test holds for whichever mode
    // is first.
    EXPECT_EQ(seen, (std::vector<uint32_t>{(first + 1) % 3, (first + 2) % 3, first}));
}

TEST_F(TriggerClassicItemsTest, SetupHoldSourcesDiffer)
{
    Choose(type::kSetupHold);
    Set(item::kSetupHoldClockSource, 1);
    Set(item::kSetupHoldDataSource, 1);
    // Both sources are on channel 1; the handler of the data source moves the clock to channel 0.
    // The second half edits the clock, and the data source moves.
    Locked([&] { Page().OnItem(item::kSetupHoldDataSource, kNoKey); });
    EXPECT_EQ(Value(item::kSetupHoldClockSource), 0u);
    Set(item::kSetupHoldClockSource, 1);
    Locked([&] { Page().OnItem(item::kSetupHoldClockSource, kNoKey); });
    EXPECT_EQ(Value(item::kSetupHoldDataSource), 0u);
}

TEST_F(TriggerClassicItemsTest, OnlyOnePatternChannelWaitsForAnEdge)
{
    // Mask 3 turns on both channels, bits 0 and 1, so both can take an edge code.
    Locked([&] { rig_.state.SetSourceOnMask(3); });
    Choose(type::kPattern);
    Set(item::kPatternSource, 1);
    Set(item::kPatternCode, 4);
    Locked([&] { Page().OnItem(item::kPatternCode, kNoKey); });
    Set(item::kPatternSource, 0);
    Set(item::kPatternCode, 3);
    Locked([&] { Page().OnItem(item::kPatternCode, kNoKey); });
    EXPECT_EQ(rig_.state.GetTrigPatternCode(0), 3);
    // Channel 1 held code 4 until channel 0 took 3; it then fell back to 2.
    EXPECT_EQ(rig_.state.GetTrigPatternCode(1), 2);
}

TEST_F(TriggerClassicItemsTest, ADurationCodeOfAChannelThatIsOffIsDontCareOnly)
{
    Locked([&] { rig_.state.SetSourceOnMask(1); });
    Choose(type::kDuration);
    Set(item::kDurationSource, 1);
    Locked([&] { Page().OnItem(item::kDurationSource, kNoKey); });
    // Set bits block options: 3 takes away options 0 and 1 for the channel that is off, and 0
    // blocks none.
    EXPECT_EQ(Menu().GetOptionMask(item::kDurationCode), 3);
    Set(item::kDurationSource, 0);
    Locked([&] { Page().OnItem(item::kDurationSource, kNoKey); });
    EXPECT_EQ(Menu().GetOptionMask(item::kDurationCode), 0);
    Set(item::kDurationCode, 1);
    Locked([&] { Page().OnItem(item::kDurationCode, kNoKey); });
    // The low three bits of the pattern hold the code of channel 0.
    EXPECT_EQ(Page().DurationPattern() & 7u, 1u);
}

TEST_F(TriggerClassicItemsTest, VideoLinesWrapInsideTheStandard)
{
    Choose(type::kVideo);
    Set(item::kVideoSync, 3);
    Locked([&] { Page().OnItem(item::kVideoSync, kNoKey); });
    struct Case {
        int standard;
        int line;
        KeyArg key;
        int expected;
    };
    // Standard 0 has 625 lines and standard 1 has 525, so stepping past either end lands on the
    // other.
    const Case cases[] = {
        {0, 625, kSelectRight, 1}, {0, 1, kSelectLeft, 625}, {1, 1, kSelectLeft, 525}, {1, 524, kSelectRight, 525},
    };
    for (const Case& c : cases) {
        Set(item::kVideoStandard, static_cast<uint64_t>(c.standard));
        Set(item::kVideoLine, static_cast<uint64_t>(c.line));
        Locked([&] { Page().OnItem(item::kVideoLine, c.key); });
        // The line number is a 16-bit item, so only the low half of the value is compared.
        EXPECT_EQ(Value(item::kVideoLine) & 0xFFFF, static_cast<uint32_t>(c.expected)) << c.line;
    }
    Set(item::kVideoStandard, 0);
    Set(item::kVideoLine, 600);
    Set(item::kVideoStandard, 1);
    Locked([&] { Page().OnItem(item::kVideoStandard, kNoKey); });
    EXPECT_EQ(Value(item::kVideoLine) & 0xFFFF, 1u);
}

TEST_F(TriggerClassicItemsTest, WhenLimitsStayApartAfterAnEdit)
{
    Choose(type::kSlope);
    Set(item::kWhenSel, 2);
    SetSeconds(item::kLowLimit, 20e-9);
    SetSeconds(item::kUppLimit, 10e-9);
    Locked([&] { Page().OnItem(item::kUppLimit, kNoKey); });
    // The upper limit was set below the lower one, so it is raised to 8 ns above it: 20 + 8 = 28
    // ns.
    EXPECT_NEAR(Seconds(item::kUppLimit), 28e-9, 1e-15);
    EXPECT_NEAR(Seconds(item::kLowLimit), 20e-9, 1e-15);
}

}  // namespace
