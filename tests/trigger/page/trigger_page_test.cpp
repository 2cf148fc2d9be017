// The Trigger page on a started instrument: type selection, the trigger record TriggerApply
// writes, the decoded bus, start-up repairs and the decode copy.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "platform/fpga_registers.h"
#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;
namespace sf = state_field;

// Runs the Trigger page against a simulated instrument and checks what ends up in the menu items,
// the shared state, the trigger control and the FPGA register writes. A test puts values into
// items, picks a trigger type with Choose, and reads the result back through Field, Value or the
// trigger control. Direct calls into the page, the menu or the state go through Locked. Table
// cases within one test run on the same instrument, so a case starts from what the one before it
// left.
TEST_F(TriggerPageTest, ATypeChosenOnAParameterPageReachesEveryTypeItem)
{
    // Starts from a coupling other than 0, so the 0 expected at the end can only come from the
    // type change.
    Set(item::kCoupling, 1);
    Locked([&] {
        Menu().SetPage(item::kPulseTypePara);
        Menu().HandleKey({menu_key::kSoftKey1, 1, 0});
        Menu().HandleKey({menu_key::kSelectLeft, 1, 0});
        Menu().HandleKey({menu_key::kSelect, 1, 0});
    });
    // The type is held in several menu items, and a page would show a stale type if one of them
    // were missed.
    for (const int32_t id : AllTypeItems())
        EXPECT_EQ(Value(id), static_cast<uint32_t>(type::kPulse)) << id;
    EXPECT_EQ(Menu().GetPage(), 1);  // "PulsePara"
    EXPECT_EQ(Value(item::kCoupling), 0u);
    EXPECT_EQ(Field(sf::kTrigType), type::kPulse);
}

TEST_F(TriggerPageTest, SlopeKeepsItsLevelsTenCodesApart)
{
    Locked([&] {
        rig_.trigger.SetLevel(0, 0, 60);
        rig_.trigger.SetLevel(0, 1, 65);
    });
    Choose(type::kSlope);
    // The levels start at 60 and 65, only 5 codes apart. Choosing slope moves level 0 down to 55
    // and leaves level 1 at 65, which gives the gap of 10.
    EXPECT_EQ(rig_.trigger.GetLevelCode(0, 0), 55);
    EXPECT_EQ(rig_.trigger.GetLevelCode(0, 1), 65);
}

TEST_F(TriggerPageTest, TriggerApplyWritesTheTypesFieldsInTheirTicks)
{
    struct Case {
        const char* what;
        int type;
        std::function<void()> setup;
        std::function<void()> check;
    };
    // The lambdas capture the fixture by reference, which holds because they run inside this test
    // body.
    const Case cases[] = {
        {"pulse limits in ns", type::kPulse,
         [&] {
             // Pulse counts in 1 ns ticks, so 20 ns becomes 20 and 1 us becomes 1000.
             SetSeconds(item::kLowLimit, 20e-9);
             SetSeconds(item::kUppLimit, 1e-6);
         },
         [&] {
             EXPECT_EQ(Field(sf::kTrigTimeLower), 20u);
             EXPECT_EQ(Field(sf::kTrigTimeUpper), 1000u);
         }},
        {"slope limits in 4 ns", type::kSlope,
         [&] {
             // The same two times as in the pulse case, counted in 4 ns ticks: 20 / 4 = 5 and 1000
             // / 4 = 250.
             SetSeconds(item::kLowLimit, 20e-9);
             SetSeconds(item::kUppLimit, 1e-6);
             Set(item::kSlopeThreshold, 2);
         },
         [&] {
             EXPECT_EQ(Field(sf::kTrigTimeLower), 5u);
             EXPECT_EQ(Field(sf::kTrigTimeUpper), 250u);
             EXPECT_EQ(Field(sf::kTrigLevelSel), 2);
         }},
        {"window time", type::kWindow, [&] { SetSeconds(item::kWindowTime, 1e-3); },
         [&] { EXPECT_EQ(Field(sf::kTrigTimeLower), 250'000u); }},
        {"video fields", type::kVideo,
         [&] {
             Set(item::kVideoStandard, 1);
             Set(item::kVideoSync, 3);
             Set(item::kVideoLine, 17);
         },
         [&] {
             EXPECT_EQ(Field(sf::kTrigVideo.At(0)), 1u);
             EXPECT_EQ(Field(sf::kTrigVideo.At(1)), 3u);
             EXPECT_EQ(Field(sf::kTrigVideo.At(2)), 17u);
         }},
        {"duration on a channel that is off", type::kDuration,
         [&] {
             Set(item::kDurationSource, 1);
             // Mask 1 has only bit 0 set, so the channel with index 1 is off. Its entry in the
             // pattern must then hold code 2.
             Locked([&] { rig_.state.SetSourceOnMask(1); });
         },
         [&] { EXPECT_EQ(Field(sf::kTrigPatternCode.At(1)), 2); }},
        {"nth edge count", type::kNthEdge, [&] { Set(item::kNthEdgeCount, 300); },
         [&] { EXPECT_EQ(Field(sf::kTrigNthEdgeCount), 300u); }},
    };
    for (const Case& c : cases) {
        Choose(c.type);
        c.setup();
        // Apply has to follow the setup, because the checks read the record and not the menu
        // items.
        Apply();
        // The checks sit in lambdas shared by no other case, and the trace adds the case name to
        // their failure messages.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Field(sf::kTrigType), c.type);
        c.check();
    }
}

TEST_F(TriggerPageTest, TheDecodedBusFollowsTheBusTriggerButNotCanOrLin)
{
    struct Case {
        int type;
        uint32_t decodeItem;
        uint8_t busKind;
    };
    // The order matters. CAN expects the decode item still at 1 from I2C while the bus kind
    // becomes 3, LIN likewise keeps the 2 left by SPI, and edge then brings the bus kind back to 2
    // to match the item.
    const Case cases[] = {
        {type::kI2c, 1, 1}, {type::kCan, 1, 3}, {type::kSpi, 2, 2}, {type::kLin, 2, 4}, {type::kEdge, 2, 2},
    };
    for (const Case& c : cases) {
        Choose(c.type);
        EXPECT_EQ(Value(item::kDecodeType), c.decodeItem) << c.type;
        EXPECT_EQ(rig_.state.GetDecodeBusKind(), c.busKind) << c.type;
    }
}

TEST_F(TriggerPageTest, TheDecodedBusRecordFollowsEveryChange)
{
    // Decoding stays on SPI while the trigger type is edge, so the SPI record has to be kept up to
    // date without an SPI trigger.
    Set(item::kDecodeType, 2);
    Set(item::kSpiBitWide, 12);
    Choose(type::kEdge);
    // The span is taken once and read again after the key, so it must view the live record and not
    // a copy. The bit width is the 16-bit value at offset 18.
    const std::span<const uint8_t> spi = rig_.state.BusTriggerRecord(2);
    EXPECT_EQ(LoadLe<uint16_t>(spi, 18), 12);
    Set(item::kSpiBitWide, 16);
    Set(item::kEdgeSlope, 1);
    // A key on the edge menu is enough to carry the new SPI width of 16 into the record.
    Locked([&] { Page().TriggerDispatch({menu_key::kSoftKey1 + 2, 1, 0}); });
    EXPECT_EQ(LoadLe<uint16_t>(spi, 18), 16);
}

TEST_F(TriggerPageTest, RollDisplayProgramsNoTriggerRegister)
{
    Choose(type::kPulse);
    Locked([&] {
        rig_.state.SetRollMode(0);
        rig_.state.SetFuncActive(function_flag::kRoll);
    });
    // Counting from here leaves out the writes that choosing the pulse type may have caused.
    const size_t before = WritesTo(fpga_reg::kTriggerType);
    Apply();
    EXPECT_EQ(WritesTo(fpga_reg::kTriggerType), before);
    // The same Apply must write again once roll is off, which proves that the count above stayed
    // still because of roll.
    Locked([&] { rig_.state.ClearFuncActive(function_flag::kRoll); });
    Apply();
    EXPECT_GT(WritesTo(fpga_reg::kTriggerType), before);
}

TEST_F(TriggerPageTest, StartUpBringsStoredValuesBackIntoRange)
{
    struct Case {
        int32_t itemId;
        double stored;
        double started;
    };
    // Values outside the range go to the nearer end: 0 s rises to 8 ns and 5 s drops to 1 s. NaN
    // has no nearer end and becomes the 8 ns minimum.
    const Case cases[] = {
        {item::kLowLimit, 0.0, 8e-9},
        {item::kUppLimit, 5.0, 1.0},
        {item::kWindowTime, 20.0, 10.0},
        {item::kTimeOutTime, std::numeric_limits<double>::quiet_NaN(), 8e-9},
        {item::kSpiIdleTime, 20.0, 1.0},
    };
    TaskMessage start{};
    start.code = task_code::kInitialise;
    // One at a time: the time items of the types share one stored parameter.
    for (const Case& c : cases) {
        SetSeconds(c.itemId, c.stored);
        Locked([&] { Page().OnMessage(&start); });
        EXPECT_DOUBLE_EQ(Seconds(c.itemId), c.started) << c.itemId;
    }
    // A stored single sweep is a valid mode but must start as auto, while the qualifier 9 is not
    // accepted and falls back to 0.
    Set(item::kMode, kSweepSingle);
    Set(item::kWhenSel, 9);
    Locked([&] { Page().OnMessage(&start); });
    EXPECT_EQ(Value(item::kMode), static_cast<uint32_t>(kSweepAuto));
    EXPECT_EQ(Value(item::kWhenSel), 0u);
}

TEST_F(TriggerPageTest, DefaultsDecodeMosiUninverted)
{
    // Set to the opposite of the default first, so that the 1 read below must come from the
    // defaults message.
    Set(item::kSpiDataPolarity, 0);
    TaskMessage defaults{};
    defaults.code = task_code::kWriteDefaults;
    Locked([&] { Page().OnMessage(&defaults); });
    EXPECT_EQ(Value(item::kSpiDataPolarity), 1u);
    Choose(type::kSpi);
    Apply();
    // Bit 1 of the SPI count register keeps MOSI as the line carries it.
    uint16_t count = 0;
    // The last write to the register counts, as earlier ones may stem from other settings. With no
    // write at all the value stays 0 and the expectation fails.
    for (const FpgaWrite& write : rig_.board.SimFpga().Writes())
        count = write.reg == fpga_reg::kSpiCount ? write.value : count;
    EXPECT_NE(count & 2u, 0u);
}

TEST_F(TriggerPageTest, TheBusKeyOpensTheDecodeMenuOnTheTriggeredBus)
{
    Choose(type::kI2c);
    TaskMessage bus{};
    bus.code = 59;
    Locked([&] { Page().OnMessage(&bus); });
    EXPECT_EQ(Menu().GetPage(), trigger_menu_page::kDecode);
    // The decode list begins at RS232, so its entry is the distance of the bus type from kRs232,
    // which is 1 for I2C.
    EXPECT_EQ(Value(item::kDecodeType), static_cast<uint32_t>(type::kI2c - type::kRs232));
}

TEST_F(TriggerPageTest, AMultiScopeTriggerKeyWithOnlyCh2OnOffersCh2Alone)
{
    Locked([&] {
        rig_.state.SetMultiScopeOn();
        // Bit 1 alone is set, so only CH2, source index 1, is on.
        rig_.state.SetSourceOnMask(2);
        Page().TriggerDispatch({48, 1, 0});
    });
    EXPECT_EQ(Value(item::kEdgeSource), 1u);
    EXPECT_EQ(Value(item::kPulseSource), 1u);
    // 13 is binary 1101: a set bit takes an option away, and the clear bit 1 leaves just CH2 to
    // choose.
    EXPECT_EQ(Menu().GetOptionMask(item::kEdgeSource), 13);
    EXPECT_EQ(Menu().GetOptionMask(item::kPulseSource), 13);
}

}  // namespace

namespace {

class TriggerMultiScopeTest : public TriggerPageTest {
protected:
    TriggerMultiScopeTest()
    {
        // Runs after the base fixture has been built, so rig_ is ready, and before the test body.
        // GoogleTest builds a new fixture for each test.
        Locked([&] { rig_.state.SetMultiScopeOn(); });
    }
};

// The trigger control takes the shared lock itself; a take while the page holds it would
// abort this test build.
TEST_F(TriggerMultiScopeTest, APulseGoesIntoTheEditedAcquisitionsSlot)
{
    SetSeconds(item::kLowLimit, 20e-9);
    SetSeconds(item::kUppLimit, 1e-6);
    Set(item::kWhenSel, 2);
    Set(item::kPulsePolarity, 1);
    // Choosing the type comes last, since this step carries the items set above into the slot;
    // there is no separate Apply.
    Choose(type::kPulse);
    EXPECT_EQ(rig_.trigger.GetAcqPulseOn(0), 1);
    EXPECT_EQ(rig_.trigger.GetAcqPolarity(0), 1);
    EXPECT_EQ(rig_.trigger.GetAcqCondition(0), 2);
    EXPECT_EQ(rig_.trigger.GetAcqTimeA(0), 20u);
    EXPECT_EQ(rig_.trigger.GetAcqTimeB(0), 1000u);
    // Going back to edge must switch the pulse condition of the slot off again.
    Choose(type::kEdge);
    EXPECT_EQ(rig_.trigger.GetAcqPulseOn(0), 0);
}

// Stopped, the sweep itself writes no register 0; only the restart after a key does.
TEST_F(TriggerMultiScopeTest, OnlyTheSelectKnobLeavesTheAcquisitionAlone)
{
    const uint16_t kRestart = 0;
    // With the run stopped, a growing count of register 0 writes points to the restart alone.
    Locked([&] { rig_.state.SetRunStatus(0, run_status::kStop); });
    struct Case {
        uint16_t key;
        bool restarts;
    };
    const Case cases[] = {{menu_key::kSelectLeft, false}, {menu_key::kSelectRight, false},
                          {menu_key::kSelect, false},     {menu_key::kSoftKey1 + 1, true}};
    for (const Case& c : cases) {
        const size_t before = WritesTo(kRestart);
        Locked([&] { Page().TriggerDispatch({c.key, 1, 0}); });
        EXPECT_EQ(WritesTo(kRestart) > before, c.restarts) << c.key;
    }
}

}  // namespace
