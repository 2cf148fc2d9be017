// The CH1 and CH2 pages over scopeapp's SCPI port, on a first start from a blank EEPROM with
// both inputs silent. One instance serves the suite; each case leaves the channels as it found
// them. A second suite stops and restarts its own instance to see what the settings survive.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <optional>
#include <utility>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"

namespace {

using namespace std::chrono_literals;

// Set commands bring no reply to wait for, so this pause lets one take effect before the next
// query, FPGA read or EEPROM read.
constexpr auto kKeySettle = 300ms;
constexpr int kReplyMs = 2000;
constexpr int kBlockMs = 15000;
constexpr int kChannelSelectReg = 2;
constexpr int kInvertReg = 204;
constexpr std::string_view kCh1BlockTag = "TASK-CH1\r\n";
constexpr size_t kChannelValueBytes = 336;
constexpr size_t kLibValueAt = 22 * 8;  // CH1's Lib item, eight value bytes per item

constexpr const char* kSilentInputs = R"("fpga": {"log_writes": true}, "signals": {"ch1": {"shape": "off"},)"
                                      R"( "ch2": {"shape": "off"}})";

// The base takes this class as its template argument, the usual way for it to reach the static
// Prepare. The client and the instance are static and outlive a case, so a setting left changed
// would show up in the next one.
class ChannelE2eTest : public SharedScopeAppTest<ChannelE2eTest> {
public:
    static void Prepare(ScopeAppInstance& scope) { scope.WriteBoardJson(kSilentInputs); }

protected:
    // A fatal assertion in a helper leaves only the helper: the failure is recorded, but the
    // calling test goes on.
    static void Send(const std::string& command)
    {
        ASSERT_TRUE(client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(kKeySettle);
    }
    static std::string FpgaState() { return scope_->Simctl({"fpga", "state"}).out; }
    static std::string Eeprom() { return ReadWholeFile(scope_->Root() / "sim" / "eeprom.bin"); }
};

TEST_F(ChannelE2eTest, FirstStartShowsTheDefaults)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CHANnel1:COUPling?", "DC\r\n"},       {"CHANnel1:BWLimit?", "FULL\r\n"},
        {"CHANnel1:INVert?", "0\r\n"},          {"CHANnel1:VERNier?", "0\r\n"},
        {"KEY:CH1:LOCK?", "0\r\n"},             {"CHANnel1:PROBe?", "1.000000e+00\r\n"},
        {"CHANnel1:PROBe:TYPe?", "VOLTs\r\n"},  {"CHANnel1:UNITs?", "VOLTs\r\n"},
        {"CHANnel1:DISPlay?", "1\r\n"},         {"KEY:CH1:LED?", "1\r\n"},
        {"CHANnel1:SELect?", "1\r\n"},          {"CHANnel2:DISPlay?", "0\r\n"},
        {"KEY:CH2:LED?", "0\r\n"},              {"CHANnel2:SELect?", "0\r\n"},
        {"CHANnel:COUPling?", "DC\r\n"},        {"CHANnel2:PROBe?", "1.000000e+00\r\n"},
    };
    for (const auto& [query, reply] : cases)
        Expect(query, reply);
    const std::string eeprom = Eeprom();
    ASSERT_GT(eeprom.size(), 123u);
    // The EEPROM holds a code for the ratio, here 3 for 1X, and not the ratio itself. CH2's byte
    // lies 25 after CH1's.
    EXPECT_EQ(eeprom[98], 3) << "CH1's stored probe is 1X";
    EXPECT_EQ(eeprom[123], 3) << "CH2's stored probe is 1X";
}

TEST_F(ChannelE2eTest, CouplingAndBandwidthReachTheFrontEnd)
{
    Send("CHANnel1:COUPling AC");
    Expect("CHANnel1:COUPling?", "AC\r\n");
    EXPECT_NE(FpgaState().find("ch1_coupling AC"), std::string::npos) << FpgaState();
    // A refused word must leave the setting alone. AC is not the default, so a fall back to DC
    // would be noticed too.
    Send("CHANnel1:COUPling FOO");
    Expect("CHANnel1:COUPling?", "AC\r\n");
    Send("CHANnel1:BWLimit 20M");
    Expect("CHANnel1:BWLimit?", "20M\r\n");
    EXPECT_NE(FpgaState().find("ch1_bw_limit 1"), std::string::npos) << FpgaState();
    Send("CHANnel1:BWLimit 20");
    Expect("CHANnel1:BWLimit?", "20M\r\n");
    Send("CHANnel1:BWLimit FULL");
    Send("CHANnel1:COUPling DC");
    Expect("CHANnel1:COUPling?", "DC\r\n");
    EXPECT_NE(FpgaState().find("ch1_bw_limit 0"), std::string::npos) << FpgaState();
}

TEST_F(ChannelE2eTest, VoltageProbeTakesKeywordsAndRatios)
{
    struct Case {
        const char* parameter;
        const char* probe;
        const char* scale;  // nullptr: not asked
    };
    // The rows run in order and build on each other: "abc" must still answer 1.000000e-03, the
    // value from the row before. 50000 is held at 20000. The closing 1X row returns the channel to
    // its default.
    const Case cases[] = {
        {"10X", "1.000000e+01\r\n", "1.000000e+01\r\n"},
        {"50000", "2.000000e+04\r\n", nullptr},
        {"1", "1.000000e+00\r\n", nullptr},  // a custom ratio of 1, not the 10X keyword
        {"0.001X", "1.000000e-03\r\n", nullptr},
        {"abc", "1.000000e-03\r\n", nullptr},  // refused: unchanged
        {"1X", "1.000000e+00\r\n", "1.000000e+00\r\n"},
    };
    for (const Case& c : cases) {
        Send(std::string("CHANnel1:PROBe ") + c.parameter);
        Expect("CHANnel1:PROBe?", c.probe);
        // The scale follows the probe ratio: 1 at 1X reads 10 after 10X, with no scale command
        // sent.
        if (c.scale != nullptr)
            Expect("CHANnel1:SCALe?", c.scale);
    }
}

TEST_F(ChannelE2eTest, CurrentProbeKeepsItsOwnCustomSensitivity)
{
    Send("CHANnel2:UNITs AMPeres");
    Expect("CHANnel2:PROBe:TYPe?", "AMPeres\r\n");
    Expect("CHANnel2:UNITs?", "AMPeres\r\n");
    // The reply is in amperes per volt, 1000 / sensitivity in mV/A: 200 stands for 5 mV/A.
    Expect("CHANnel2:PROBe?", "2.000000e+02\r\n");
    // A value with the unit is a sensitivity, a bare number is a ratio: "10mV/A" answers 100, "10"
    // answers 10. For "0" and "-5" the sensitivity stops at 1e6 mV/A, and 1000 / 1e6 = 0.001. "4"
    // comes last because the EEPROM check below expects its 250 mV/A.
    const std::pair<const char*, const char*> cases[] = {
        {"10mV/A", "1.000000e+02\r\n"},
        {"10", "1.000000e+01\r\n"},
        {"0", "1.000000e-03\r\n"},   // the 1e6 mV/A limit, without a division by zero
        {"-5", "1.000000e-03\r\n"},  // held at the limit
        {"4", "4.000000e+00\r\n"},  // 250 mV/A
    };
    for (const auto& [parameter, probe] : cases) {
        Send(std::string("CHANnel2:PROBe ") + parameter);
        Expect("CHANnel2:PROBe?", probe);
    }
    Send("CHANnel2:PROBe:TYPe VOLTs");
    Send("CHANnel2:PROBe 50");
    Expect("CHANnel2:PROBe?", "5.000000e+01\r\n");
    // Each custom value has a parameter of its own, an IEEE single, most significant byte first.
    const std::string eeprom = Eeprom();
    ASSERT_GT(eeprom.size(), 378u);
    // The explicit length 4 keeps the zero bytes, at which a plain C string would end. 0x42480000
    // is 50.0 and 0x437A0000 is 250.0, so the current value is stored in mV/A, not as the ratio 4.
    EXPECT_EQ(eeprom.substr(127, 4), std::string("\x42\x48\x00\x00", 4)) << "voltage custom 50";
    EXPECT_EQ(eeprom.substr(375, 4), std::string("\x43\x7A\x00\x00", 4)) << "current custom 250";
    // Back on amperes the reply is 4 again, although the voltage probe was set to 50 in between.
    Send("CHANnel2:PROBe:TYPe AMPeres");
    Expect("CHANnel2:PROBe?", "4.000000e+00\r\n");
    Send("CHANnel2:PROBe:TYPe VOLTs");
    Send("CHANnel2:PROBe 1X");
    Expect("CHANnel2:PROBe?", "1.000000e+00\r\n");
}

TEST_F(ChannelE2eTest, OnSelectAndOffMoveTheSelection)
{
    // Turning a channel on also selects it. CHSEL? counts from zero: 1 is CH2, 0 is CH1, and 0xFF
    // means that no channel is selected.
    Send("CHANnel2:DISPlay ON");
    Expect("CHANnel2:DISPlay?", "1\r\n");
    Expect("KEY:CH2:LED?", "1\r\n");
    Expect("CHANnel2:SELect?", "1\r\n");
    Expect("CHSEL?", "1\r\n");
    EXPECT_EQ(LastFpgaWrite(scope_->Root(), kChannelSelectReg), 1);
    EXPECT_NE(scope_->Simctl({"panel", "leds"}).out.find("CH2"), std::string::npos);
    Send("CHANnel1:SELect");
    Expect("CHSEL?", "0\r\n");
    Expect("CHANnel2:DISPlay?", "1\r\n");
    Send("CHANnel2:DISPlay OFF");
    Expect("CHANnel2:DISPlay?", "0\r\n");
    // CH2 is already off, so this leaves no channel for the selection to move to.
    Send("CHANnel1:DISPlay OFF");
    Expect("CHSEL?", "0xFF\r\n");
    Send("CHANnel1:DISPlay ON");
    Expect("CHANnel1:DISPlay?", "1\r\n");
    Expect("CHSEL?", "0\r\n");
}

TEST_F(ChannelE2eTest, InvertReachesTheFpgaAndTheKeyLockHoldsThePanel)
{
    Send("CHANnel1:INVert ON");
    Expect("CHANnel1:INVert?", "1\r\n");
    EXPECT_EQ(LastFpgaWrite(scope_->Root(), kInvertReg) & 1, 1);
    Send("CHANnel1:INVert OFF");
    Expect("CHANnel1:INVert?", "0\r\n");
    EXPECT_EQ(LastFpgaWrite(scope_->Root(), kInvertReg) & 1, 0);

    Send("KEY:CH1:LOCK ON");
    Expect("KEY:CH1:LOCK?", "1\r\n");
    // The exit code is checked so that a failed simctl call isn't taken for a working lock.
    EXPECT_EQ(scope_->Simctl({"panel", "press", "CH1"}).exitCode, 0);
    std::this_thread::sleep_for(kKeySettle);
    Expect("CHANnel1:DISPlay?", "1\r\n");
    Send("KEY:CH1:LOCK OFF");
    Expect("KEY:CH1:LOCK?", "0\r\n");
}

TEST_F(ChannelE2eTest, ChannelBlockTravelsInTheSettingsAndABadOneIsRefused)
{
    Send("CHANnel1:COUPling AC");
    const std::string saved = ReadSettingsPayload(*client_, kBlockMs);
    const size_t tag = saved.find(kCh1BlockTag);
    ASSERT_NE(tag, std::string::npos);
    const size_t values = tag + kCh1BlockTag.size();
    ASSERT_GE(saved.size(), values + kChannelValueBytes + 2);
    // Coupling is the first item, and AC is 1 in eight bytes, low byte first.
    EXPECT_EQ(saved.substr(values, 8), std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ(saved.substr(values + kChannelValueBytes, 2), "\r\n");

    Send("CHANnel1:COUPling DC");
    ASSERT_TRUE(SendSettingsPayload(*client_, saved));
    std::this_thread::sleep_for(2s);
    Expect("CHANnel1:COUPling?", "AC\r\n");

    std::string bad = saved;
    // This is the low byte of Lib, byte 176 of the values. The block still carries AC, so the DC
    // reply below shows that one bad item stops the whole block and not just itself.
    bad[values + kLibValueAt] = 40;
    Send("CHANnel1:COUPling DC");
    ASSERT_TRUE(SendSettingsPayload(*client_, bad));
    std::this_thread::sleep_for(2s);
    Expect("CHANnel1:COUPling?", "DC\r\n");
}

// Settings a clean stop or a crash must keep.
class ChannelRestartTest : public ::testing::Test {
protected:
    void StartAndConnect()
    {
        ASSERT_TRUE(scope_.Start()) << scope_.Stderr();
        client_.emplace(scope_.ConnectScpi());
        ASSERT_TRUE(client_->Connected()) << scope_.Stderr();
    }
    void Send(const std::string& command)
    {
        ASSERT_TRUE(client_->Send(command + "\n")) << command;
        std::this_thread::sleep_for(kKeySettle);
    }
    // A channel's position comes back as two bare bytes, every other reply as a line.
    std::string Ask(const std::string& query)
    {
        if (!client_->Send(query + "\n"))
            return {};
        // Two bare bytes have no line end for ReadLine to stop at. TRIGger:POSition? has the same
        // ending but answers with a line, hence the test of the prefix.
        return query.starts_with("CHANnel") && query.ends_with(":POSition?") ? client_->Read(2, kReplyMs)
                                                                               : client_->ReadLine(kReplyMs);
    }

    // Members are destroyed in reverse order, so the connection goes before the instance it talks
    // to.
    ScopeAppInstance scope_;
    std::optional<ScpiTcpClient> client_;
};

TEST_F(ChannelRestartTest, SettingsSurviveACleanStopAndAKill)
{
    ASSERT_TRUE(scope_.Prepared());
    scope_.WriteBoardJson(kSilentInputs);
    StartAndConnect();
    Send("CHANnel1:COUPling AC");
    Send("CHANnel1:PROBe 10X");
    Send("CHANnel1:SCALe 2");
    Send("CHANnel1:POSition 150");
    Send("CHANnel2:DISPlay ON");
    Send("CHANnel2:PROBe 50");
    Send("CHANnel2:POSition 90");
    const char* queries[] = {"CHANnel1:COUPling?", "CHANnel1:PROBe?",    "CHANnel1:SCALe?",   "CHANnel1:POSition?",
                             "CHANnel2:PROBe?",    "CHANnel2:SCALe?",    "CHANnel2:POSition?", "CHANnel2:DISPlay?",
                             "TRIGger:POSition?"};
    std::vector<std::string> before;
    for (const char* query : queries)
        before.push_back(Ask(query));
    // Guards the comparisons below: had these settings not been taken, before and after could
    // match on the defaults.
    ASSERT_EQ(before[0], "AC\r\n");
    ASSERT_EQ(before[1], "1.000000e+01\r\n");

    client_.reset();
    ASSERT_EQ(scope_.Stop(), 0);
    EXPECT_EQ(ReadWholeFile(scope_.Root() / "sim" / "eeprom.bin").at(95), 1) << "CH1's stored coupling";
    StartAndConnect();
    for (size_t i = 0; i < std::size(queries); ++i)
        EXPECT_EQ(Ask(queries[i]), before[i]) << queries[i] << " after a clean stop";

    // No setting changes after the restart, so this round checks that the loaded settings are
    // still there when the process ends without a clean stop.
    std::this_thread::sleep_for(2s);
    client_.reset();
    scope_.Kill();
    StartAndConnect();
    for (size_t i = 0; i < std::size(queries); ++i)
        EXPECT_EQ(Ask(queries[i]), before[i]) << queries[i] << " after a kill";
}

}  // namespace
