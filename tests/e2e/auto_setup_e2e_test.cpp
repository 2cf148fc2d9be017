// The AUTO command of scopeapp over its SCPI TCP port: one instance serves the whole suite,
// simctl changes the inputs between the cases, and the settings block shows what the run
// chose.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/scopeapp_fixture.h"
#include "e2e/settings_block_client.h"
#include "e2e/shared_scopeapp_test.h"

namespace {

constexpr int kReplyMs = 2000;
constexpr int kAutoSetupMs = 15000;
constexpr int kBlockMs = 15000;
// Payload offsets of the settings block: "TASK-SYSTEM\r\n", then the run-information record.
constexpr size_t kOnMaskAt = 17;
constexpr size_t kTrigSourceAt = 95;
constexpr size_t kCh1ScaleIndexAt = 3377;
constexpr size_t kRecord0TimeDivAt = 5033;
// CH1's volts/div before a run: no run chooses it, so a run that changed nothing shows.
constexpr const char* kMarkerScale = "CHANnel1:SCALe 0.02";

class AutoSetupE2eTest : public SharedScopeAppTest<AutoSetupE2eTest> {
public:
    // Probes at 1X on a first start; CH1 a 1 kHz sine of 2 Vpp, CH2 silent.
    static void Prepare(ScopeAppInstance& scope)
    {
        scope.WriteBoardJson(
            R"("signals": {"ch1": {"shape": "sine", "frequency": 1000, "amplitude": 2.0, "offset": 0},)"
            R"( "ch2": {"shape": "off"}})");
    }

protected:
    static void Signal(const std::vector<std::string>& words)
    {
        std::vector<std::string> command = {"signal"};
        command.insert(command.end(), words.begin(), words.end());
        const ChildResult result = scope_->Simctl(command);
        EXPECT_EQ(result.exitCode, 0) << result.err;
    }
    // A text reply without its line end; empty when none came in time.
    static std::string Query(const std::string& query, int timeoutMs = kReplyMs)
    {
        if (!client_->Send(query + "\n"))
            return {};
        std::string reply = client_->ReadLine(timeoutMs);
        while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
            reply.pop_back();
        return reply;
    }
    // Sends AUTO and gives CH1's volts/div once "*OPC?" says the run has ended.
    static std::string AutoSetupScale()
    {
        Send("AUTO");
        EXPECT_EQ(Query("*OPC?", kAutoSetupMs), "1");
        return Query("CHANnel1:SCALe?");
    }
    // Sets the marker scale and gives its reply.
    static std::string MarkScale()
    {
        Send(kMarkerScale);
        return Query("CHANnel1:SCALe?");
    }
    static std::string SettingsPayload() { return ReadSettingsPayload(*client_, kBlockMs); }
    static std::optional<int16_t> I16At(const std::string& payload, size_t at)
    {
        if (payload.size() < at + 2)
            return std::nullopt;
        return static_cast<int16_t>(static_cast<uint8_t>(payload[at]) | static_cast<uint8_t>(payload[at + 1]) << 8);
    }

};

// The cases share the instance and run in this order.
TEST_F(AutoSetupE2eTest, SineOnCh1GetsHalfAVoltPerDivAndTheMillisecondTimeBase)
{
    EXPECT_EQ(AutoSetupScale(), "5.000000e-01");
    const std::string position = client_->Ask("CHANnel1:POSition?\n", 2, kReplyMs);
    EXPECT_EQ(position, std::string("\x7F\x00", 2));
    client_->ReadFor(100);
    const std::string payload = SettingsPayload();
    EXPECT_EQ(I16At(payload, kRecord0TimeDivAt), 20);
    EXPECT_EQ(I16At(payload, kCh1ScaleIndexAt), 11);
}

TEST_F(AutoSetupE2eTest, TimeBaseFollowsTheFrequency)
{
    struct Case {
        std::vector<std::string> signal;
        int16_t timeDiv;
    };
    const Case cases[] = {
        {{"ch1", "sine", "1100", "2.0", "0"}, 19},
        {{"ch1", "square", "1050", "2.0", "0"}, 20},
        {{"ch1", "square", "1051", "2.0", "0"}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal[1] + " " + c.signal[2]);
        Signal(c.signal);
        MarkScale();
        EXPECT_EQ(AutoSetupScale(), "5.000000e-01");
        EXPECT_EQ(I16At(SettingsPayload(), kRecord0TimeDivAt), c.timeDiv);
    }
}

TEST_F(AutoSetupE2eTest, ClippedSquareEndsAtOneVoltPerDiv)
{
    Signal({"ch1", "square", "1000", "3.0", "1.5"});
    MarkScale();
    EXPECT_EQ(AutoSetupScale(), "1.000000e+00");
}

TEST_F(AutoSetupE2eTest, NoSignalFallsBackToCh1AndKeepsTheTriggerSource)
{
    Signal({"ch1", "off"});
    Signal({"ch2", "off"});
    const std::optional<int16_t> trigSource = I16At(SettingsPayload(), kTrigSourceAt);
    const std::string marked = MarkScale();
    EXPECT_NE(AutoSetupScale(), marked);
    const std::string payload = SettingsPayload();
    EXPECT_EQ(I16At(payload, kRecord0TimeDivAt), 12);
    EXPECT_EQ(I16At(payload, kOnMaskAt), 1);
    EXPECT_EQ(I16At(payload, kTrigSourceAt), trigSource);
}

TEST_F(AutoSetupE2eTest, ASignalOnCh2AloneKeepsAnEdgeTriggerOnCh2)
{
    constexpr std::string_view kTriggerTag = "TASK-TRIGGER\r\n";
    Signal({"ch1", "off"});
    Signal({"ch2", "square", "1000", "2.0", "0"});
    MarkScale();
    AutoSetupScale();
    const std::string payload = SettingsPayload();
    EXPECT_EQ(I16At(payload, kTrigSourceAt), 1);
    const size_t tag = payload.find(kTriggerTag);
    ASSERT_NE(tag, std::string::npos);
    EXPECT_EQ(payload[tag + kTriggerTag.size()], 0) << "the trigger type";
    EXPECT_EQ(payload[tag + kTriggerTag.size() + 8], 1) << "the Edge source";
    Signal({"ch2", "off"});
}

}  // namespace
