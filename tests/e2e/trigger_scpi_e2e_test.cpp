// The trigger commands on scopeapp: replies, refusals and the registers each setter writes.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fpga_write_log.h"
#include "e2e/scopeapp_fixture.h"
#include "e2e/shared_scopeapp_test.h"

namespace {

using namespace std::chrono_literals;

// Press waits this long because a key command sends back nothing that would show the page has
// handled it.
constexpr auto kKeySettle = 300ms;
constexpr int kReplyMs = 2000;
// Silent waits out this whole window each time a refusal holds, so it is much shorter than
// kReplyMs. An answer arriving later would count as silence.
constexpr int kRefusedMs = 300;

// The helpers are static and work on the shared client_ and scope_, so settings left by one test
// can reach the next. Tests therefore choose the trigger type they need first, and several go back
// to EDGE at the end.
class TriggerScpiE2eTest : public SharedScopeAppTest<TriggerScpiE2eTest> {
public:
    // LogMark and WritesSince read the board's log of register writes, which this setting turns
    // on.
    static void Prepare(ScopeAppInstance& scope) { scope.WriteBoardJson(R"("fpga": {"log_writes": true})"); }

protected:
    static void Press(const std::string& command)
    {
        Send(command);
        std::this_thread::sleep_for(kKeySettle);
    }
    static std::string Ask(const std::string& query) { return client_->AskLine(query, kReplyMs); }
    // A refused query answers nothing.
    static bool Silent(const std::string& query)
    {
        // A failed send gives false as well, so a broken connection is not mistaken for a refusal.
        return client_->Send(query + "\n") && client_->ReadFor(kRefusedMs).empty();
    }
    // The mark is the length of the log text so far. Take it before the command under test, or
    // that command's writes fall outside what WritesSince returns.
    static size_t LogMark() { return Log().size(); }
    static std::string Log() { return FpgaWriteLog(scope_->Root()); }
    static std::vector<RegisterWrite> WritesSince(size_t mark)
    {
        // The setter's writes are logged once its job has run; a query after it waits for that.
        Ask("TRIGger:MODE?");
        return FpgaWritesSince(scope_->Root(), mark);
    }
};

TEST_F(TriggerScpiE2eTest, TypeAndSlopeWriteTheirRegisters)
{
    size_t mark = LogMark();
    Send("TRIGger:MODE PULSe");
    EXPECT_EQ(Ask("TRIGger:MODE?"), "PULSe");
    // Register 84 carries the trigger type: 1 for PULSe here, 0 for EDGE below.
    EXPECT_TRUE(Wrote(WritesSince(mark), 84, 1));

    Send("TRIGger:MODE NE");
    // LIN is refused and leaves the type alone, so the query still gives NE, the last type
    // accepted.
    Send("TRIGger:MODE LIN");
    EXPECT_EQ(Ask("TRIGger:MODE?"), "NE");

    // A fresh mark keeps the writes of the earlier type changes out of the checks that follow.
    mark = LogMark();
    Send("TRIGger:MODE EDGE");
    Send("TRIGger:EDGE:SLOPe NEGative");
    EXPECT_EQ(Ask("TRIGger:EDGE:SLOPe?"), "NEGative");
    // Both commands lie after the mark, so one list serves for the type and for the slope, whose
    // NEGative is 1 in register 92.
    const std::vector<RegisterWrite> edge = WritesSince(mark);
    EXPECT_TRUE(Wrote(edge, 84, 0));
    EXPECT_TRUE(Wrote(edge, 92, 1));
}

TEST_F(TriggerScpiE2eTest, PulseLimitsFollowTheQualifier)
{
    Send("TRIGger:MODE PULSe");
    // INRange uses both limits, so each can be set and read back on its own.
    Send("TRIGger:PULSe:QUALifier INRange");
    const size_t mark = LogMark();
    Send("TRIGger:PULSe:TIME:UPPer 1us");
    Send("TRIGger:PULSe:TIME:LOWer 20ns");
    EXPECT_EQ(Ask("TRIGger:PULSe:TIME:LOWer?"), "2.000000e-08");
    EXPECT_EQ(Ask("TRIGger:PULSe:TIME:UPPer?"), "1.000000e-06");
    const std::vector<RegisterWrite> limits = WritesSince(mark);
    // The registers take nanoseconds: 20ns is written as 20 and 1us as 1000.
    EXPECT_TRUE(Wrote(limits, 102, 20));
    EXPECT_TRUE(Wrote(limits, 260, 1000));

    Send("TRIGger:PULSe:QUALifier GREaterthan");
    // Under GREaterthan the upper limit cannot be set, and its query answers with the lower one,
    // 20 ns. The stored 1 us is untouched by the 5us and shows again once INRange returns.
    Send("TRIGger:PULSe:TIME:UPPer 5us");
    EXPECT_EQ(Ask("TRIGger:PULSe:TIME:UPPer?"), "2.000000e-08");
    Send("TRIGger:PULSe:QUALifier INRange");
    EXPECT_EQ(Ask("TRIGger:PULSe:TIME:UPPer?"), "1.000000e-06");

    // The blank before the unit is read as the unit, not as seconds.
    Send("TRIGger:PULSe:QUALifier GREaterthan");
    Send("TRIGger:PULSe:TIME:LOWer 10 ns");
    EXPECT_EQ(Ask("TRIGger:PULSe:TIME:LOWer?"), "1.000000e-08");
    // The short form must be given in upper case; the long one with its trailing blank dropped.
    Send("TRIGger:PULSe:QUALifier LESS");
    EXPECT_EQ(Ask("TRIGger:PULSe:QUALifier?"), "LESSthan");
    // This refusal is visible only because the line before left another qualifier, LESSthan, in
    // place.
    Send("TRIGger:PULSe:QUALifier GREATERTHAN");
    EXPECT_EQ(Ask("TRIGger:PULSe:QUALifier?"), "LESSthan");
}

TEST_F(TriggerScpiE2eTest, SingleTimesAreQuantisedAndKeptInRange)
{
    // The time comes back as the instrument can hold it: 10 ns becomes 8 ns, and 20 s is cut to
    // the 10 s ceiling.
    Send("TRIGger:WINDow:TIME 10ns");
    EXPECT_EQ(Ask("TRIGger:WINDow:TIME?"), "8.000000e-09");
    Send("TRIGger:WINDow:TIME 20");
    EXPECT_EQ(Ask("TRIGger:WINDow:TIME?"), "1.000000e+01");
    // The lowest time depends on the mode, so the mode goes first: the same 1ns ends as 2 ns for
    // SETup and as 8 ns for HOLD.
    Send("TRIGger:SHOLd:MODE SETup");
    Send("TRIGger:SHOLd:TIME 1ns");
    EXPECT_EQ(Ask("TRIGger:SHOLd:TIME?"), "2.000000e-09");
    Send("TRIGger:SHOLd:MODE HOLD");
    Send("TRIGger:SHOLd:TIME 1ns");
    EXPECT_EQ(Ask("TRIGger:SHOLd:TIME?"), "8.000000e-09");
    EXPECT_EQ(Ask("TRIGger:SHOLd:MODE?"), "HOLD");
    // The count is held to 65535 at the top. Text that is no number is not refused like an unknown
    // keyword: it sets 1 instead of keeping the old 65535.
    Send("TRIGger:NEDGE:VALue 70000");
    EXPECT_EQ(Ask("TRIGger:NEDGE:VALue?"), "65535");
    Send("TRIGger:NEDGE:VALue x");
    EXPECT_EQ(Ask("TRIGger:NEDGE:VALue?"), "1");
}

TEST_F(TriggerScpiE2eTest, VideoLinesStayInsideTheStandard)
{
    // The standard decides the highest line, so it must be set before the line: 600 is cut to 525
    // under NTSC but stands under PAL. Lines count from 1, so 0 becomes 1.
    Send("TRIGger:VIDeo:STANdard NTSC");
    Send("TRIGger:VIDeo:LINE 600");
    EXPECT_EQ(Ask("TRIGger:VIDeo:LINE?"), "525");
    Send("TRIGger:VIDeo:STANdard PAL");
    Send("TRIGger:VIDeo:LINE 600");
    EXPECT_EQ(Ask("TRIGger:VIDeo:LINE?"), "600");
    Send("TRIGger:VIDeo:LINE 0");
    EXPECT_EQ(Ask("TRIGger:VIDeo:LINE?"), "1");
}

TEST_F(TriggerScpiE2eTest, SourcesAndCouplingsRefuseWhatTheTypeLacks)
{
    Send("TRIGger:MODE EDGE");
    // A refused source shows only as an unchanged answer, so this check relies on CHANnel1 being
    // the source beforehand.
    Send("TRIGger:SOURce CHANnel3");
    EXPECT_EQ(Ask("TRIGger:SOURce?"), "CHANnel1");
    Send("TRIGger:SOURce CHANnel2");
    EXPECT_EQ(Ask("TRIGger:SOURce?"), "CHANnel2");
    const size_t mark = LogMark();
    Send("TRIGger:COUPling HF");
    EXPECT_EQ(Ask("TRIGger:COUPling?"), "HF");
    EXPECT_TRUE(Wrote(WritesSince(mark), 96, 0x40));
    Send("TRIGger:SOURce CHANnel1");

    Send("TRIGger:MODE PULSe");
    // PULSe lacks AC and stays at DC. The HF set under EDGE just before does not show here either.
    Send("TRIGger:COUPling AC");
    EXPECT_EQ(Ask("TRIGger:COUPling?"), "DC");
    Send("TRIGger:COUPling NOISE");
    EXPECT_EQ(Ask("TRIGger:COUPling?"), "NOISE");

    Send("TRIGger:MODE DURation");
    Send("TRIGger:SOURce EXT");
    EXPECT_EQ(Ask("TRIGger:SOURce?"), "CHANnel1");
    // Marked after the change to DURation, so that only writes from the pattern command onwards
    // are looked at.
    const size_t patternMark = LogMark();
    Send("TRIGger:DURation:PATTern LOW");
    EXPECT_EQ(Ask("TRIGger:DURation:PATTern?"), "LOW");
    EXPECT_TRUE(Wrote(WritesSince(patternMark), 274, 0x491));
    Send("TRIGger:MODE EDGE");
}

TEST_F(TriggerScpiE2eTest, ACouplingChangeKeepsTheLevelWhereItIs)
{
    Send("TRIGger:MODE EDGE");
    Send("TRIGger:COUPling DC");
    Send("TRIGger:LEVel 1");
    // The later replies are compared with this text rather than with 1, so the test does not
    // depend on how the level is rounded or printed.
    const std::string before = Ask("TRIGger:LEVel?");
    Send("TRIGger:COUPling AC");
    EXPECT_EQ(Ask("TRIGger:LEVel?"), before);
    Send("TRIGger:COUPling DC");
}

TEST_F(TriggerScpiE2eTest, SweepForceAndModeKey)
{
    size_t mark = LogMark();
    // The sweep takes effect when the page handles the MODE key the command posts.
    Press("TRIGger:SWEep NORMal");
    EXPECT_EQ(Ask("TRIGger:SWEep?"), "NORMal");
    const std::vector<RegisterWrite> normal = WritesSince(mark);
    // Only bit 0 of register 72 matters here. Wrote is given a whole value, so the writes are
    // searched by hand and the other bits may be anything.
    bool waits = false;
    for (const RegisterWrite& w : normal)
        waits = waits || (w.reg == 72 && (w.value & 1) == 1);
    EXPECT_TRUE(waits);

    mark = LogMark();
    Send("TRIGger:FORCe");
    const std::vector<RegisterWrite> forced = WritesSince(mark);
    // Forcing a trigger is a pulse, so both the 1 and the 0 must have been written. The two checks
    // do not look at their order.
    EXPECT_TRUE(Wrote(forced, 222, 1));
    EXPECT_TRUE(Wrote(forced, 222, 0));

    // The MODE key steps through the sweeps in a ring of three, so three presses come back to
    // whichever one was set.
    const std::string first = Ask("TRIGger:SWEep?");
    for (int press = 0; press < 3; ++press)
        Press("KEY:MODE");
    EXPECT_EQ(Ask("TRIGger:SWEep?"), first);

    Press("TRIGger:SWEep SINGle");
    EXPECT_EQ(Ask("TRIGger:SWEep?"), "SINGle");
    Send("TRIGger:SWEep AUTO");
    EXPECT_EQ(Ask("TRIGger:SWEep?"), "AUTO");
}

TEST_F(TriggerScpiE2eTest, StatusLocksSelectorsAndRates)
{
    Press("STOP");
    EXPECT_EQ(Ask("TRIGger:STATus?"), "STOP");
    Press("RUN");
    const std::string running = Ask("TRIGger:STATus?");
    // Which state a running scope is in depends on the moment of the query, so each of the four
    // running states is accepted; STOP is not.
    EXPECT_TRUE(running == "ARMED" || running == "AUTO" || running == "TRIGED" || running == "READY") << running;

    // The lock takes words and digits alike but answers in digits only.
    Send("KEY:TMENu:LOCK ON");
    EXPECT_EQ(Ask("KEY:TMENu:LOCK?"), "1");
    Send("KEY:TMENu:LOCK 0");
    EXPECT_EQ(Ask("KEY:TMENu:LOCK?"), "0");

    EXPECT_TRUE(Silent("TRIGger:DELay:MODE?"));
    // The short form SOUR2 is accepted, and the answer gives the long form.
    Send("TRIGger:DELay:SELect SOUR2");
    EXPECT_EQ(Ask("TRIGger:DELay:SELect?"), "SOURce2");

    Send("TRIGger:MODE SLOPe");
    Send("TRIGger:SLOPe:QUALifier GREaterthan");
    // A star is the answer for a rate limit the qualifier does not use: GREaterthan has only the
    // upper rate, LESSthan only the lower.
    EXPECT_EQ(Ask("TRIGger:SLOPe:RATe:LOWer?"), "*");
    EXPECT_NE(Ask("TRIGger:SLOPe:RATe:UPPer?"), "*");
    Send("TRIGger:SLOPe:QUALifier LESSthan");
    EXPECT_NE(Ask("TRIGger:SLOPe:RATe:LOWer?"), "*");
    EXPECT_EQ(Ask("TRIGger:SLOPe:RATe:UPPer?"), "*");
    Send("TRIGger:MODE EDGE");
}

TEST_F(TriggerScpiE2eTest, TheTimeOutKeyboardTogglesAndItsMaxKeyGivesTenSeconds)
{
    Send("TRIGger:MODE TIMeout");
    // Starting from 1us makes sure the ten seconds at the end come from the keyboard and not from
    // an earlier setting.
    Send("TRIGger:TIMEOUT:TIME 1us");
    Press("KEY:TMENu");
    // F4 opens the keyboard and closes it again, so the number of presses must be odd: open,
    // closed, open.
    Press("KEY:F4");
    Press("KEY:F4");
    Press("KEY:F4");
    // The keyboard opens on "5"; six keys to the left lies "Max".
    for (int step = 0; step < 6; ++step)
        Press("KEY:FKNLeft");
    // Pressing the knob takes the key under the cursor, here "Max", and the time-out becomes its
    // ceiling of 10 s.
    Press("KEY:FKNob");
    EXPECT_EQ(Ask("TRIGger:TIMEOUT:TIME?"), "1.000000e+01");
    Send("TRIGger:MODE EDGE");
}

}  // namespace
