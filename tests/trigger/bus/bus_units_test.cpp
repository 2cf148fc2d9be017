// The RS232 and I2C units' item handlers on the real Trigger page.

#include <gtest/gtest.h>

#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;

// A key press with its step count; the tests use the count for a knob turned several steps at
// once. The third member stays 0.
constexpr KeyArg Key(uint16_t code, uint16_t count = 1) { return {code, count, 0}; }
constexpr uint16_t kKeyF2 = 34;

// Drives the page the way the menu does, by item id and key. The helpers that call the page or set
// flags do so inside Locked, and each call takes the lock for itself, so no lock is held between
// two presses.
class BusUnitsTest : public TriggerPageTest {
protected:
    void Press(int32_t itemId, KeyArg key)
    {
        Locked([&] { Page().OnItem(itemId, key); });
    }
    bool Disabled(int32_t itemId)
    {
        return Locked([&] { return Page().IsItemDisabled(itemId); });
    }
    void SetFlags(int32_t itemId, uint64_t flags)
    {
        Locked([&] { Menu().SetItemFlags(itemId, flags); });
    }
    bool Selected(int32_t itemId) { return (Menu().GetItemFlags(itemId) & menu_flag::kKnobSelected) != 0; }
};

TEST_F(BusUnitsTest, TheCustomBaudRateIsUsableOnlyWithItsOption)
{
    // The custom option 14 comes twice, so the item has to become usable again after it was
    // disabled, not just start out usable.
    for (const auto& [option, usable] : {std::pair{14u, true}, std::pair{13u, false}, std::pair{14u, true}}) {
        Set(item::kRs232Baud, option);
        // A press without a key changes no value; it runs the item's handler, which brings the
        // dependent items in line with the value just set.
        Press(item::kRs232Baud, kNoKey);
        EXPECT_EQ(!Disabled(item::kRs232SpecialBps), usable) << option;
    }
    // Seven steps down from 3 would give -4; the rate stops at its lower limit of 1 and does not
    // wrap.
    Set(item::kRs232SpecialBps, 3);
    Press(item::kRs232SpecialBps, Key(menu_key::kSelectLeft, 7));
    EXPECT_EQ(Value(item::kRs232SpecialBps), 1u);
    // The baud item's handler is not run here, yet the rate must stay at 1: its own handler
    // refuses the step under option 2.
    Set(item::kRs232Baud, 2);
    Press(item::kRs232SpecialBps, Key(menu_key::kSelectRight));
    EXPECT_EQ(Value(item::kRs232SpecialBps), 1u);
}

TEST_F(BusUnitsTest, TheCompareByteStepsAtMostFiveAndWraps)
{
    Set(item::kRs232When, 3);
    Press(item::kRs232When, kNoKey);
    EXPECT_FALSE(Disabled(item::kRs232Data));
    EXPECT_TRUE(Selected(item::kRs232Data));
    struct Case {
        uint32_t from;
        KeyArg key;
        uint32_t to;
    };
    // Eight steps from 250 count as five and give 255. One step up from 255 wraps to 0 and one
    // step down from 0 wraps to 255. Select alone leaves the value, so the last case ends with the
    // 10 that the check on the disabled item relies on.
    for (const Case& c : {Case{250, Key(menu_key::kSelectRight, 8), 255}, Case{255, Key(menu_key::kSelectRight), 0},
                          Case{0, Key(menu_key::kSelectLeft), 255}, Case{10, Key(menu_key::kSelect), 10}}) {
        Set(item::kRs232Data, c.from);
        Press(item::kRs232Data, c.key);
        EXPECT_EQ(Value(item::kRs232Data), c.to) << c.from;
    }
    Set(item::kRs232When, 1);
    Press(item::kRs232When, kNoKey);
    EXPECT_TRUE(Disabled(item::kRs232Data));
    Press(item::kRs232Data, Key(menu_key::kSelectRight));
    EXPECT_EQ(Value(item::kRs232Data), 10u);
}

TEST_F(BusUnitsTest, TheI2cAddressWrapsInItsWidth)
{
    Press(item::kI2cAddrHex, Key(kKeyF2));
    struct Case {
        uint32_t mode;
        uint16_t from;
        uint16_t key;
        uint16_t to;
    };
    // Mode 0 holds 7 bits, so 0x7F steps up to 0. Mode 1 holds 10 bits, so 0 steps down to 0x3FF,
    // while 0x3FE steps up to 0x3FF without wrapping.
    for (const Case& c : {Case{0, 0x7F, menu_key::kSelectRight, 0}, Case{1, 0, menu_key::kSelectLeft, 0x3FF},
                          Case{1, 0x3FE, menu_key::kSelectRight, 0x3FF}}) {
        // The mode is set before the address, since 0x3FE fits only the wider mode.
        Set(item::kI2cAddrMode, c.mode);
        Locked([&] { Page().SetI2cAddress(c.from); });
        Press(item::kI2cAddrHex, Key(c.key));
        // The pattern and the value shown in the menu are stored apart, so both must follow the
        // step.
        EXPECT_EQ(Page().BusPatterns().i2cAddress, c.to) << c.from;
        EXPECT_EQ(Value(item::kI2cAddrHex), c.to) << c.from;
    }
}

TEST_F(BusUnitsTest, TheI2cWhenEnablesAddressAndDataItems)
{
    struct Case {
        uint32_t when;
        bool address;
        bool data;
    };
    // The four values cover each combination: address alone, data alone, both and neither.
    for (const Case& c : {Case{4, true, false}, Case{5, false, true}, Case{6, true, true}, Case{0, false, false}}) {
        Set(item::kI2cWhen, c.when);
        Press(item::kI2cWhen, kNoKey);
        EXPECT_EQ(!Disabled(item::kI2cAddrHex), c.address) << c.when;
        EXPECT_EQ(!Disabled(item::kI2cDataHex), c.data) << c.when;
    }
}

TEST_F(BusUnitsTest, TheI2cDataEditorWalksTheBytesAndLeavesAtItsExit)
{
    Page().BusPatterns().i2cData = {0x01, 0x0F, 0x10, 0xAB, 0xFF};
    Set(item::kI2cDataBytes, 4);
    Press(item::kI2cDataBytes, kNoKey);
    // With its flags cleared the item is not selected, so the first PAUSE only selects it and the
    // second opens the editor.
    SetFlags(item::kI2cDataHex, 0);
    Press(item::kI2cDataHex, Key(menu_key::kPause));
    EXPECT_EQ(Page().IsI2cHexEditOpen(), 0);
    EXPECT_TRUE(Selected(item::kI2cDataHex));
    Press(item::kI2cDataHex, Key(menu_key::kPause));
    EXPECT_EQ(Page().IsI2cHexEditOpen(), 1);
    // The cursor starts on the first position, so one step left reaches the exit and one step
    // right brings it back. Select then starts editing, and a step left lowers the first byte from
    // 0x01 to 0x00.
    Press(item::kI2cDataHex, Key(menu_key::kSelectLeft));
    EXPECT_EQ(Page().I2cEditor().exitFlag, 1);
    Press(item::kI2cDataHex, Key(menu_key::kSelectRight));
    Press(item::kI2cDataHex, Key(menu_key::kSelect));
    Press(item::kI2cDataHex, Key(menu_key::kSelectLeft));
    EXPECT_EQ(Page().BusPatterns().i2cData[0], 0x00);
    // Ends editing, so that the next step left moves the cursor to the exit again and does not
    // change the byte. Select on the exit closes the editor.
    Press(item::kI2cDataHex, Key(menu_key::kSelect));
    Press(item::kI2cDataHex, Key(menu_key::kSelectLeft));
    Press(item::kI2cDataHex, Key(menu_key::kSelect));
    EXPECT_EQ(Page().IsI2cHexEditOpen(), 0);
}

}  // namespace
