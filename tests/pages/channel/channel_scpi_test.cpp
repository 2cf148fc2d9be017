// The channel pages through their command tables, on the whole instrument in process: the
// real CH1 and CH2 pages in the page table, every command run as a job holding _SysMutex.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/vertical/vertical_tables.h"
#include "framework/tasks/settings_block.h"
#include "pages/channel/channel_page.h"
#include "pages/channel/channel_scpi.h"
#include "pages/system/system_scpi_rig.h"

namespace {

// Sends command lines through the rig and compares the replies. While the rig is set up, both
// channel pages are created, entered in the page table and given to the command engine. Tests then
// change settings with Send and read them back with Ask; where a reply can't show enough, they
// read the page or the parameters directly, inside rig_.Locked.
class ChannelScpiTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so ch1_ and ch2_ exist, still empty, before rig_ is
    // handed the callback that fills them.
    ChannelScpiTest()
        : rig_([this](InstrumentRig& instrument, scpi& engine) {
              ch1_ = std::make_unique<TaskForChannel>(kCh1Layout, instrument.services, instrument.system);
              ch2_ = std::make_unique<TaskForChannel>(kCh2Layout, instrument.services, instrument.system);
              // The command table goes in twice, here in the page's slot and below in the engine,
              // under the same id; a new page needs both.
              instrument.table[2] = {task_id::kCh1, "CH1", ch1_.get(), ChannelScpiTable(kCh1Layout)};
              instrument.table[3] = {task_id::kCh2, "CH2", ch2_.get(), ChannelScpiTable(kCh2Layout)};
              engine.RegisterTable(task_id::kCh1, ChannelScpiTable(kCh1Layout));
              engine.RegisterTable(task_id::kCh2, ChannelScpiTable(kCh2Layout));
          })
    {
    }

    std::string Ask(const std::string& line) { return rig_.Ask(line + "\n").value_or("<none>"); }
    void Send(const std::string& line) { rig_.Send(line + "\n"); }

    // Pages first: the rig's instrument refers to them until it is gone.
    std::unique_ptr<TaskForChannel> ch1_;
    std::unique_ptr<TaskForChannel> ch2_;
    SystemScpiRig rig_;
};

TEST_F(ChannelScpiTest, AFirstStartAnswersTheFactoryDefaults)
{
    // Channel 1 starts shown and selected, channel 2 neither. The CHANnel header without a number
    // must be answered too.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"CHANnel1:COUPling?", "DC\r\n"},       {"CHANnel1:BWLimit?", "FULL\r\n"},
        {"CHANnel1:INVert?", "0\r\n"},          {"CHANnel1:VERNier?", "0\r\n"},
        {"KEY:CH1:LOCK?", "0\r\n"},             {"CHANnel1:PROBe?", "1.000000e+00\r\n"},
        {"CHANnel1:PROBe:TYPe?", "VOLTs\r\n"},  {"CHANnel1:UNITs?", "VOLTs\r\n"},
        {"CHANnel1:DISPlay?", "1\r\n"},         {"KEY:CH1:LED?", "1\r\n"},
        {"CHANnel1:SELect?", "1\r\n"},          {"CHANnel2:DISPlay?", "0\r\n"},
        {"CHANnel2:SELect?", "0\r\n"},          {"CHANnel:COUPling?", "DC\r\n"},
        {"CHANnel2:PROBe?", "1.000000e+00\r\n"},
    };
    for (const auto& [query, reply] : cases)
        EXPECT_EQ(Ask(query), reply) << query;
}

TEST_F(ChannelScpiTest, KeywordsMatchWholeOrShortAndRefuseTheRest)
{
    Send("CHANnel1:COUPling AC");
    EXPECT_EQ(Ask("CHANnel1:COUPling?"), "AC\r\n");
    // AC is not the default, so reading AC again shows that the unknown word neither changed the
    // coupling nor reset it to DC.
    Send("CHANnel1:COUPling FOO");
    EXPECT_EQ(Ask("CHANnel1:COUPling?"), "AC\r\n");
    // G begins GND but is no accepted form of it, so the coupling stays AC.
    Send("CHANnel1:COUPling G");
    EXPECT_EQ(Ask("CHANnel1:COUPling?"), "AC\r\n");
    Send("CHANnel1:COUPling GND");
    EXPECT_EQ(Ask("CHANnel1:COUPling?"), "GND\r\n");
    Send("CHANnel1:BWLimit 20M");
    EXPECT_EQ(Ask("CHANnel1:BWLimit?"), "20M\r\n");
    Send("CHANnel1:UNITs WATTs");
    EXPECT_EQ(Ask("CHANnel1:UNITs?"), "WATTs\r\n");
    // VOLT, the capital letters of VOLTs, is accepted as its short form, while the reply gives the
    // whole word.
    Send("CHANnel1:UNITs VOLT");
    EXPECT_EQ(Ask("CHANnel1:UNITs?"), "VOLTs\r\n");
}

TEST_F(ChannelScpiTest, VoltageProbeKeywordsNumbersAndLimits)
{
    struct Case {
        const char* parameter;
        const char* reply;
    };
    // A number is a custom ratio, never a shortened keyword; text that is no number changes
    // nothing.
    const Case cases[] = {
        {"10X", "1.000000e+01\r\n"}, {"50000", "2.000000e+04\r\n"}, {"1", "1.000000e+00\r\n"},
        {"0.001X", "1.000000e-03\r\n"}, {"abc", "1.000000e-03\r\n"}, {"-1", "1.000000e-03\r\n"},
        {"10", "1.000000e+01\r\n"},  {"1X", "1.000000e+00\r\n"},
    };
    // The cases share one page and run in order: abc and -1 are refused, so they read back the
    // 0.001 left by the case before them. 50000 is not refused but lowered to 20000.
    for (const Case& c : cases) {
        Send(std::string("CHANnel1:PROBe ") + c.parameter);
        EXPECT_EQ(Ask("CHANnel1:PROBe?"), c.reply) << c.parameter;
    }
    // The last case left the probe on 1X, which has the same ratio as a custom 1. The reply can't
    // tell them apart, so the item's value is checked as well.
    Send("CHANnel1:PROBe 1");
    EXPECT_EQ(rig_.Locked([&] { return ch1_->ItemValue(channel_item::kVoltProbe); }), kCustomProbeCode);
}

TEST_F(ChannelScpiTest, CurrentProbeRatiosAndSensitivityLimits)
{
    // Choosing the unit also switches the probe type, and with it the ratio, here to the current
    // probe's 200.
    Send("CHANnel2:UNITs AMPeres");
    EXPECT_EQ(Ask("CHANnel2:PROBe:TYPe?"), "AMPeres\r\n");
    EXPECT_EQ(Ask("CHANnel2:UNITs?"), "AMPeres\r\n");
    EXPECT_EQ(Ask("CHANnel2:PROBe?"), "2.000000e+02\r\n");
    struct Case {
        const char* parameter;
        const char* reply;
    };
    // A keyword names a sensitivity and the reply is its inverse: 10 mV/A gives 1000 / 10 = 100.
    // Unlike the voltage probe, which refuses -1, a number out of range is moved to the nearest
    // limit, so 0 and -5 both become 0.001.
    const Case cases[] = {
        {"10mV/A", "1.000000e+02\r\n"}, {"10", "1.000000e+01\r\n"}, {"0", "1.000000e-03\r\n"},
        {"-5", "1.000000e-03\r\n"},     {"2e7", "2.000000e+04\r\n"}, {"3e7", "2.000000e+04\r\n"},
    };
    for (const Case& c : cases) {
        Send(std::string("CHANnel2:PROBe ") + c.parameter);
        EXPECT_EQ(Ask("CHANnel2:PROBe?"), c.reply) << c.parameter;
    }
    // Back on volts the ratio is 1 again: the current ratios set above did not touch the voltage
    // probe's own.
    Send("CHANnel2:PROBe:TYPe VOLTs");
    EXPECT_EQ(Ask("CHANnel2:UNITs?"), "VOLTs\r\n");
    EXPECT_EQ(Ask("CHANnel2:PROBe?"), "1.000000e+00\r\n");
}

TEST_F(ChannelScpiTest, EachCustomValueKeepsItsOwnParameter)
{
    Send("CHANnel2:UNITs AMPeres");
    Send("CHANnel2:PROBe 4");
    Send("CHANnel2:PROBe:TYPe VOLTs");
    Send("CHANnel2:PROBe 50");
    auto& params = rig_.instrument.params;
    // Custom values are stored as the bits of a float. The voltage ratio 50 is kept as it is.
    EXPECT_EQ(rig_.Locked([&] { return params.GetU32(kCh2Layout.params.voltCustom); }), std::bit_cast<uint32_t>(50.0f));
    // The current ratio 4 is kept as a sensitivity, 1000 / 4 = 250, and survives the later switch
    // to volts.
    EXPECT_EQ(rig_.Locked([&] { return params.GetU32(kCh2Layout.params.currentCustom); }),
              std::bit_cast<uint32_t>(250.0f));
}

TEST_F(ChannelScpiTest, SettingsBlockRoundTripsAndRefusesListValuesOutsideTheirOptions)
{
    Send("CHANnel1:COUPling AC");
    std::vector<uint8_t> saved(kSettingsBlockBytes);
    TaskMessage save{};
    save.transfer.buffer = saved;
    rig_.Locked([&] { ch1_->SaveLoadSetup(&save); });
    // 348 bytes: the 10-byte tag, 336 bytes of values at 8 bytes each, and 2 more.
    ASSERT_EQ(save.transfer.offset, 12u + 336u);
    const std::string tag = "TASK-CH1\r\n";
    ASSERT_EQ(std::memcmp(saved.data(), tag.data(), tag.size()), 0);
    EXPECT_EQ(saved[tag.size()], 1);

    // Takes the block by value, so `saved` stays intact for the next load. The size it announces
    // is that of the full save, whatever the block's real length.
    const auto load = [&](std::vector<uint8_t> block) {
        TaskMessage msg{};
        msg.transfer.mode = kSetupLoad;
        msg.transfer.size = save.transfer.offset;
        msg.transfer.buffer = block;
        rig_.Locked([&] { ch1_->SaveLoadSetup(&msg); });
        return msg.transfer.status;
    };
    // Moves the coupling off the saved AC, so that reading AC after the load shows the block was
    // applied.
    Send("CHANnel1:COUPling DC");
    EXPECT_EQ(load(saved), 0);
    EXPECT_EQ(Ask("CHANnel1:COUPling?"), "AC\r\n");

    Send("CHANnel1:COUPling DC");
    // The block holds AC and the page DC. DC must remain even when the bad value belongs to lib,
    // since one bad value refuses the whole block.
    for (const int32_t item : {kCh1Layout.items.lib, channel_item::kCoupling}) {
        std::vector<uint8_t> bad = saved;
        bad[tag.size() + static_cast<size_t>(item) * 8] = item == channel_item::kCoupling ? 3 : 40;
        EXPECT_EQ(load(bad), -1) << item;
        EXPECT_EQ(Ask("CHANnel1:COUPling?"), "DC\r\n") << item;
    }
    std::vector<uint8_t> saved2 = saved;
    // Only 110 bytes remain while the message still announces 348.
    saved2.resize(tag.size() + 100);
    EXPECT_EQ(load(saved2), -1);
}

TEST_F(ChannelScpiTest, DisplayAndSelectGoThroughTheChannelKey)
{
    // Channel 2 is off, so the command posts its channel key, 41. Channel 1 is already on, so the
    // same command posts nothing.
    Send("CHANnel2:DISPlay ON");
    EXPECT_EQ(rig_.TakeKeys(), (std::vector<PostedKey>{{41, 0}}));
    Send("CHANnel1:DISPlay ON");
    EXPECT_TRUE(rig_.TakeKeys().empty());
    // Channel 1 is selected from the start, yet SELect still posts its key.
    Send("CHANnel1:SELect");
    EXPECT_EQ(rig_.TakeKeys(), (std::vector<PostedKey>{{40, 0}}));
    Send("KEY:CH1:LOCK ON");
    EXPECT_EQ(Ask("KEY:CH1:LOCK?"), "1\r\n");
}

}  // namespace
