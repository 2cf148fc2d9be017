// The Display page's knob items, settings and commands on a started instrument.

#include <gtest/gtest.h>

#include "acquisition/hw_commands/hw_cmd_queue.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/settings_block.h"
#include "pages/display/display_default_fixture.h"
#include "pages/display/waveform_xfer_settings.h"

namespace {

namespace item = display_item;

// Works the Display page in three ways and reads the item values back. Knob calls one item's
// handler directly, Key goes through the page's message handling, where the knob focus decides
// which item a turn reaches, and Set runs a command from the page's table. The settings tests also
// save and load whole blocks, or write raw parameters and run Init again.
constexpr uint16_t kGridSoftKey = 35;
constexpr uint16_t kWaveSoftKey = 36;
constexpr uint16_t kBacklightSoftKey = 37;

class DisplayPageTest : public DisplayDefaultTest {
protected:
    // Passes over the knob focus, so any item can be stepped without selecting it first.
    void Knob(void (TaskForDisplay::*handler)(KeyArg), uint16_t code, uint16_t count)
    {
        Locked([&] { (display_.*handler)(KeyArg{code, count, 0}); });
    }
    bool Focused(int32_t itemId)
    {
        return menu_flag::Has(display_.Menu().GetItemFlags(itemId), menu_flag::kKnobSelected);
    }
    // A null parameter stands for a command sent without one.
    void Set(const char* pattern, const char* parameter) { Command(TaskForDisplay::ScpiTable(), pattern, parameter); }
};

TEST_F(DisplayPageTest, TheKnobStepsAtMostThreeAndStaysInRange)
{
    struct Case {
        void (TaskForDisplay::*handler)(KeyArg);
        int32_t itemId;
        uint32_t start;
        uint16_t code;
        uint16_t count;
        uint32_t expected;
    };
    // One turn moves the two brightness items by three at most, so a count of 9 takes 50 to 53.
    // The range is applied after that: 2 less 3 ends at 1. The backlight moves by one whatever the
    // count, 50 to 51 for a count of 5, and stays within 10 to 100.
    const Case cases[] = {
        {&TaskForDisplay::OnGridBright, item::kGridBright, 98, menu_key::kSelectRight, 3, 100},
        {&TaskForDisplay::OnGridBright, item::kGridBright, 2, menu_key::kSelectLeft, 5, 1},
        {&TaskForDisplay::OnGridBright, item::kGridBright, 50, menu_key::kSelectRight, 9, 53},
        {&TaskForDisplay::OnWaveBright, item::kWaveBright, 50, menu_key::kSelectLeft, 2, 48},
        {&TaskForDisplay::OnBackLight, item::kBackLight, 50, menu_key::kSelectRight, 5, 51},
        {&TaskForDisplay::OnBackLight, item::kBackLight, 10, menu_key::kSelectLeft, 1, 10},
        {&TaskForDisplay::OnBackLight, item::kBackLight, 100, menu_key::kSelectRight, 1, 100},
    };
    for (const Case& c : cases) {
        SetValue(display_, c.itemId, c.start);
        Knob(c.handler, c.code, c.count);
        EXPECT_EQ(Value(display_, c.itemId), c.expected) << c.itemId << " from " << c.start;
    }
    EXPECT_EQ(rig_.state.GetBacklight(), 100) << "the follower's level follows the item";
}

TEST_F(DisplayPageTest, SoftKeysMoveTheKnobFocus)
{
    // The grid brightness holds the focus before any soft key is pressed.
    EXPECT_TRUE(Focused(item::kGridBright));
    Key(display_, kBacklightSoftKey);
    EXPECT_TRUE(Focused(item::kBackLight));
    EXPECT_FALSE(Focused(item::kGridBright));
    // The turn reaches only the focused item: the backlight goes from 50 to 51 and the grid
    // brightness stays at 50.
    Key(display_, menu_key::kSelectRight);
    EXPECT_EQ(Value(display_, item::kBackLight), 51u);
    EXPECT_EQ(Value(display_, item::kGridBright), 50u);
    Key(display_, kWaveSoftKey);
    EXPECT_TRUE(Focused(item::kWaveBright));
    EXPECT_FALSE(Focused(item::kBackLight));
    Key(display_, kGridSoftKey);
    EXPECT_TRUE(Focused(item::kGridBright));
    EXPECT_FALSE(Focused(item::kWaveBright));
}

TEST_F(DisplayPageTest, ColorOffDisablesColorInvert)
{
    const auto greyed = [&] { return menu_flag::Has(display_.Menu().GetItemFlags(item::kColorInvert), menu_flag::kGreyed); };
    EXPECT_TRUE(greyed()) << "Color is off by default";
    // The switch takes words as well as digits, ON here and 0 below, and the greying follows at
    // once.
    Set("DISPlay:COLOR", "ON");
    EXPECT_FALSE(greyed());
    Set("DISPlay:COLOR", "0");
    EXPECT_TRUE(greyed());
}

TEST_F(DisplayPageTest, CommandsReplyAndRefuseAsTheyShould)
{
    struct Case {
        const char* pattern;
        const char* parameter;
        int32_t itemId;
        uint32_t expected;
    };
    // The cases run in order on one page. 250 is lowered to 100 and 0 raised to 1, and then abc
    // and the missing parameter leave that 1 in place: a number out of range is limited, while
    // text that is no number is ignored. The backlight's lower limit is 10, so 5 becomes 10.
    const Case cases[] = {
        {"DISPlay:GRID:BRIGhtness", "250", item::kGridBright, 100},
        {"DISPlay:GRID:BRIGhtness", "0", item::kGridBright, 1},
        {"DISPlay:GRID:BRIGhtness", "abc", item::kGridBright, 1},
        {"DISPlay:GRID:BRIGhtness", nullptr, item::kGridBright, 1},
        {"DISPlay:WAVE:BRIGhtness", "77", item::kWaveBright, 77},
        {"SYSTem:BRIGhtness", "5", item::kBackLight, 10},
        {"DISPlay:GRAD:TIME", "1s", item::kPersist, 5},
        {"DISPlay:GRAD:TIME", "1", item::kPersist, 5},
        {"DISPlay:GRAD:TIME", "100MS", item::kPersist, 2},
        {"DISPlay:GRAD:TIME", "INF", item::kPersist, 10},
        {"DISPlay:FORMat", "DOTS", item::kType, 1},
        {"DISPlay:FORMat", "VECTORS", item::kType, 0},
        {"DISPlay:FORMat", "LINES", item::kType, 0},
        {"DISPlay:GRID", "CROSS", item::kGraticule, 2},
        {"SYSTem:MNUDisplay", "20S", item::kMenuTims, 2},
        {"SYSTem:MNUDisplay", "1", item::kMenuTims, 1},
        {"DISPlay:TRANsparent", "OFF", item::kTransparent, 0},
    };
    for (const Case& c : cases) {
        Set(c.pattern, c.parameter);
        EXPECT_EQ(Value(display_, c.itemId), c.expected) << c.pattern << " " << (c.parameter ? c.parameter : "(none)");
    }
    // The menu time and the transparency must reach the run state too, not just the menu items.
    EXPECT_EQ(rig_.state.GetMenuTimeout(), 1);
    EXPECT_EQ(rig_.state.GetMenuTransparent(), 0);
}

TEST_F(DisplayPageTest, TransferSettingsStayInTheirRanges)
{
    // These settings are reached without going through the instrument and can outlive it, so the
    // test starts from their defaults and puts the defaults back at the end.
    WaveformXfer() = WaveformXferSettings{};
    struct Case {
        const char* pattern;
        const char* parameter;
        int32_t WaveformXferSettings::*field;
        int32_t expected;
    };
    // The start is limited to 1 to 1400, while x changes nothing. Sources count from 0, so CHAN2
    // is 1, and the refused CHANnel3 leaves that 1 standing.
    const Case cases[] = {
        {"WAVeform:STARt", "5000", &WaveformXferSettings::start, 1400},
        {"WAVeform:STARt", "-3", &WaveformXferSettings::start, 1},
        {"WAVeform:STARt", "x", &WaveformXferSettings::start, 1},
        {"WAVeform:STOP", "700", &WaveformXferSettings::stop, 700},
        {"WAVeform:SOURce", "CHAN2", &WaveformXferSettings::source, 1},
        {"WAVeform:SOURce", "CHANnel3", &WaveformXferSettings::source, 1},
        {"WAVeform:FORMat", "ASCii", &WaveformXferSettings::format, 2},
    };
    for (const Case& c : cases) {
        Set(c.pattern, c.parameter);
        EXPECT_EQ(WaveformXfer().*c.field, c.expected) << c.pattern << " " << c.parameter;
    }
    // The number of points is refused when out of range, not limited like the start, so the
    // default 1000 stays. 70000 cut to 16 bits would be 4464, which must not get through either.
    for (const char* refused : {"70000", "0", "-1", "many"}) {
        Set("WAVeform:POINts", refused);
        EXPECT_EQ(WaveformXfer().points, 1000) << refused;
    }
    Set("WAVeform:POINts", "65535");
    EXPECT_EQ(WaveformXfer().points, 65535);
    WaveformXfer() = WaveformXferSettings{};
}

TEST_F(DisplayPageTest, ALoadedBlockWithAListValuePastItsOptionsIsRefusedWhole)
{
    Set("DISPlay:GRID:BRIGhtness", "80");
    std::vector<uint8_t> block(kSettingsBlockBytes);
    TaskMessage save{};
    save.transfer.mode = kSetupSave;
    save.transfer.buffer = block;
    Locked([&] { display_.SaveLoadSetup(&save); });
    ASSERT_EQ(save.transfer.status, 0);
    // 128 bytes: a 14-byte tag, 112 bytes for 14 values of 8 bytes each, and 2 more. The patched
    // byte below is found with the same 14 and 8.
    ASSERT_EQ(save.transfer.offset, 12u + 2 + 112 + 2);

    // Works on a copy of the block, so the good one can still be loaded after the bad one.
    const auto load = [&](std::vector<uint8_t> bytes) {
        TaskMessage msg{};
        msg.transfer.mode = kSetupLoad;
        msg.transfer.size = save.transfer.offset;
        msg.transfer.buffer = bytes;
        Locked([&] { display_.SaveLoadSetup(&msg); });
        return msg.transfer.status;
    };
    // The block holds 80 and the page now 20, so the value read after a load tells whether the
    // block was applied.
    Set("DISPlay:GRID:BRIGhtness", "20");
    std::vector<uint8_t> bad = block;
    bad[14 + item::kPersist * 8] = 12;  // one past "DSO"
    EXPECT_EQ(load(bad), -1);
    EXPECT_EQ(Value(display_, item::kGridBright), 20u) << "nothing of a refused block applies";
    EXPECT_EQ(load(block), 0);
    EXPECT_EQ(Value(display_, item::kGridBright), 80u);
}

TEST_F(DisplayPageTest, StoredValuesOutOfRangeLoadAsTheDefaults)
{
    // Writes the stored parameters behind the page's back and has Init read them again. 0 lies
    // below the grid's minimum of 1, 40 past the persist list's last value, 11, and 3 below the
    // backlight's minimum of 10. Each falls back to its default and not to the nearest limit: a
    // command would turn a backlight of 3 into 10, but here it becomes 50.
    Locked([&] {
        rig_.params.PutU8(215, 0);
        rig_.params.PutU8(217, 40);
        rig_.params.PutU8(273, 3);
        display_.Init();
    });
    EXPECT_EQ(Value(display_, item::kGridBright), 50u);
    EXPECT_EQ(Value(display_, item::kPersist), 0u);
    EXPECT_EQ(Value(display_, item::kBackLight), 50u);
}

}  // namespace
