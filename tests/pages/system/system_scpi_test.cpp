/*
 * Drives the SYSTEM commands through the engine as a client would and checks what comes back and
 * what changed. Send and Ask return once the job has run, so a test can then look at the reply,
 * the stored state, the prompt or the keys left in the front-panel ring. State shared with the job
 * worker is read and set under the system mutex through Locked. Each test starts an instrument of
 * its own, but the cases inside a test run on the same one, so many tables depend on their order
 * and on what the row before left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "support/channel_scale_cases.h"
#include "system_scpi_rig.h"

namespace {

// The rig is a member, so the instrument has already started when the constructor body checks for
// a start error.
class SystemScpiTest : public ::testing::Test {
protected:
    SystemScpiTest() { EXPECT_EQ(rig_.instrument.startError, ""); }

    // Returns the stored position, which can lie outside the range the POSition query reports.
    // Sources count from zero, so CHANnel1 is source 0.
    int Position(int source)
    {
        return rig_.Locked([&] { return rig_.instrument.vertical.GetChPos(source); });
    }

    SystemScpiRig rig_;
};

// Means that the command gave no reply at all, which differs from an empty reply text.
constexpr std::optional<std::string> kNoReply = std::nullopt;

TEST_F(SystemScpiTest, ScaleTakesKeywordsStepsAndNumbers)
{
    // The scale carries over from one case to the next, so the order of the shared table matters.
    for (const ChannelScaleCase& c : kChannelScaleCases) {
        rig_.Send(c.command);
        EXPECT_EQ(rig_.Ask("CHANnel1:SCALe?"), c.scale) << c.command;
    }
    // Suffixes 3 and 4 name no channel with a scale, so these queries stay silent instead of
    // reporting an error text.
    EXPECT_EQ(rig_.Ask("CHANnel3:SCALe?"), kNoReply);
    EXPECT_EQ(rig_.Ask("CHANnel4:OFFSet?"), kNoReply);
}

// 1.792 V is 44.8 codes and becomes 45, which reads back as 1.8 V. 1.78 V is 44.5 codes and stays
// 44, and -44.8 is cut to -44. Huge values stop 200 codes from the centre, at 327 or -73, which is
// 8 V either way. nan and inf change nothing.
TEST_F(SystemScpiTest, OffsetRoundsUpOnlyAboveSevenTenths)
{
    struct Case {
        const char* command;
        int position;
        const char* offset;
    };
    // 1 V/div: 40 mV a code.
    const Case cases[] = {
        {"CHANnel1:OFFSet 1.792", 127 + 45, "1.800000e+00\r\n"},
        {"CHANnel1:OFFSet -1.792", 127 - 44, "-1.760000e+00\r\n"},
        {"CHANnel1:OFFSet 1.78", 127 + 44, "1.760000e+00\r\n"},
        {"CHANnel1:OFFSet 1", 127 + 25, "1.000000e+00\r\n"},
        {"CHANnel1:OFFSet 1000m", 127 + 25, "1.000000e+00\r\n"},
        {"CHANnel1:OFFSet 0.01", 127, "0.000000e+00\r\n"},
        {"CHANnel1:OFFSet 1e300", 327, "8.000000e+00\r\n"},
        {"CHANnel1:OFFSet -1e300", -73, "-8.000000e+00\r\n"},
        {"CHANnel1:OFFSet nan", 127, "0.000000e+00\r\n"},
        {"CHANnel1:OFFSet inf", 127, "0.000000e+00\r\n"},
        {"CHANnel4:OFFSet 1", 127, "0.000000e+00\r\n"},
    };
    for (const Case& c : cases) {
        // Every case starts from the centre, so a refused command shows as position 127 and offset
        // zero and not as the result of the case before.
        rig_.Send("CHANnel1:POSition 127");
        rig_.Send(c.command);
        EXPECT_EQ(Position(0), c.position) << c.command;
        EXPECT_EQ(rig_.Ask("CHANnel1:OFFSet?"), c.offset) << c.command;
    }
}

TEST_F(SystemScpiTest, ScaleAndOffsetAreRefusedWhileRecording)
{
    // The level at start is not a number this test fixes, so it is read first and compared
    // afterwards.
    const std::optional<std::string> level = rig_.Ask("TRIGger:POSition?");
    // This function bit alone puts the instrument in the state that refuses the commands; no
    // recording has to run.
    rig_.Locked([&] { rig_.instrument.state.SetFuncActive(0x100); });
    rig_.Send("CHANnel1:SCALe 2");
    rig_.Send("CHANnel1:OFFSet 1");
    rig_.Send("TRIGger:LEVel 1");
    // Had they been accepted, the scale would read 2 V and the offset of 1 V would have moved the
    // position.
    EXPECT_EQ(rig_.Ask("CHANnel1:SCALe?"), "1.000000e+00\r\n");
    EXPECT_EQ(Position(0), 127);
    EXPECT_EQ(rig_.Ask("TRIGger:POSition?"), level);
    // Prompt 23 is what the user sees for the refusal.
    EXPECT_EQ(rig_.Locked([&] { return rig_.instrument.prompts.GetId(); }), 23);
}

// Two ranges are at work: the stored position runs from -73 to 327, while the query limits its
// answer to 28 to 228. Position 326 is therefore stored as sent but reported as 228. The limit
// prompt follows the stored range, so 326 shows none and 400 does.
TEST_F(SystemScpiTest, ChannelPositionStopsAtTheLimits)
{
    struct Case {
        const char* command;
        int stored;
        std::optional<std::string> reply;
        int prompt;  // shown afterwards; prompt 0 stands for none
    };
    // 99999999999 does not fit 32 bits and still ends at the upper limit. After 150 is set, the
    // refused rows must leave it there, so they have to follow that row.
    const Case cases[] = {
        {"CHANnel1:POSition 400", 327, RawU16(228), 2},
        {"CHANnel1:POSition 326", 326, RawU16(228), 0},
        {"CHANnel1:POSition -100", -73, RawU16(28), 2},
        {"CHANnel1:POSition -72", -72, RawU16(28), 0},
        {"CHANnel1:POSition 99999999999", 327, RawU16(228), 2},
        {"CHANnel1:POSition 150", 150, RawU16(150), 0},
        {"CHANnel1:POSition abc", 150, RawU16(150), 0},
        {"CHANnel99:POSition 100", 150, RawU16(150), 0},
        {"CHANnel0:POSition 100", 150, RawU16(150), 0},
        // CH2 is off.
        {"CHANnel2:POSition 100", 150, RawU16(150), 0},
        {"CHANnel1:POSition 127", 127, RawU16(127), 0},
    };
    for (const Case& c : cases) {
        // Showing prompt 0 wipes the one left by the case before, so a prompt seen afterwards
        // belongs to this command.
        rig_.Locked([&] { rig_.instrument.prompts.Show(0); });
        rig_.Send(c.command);
        EXPECT_EQ(Position(0), c.stored) << c.command;
        EXPECT_EQ(rig_.Ask("CHANnel1:POSition?"), c.reply) << c.command;
        EXPECT_EQ(rig_.Locked([&] { return rig_.instrument.prompts.GetId(); }), c.prompt) << c.command;
    }
    // The accepted position suffixes lie between 1 and 10, so 0 and 11 are just outside on either
    // side.
    EXPECT_EQ(rig_.Ask("CHANnel0:POSition?"), kNoReply);
    EXPECT_EQ(rig_.Ask("CHANnel11:POSition?"), kNoReply);
}

// 0.5 V is 12.5 codes, rounded to 13, and reads back as 0.52 V. A position of 150 is limited to
// 100 codes, which is 4 V. A level sent in volts may go further, to 5 V or 125 codes, and then the
// position query still answers 100.
TEST_F(SystemScpiTest, TriggerPositionAndLevel)
{
    struct Case {
        const char* command;
        const char* position;
        const char* level;
    };
    // 1 V/div at position 127: 40 mV a code, halves rounded away from zero.
    const Case cases[] = {
        {"TRIGger:POSition 150", "100\r\n", "4.000000e+00\r\n"},
        {"TRIGger:POSition -150", "-100\r\n", "-4.000000e+00\r\n"},
        {"TRIGger:LEVel 0.5", "13\r\n", "5.200000e-01\r\n"},
        {"TRIGger:LEVel -0.5", "-13\r\n", "-5.200000e-01\r\n"},
        {"TRIGger:LEVel 500m", "13\r\n", "5.200000e-01\r\n"},
        {"TRIGger:LEVel 0.46", "12\r\n", "4.800000e-01\r\n"},
        {"TRIGger:LEVel nan", "12\r\n", "4.800000e-01\r\n"},
        {"TRIGger:POSition abc", "12\r\n", "4.800000e-01\r\n"},
        {"TRIGger:LEVel 1e300", "100\r\n", "5.000000e+00\r\n"},
        {"TRIGger:LEVel -1e300", "-100\r\n", "-5.000000e+00\r\n"},
    };
    // nan and abc keep the 12 codes of the row before them, so these rows cannot be moved on their
    // own.
    for (const Case& c : cases) {
        rig_.Send(c.command);
        EXPECT_EQ(rig_.Ask("TRIGger:POSition?"), c.position) << c.command;
        EXPECT_EQ(rig_.Ask("TRIGger:LEVel?"), c.level) << c.command;
    }
}

TEST_F(SystemScpiTest, ExtLevelReadsBackWhatWasSet)
{
    // The re-apply drives EXT from the selected level; the level commands set level 1.
    rig_.Locked([&] {
        // Source 5 is EXT, which has its own volts per code, independent of any channel's scale.
        rig_.instrument.trigger.SetSource(5);
        rig_.instrument.state.SetTrigLevelSel(1);
    });
    // 1.5 V is 245.76 codes, cut to 245, which reads back as 1.495361 V. 0.0061035 V is just under
    // one code and gives 0. 10 V would be 1638 codes, so the query answers with 1166 codes,
    // 7.116699 V.
    struct Case {
        const char* command;
        const char* level;
    };
    // 6.103515625 mV a code, truncated; the query limits to the 1166 codes the EXT DAC takes.
    const Case cases[] = {
        {"TRIGger:LEVel 1.5", "1.495361e+00\r\n"},
        {"TRIGger:LEVel -1.5", "-1.495361e+00\r\n"},
        {"TRIGger:LEVel 0.0061035", "0.000000e+00\r\n"},
        {"TRIGger:LEVel 10", "7.116699e+00\r\n"},
        {"TRIGger:LEVel 1e300", "7.116699e+00\r\n"},
    };
    for (const Case& c : cases) {
        rig_.Send(c.command);
        EXPECT_EQ(rig_.Ask("TRIGger:LEVel?"), c.level) << c.command;
    }
    // With EXT as the source, the position and the low level have no value to report, and the
    // queries give no reply.
    EXPECT_EQ(rig_.Ask("TRIGger:POSition?"), kNoReply);
    EXPECT_EQ(rig_.Ask("TRIGger:LEVel:LOW?"), kNoReply);
}

TEST_F(SystemScpiTest, LevelCountsInTheProbeScaledVoltsPerDivision)
{
    rig_.Locked([&] {
        rig_.instrument.vertical.SetChProbe(0, 4);
        rig_.instrument.vertical.StepChScale(0, 0);
    });
    // The code counts below hold at 10 V/div only, so the test ends here if the probe setting did
    // not give that scale.
    ASSERT_EQ(rig_.Ask("CHANnel1:SCALe?"), "1.000000e+01\r\n");
    // 0.4 V a code; the plain 1 V/div would count 40 mV a code.
    rig_.Send("TRIGger:LEVel 4.4");
    // 4.4 V over 0.4 V a code is 11. Counted at 40 mV a code it would be 110 and be reported as
    // the limit of 100.
    EXPECT_EQ(rig_.Ask("TRIGger:POSition?"), "11\r\n");
    EXPECT_EQ(rig_.Ask("TRIGger:LEVel?"), "4.400000e+00\r\n");
    rig_.Send("TRIGger:LEVel:LOW -2.4");
    EXPECT_EQ(rig_.Ask("TRIGger:LEVel:LOW?"), "-2.400000e+00\r\n");
    // Setting the low level also selects it, and setting the high level selects that one, so these
    // commands change which level the other controls act on.
    EXPECT_EQ(rig_.Locked([&] { return rig_.instrument.state.GetTrigLevelSel(); }), 0);
    rig_.Send("TRIGger:LEVel:HIGH 2");
    EXPECT_EQ(rig_.Ask("TRIGger:LEVel:HIGH?"), "2.000000e+00\r\n");
    EXPECT_EQ(rig_.Locked([&] { return rig_.instrument.state.GetTrigLevelSel(); }), 1);
}

// The reply is two raw bytes without a line end, the low byte first: 450 is 0x01C2 and arrives as
// C2 01.
TEST_F(SystemScpiTest, TimebasePositionInPixelsFromTheCentre)
{
    struct Case {
        const char* command;
        std::optional<std::string> reply;
    };
    // A negative position stops at 0, and the next two rows must leave that 0 alone. TIMebase2
    // moves the same position that TIMebase1 reports.
    const Case cases[] = {
        {"TIMebase1:POSition 450", RawU16(450)},
        {"TIMebase1:POSition 350", RawU16(350)},
        {"TIMebase1:POSition -5", RawU16(0)},
        {"TIMebase1:POSition abc", RawU16(0)},
        {"TIMebase99:POSition 400", RawU16(0)},
        {"TIMebase2:POSition 360", RawU16(360)},
    };
    for (const Case& c : cases) {
        rig_.Send(c.command);
        EXPECT_EQ(rig_.Ask("TIMebase1:POSition?"), c.reply) << c.command;
    }
    // The right-hand limit is learnt from the instrument and not written here. Going back to 350
    // in between matters: otherwise a 900 that was ignored would also find the marker at the
    // limit.
    rig_.Send("TIMebase1:POSition 699");
    const std::optional<std::string> rightmost = rig_.Ask("TIMebase1:POSition?");
    rig_.Send("TIMebase1:POSition 350");
    rig_.Send("TIMebase1:POSition 900");
    EXPECT_EQ(rig_.Ask("TIMebase1:POSition?"), rightmost);
    EXPECT_EQ(rig_.Ask("TIMebase0:POSition?"), kNoReply);
    EXPECT_EQ(rig_.Ask("TIMebase99:POSition?"), kNoReply);
}

TEST_F(SystemScpiTest, KeyRowsPostTheirKeys)
{
    struct Case {
        const char* command;
        std::vector<PostedKey> posted;
    };
    // Turning a knob posts a count and pressing one posts 0, except for FKNob, which posts 1. Each
    // turning command occurs once, so its count is 1. Some commands share a key: AUTO with
    // KEY:AUTO, and the trigger level set-up with KEY:TPKNob.
    const Case cases[] = {
        {"KEY:F1", {{33, 0}}},
        {"KEY:F6", {{38, 0}}},
        {"KEY:PGDN", {{39, 0}}},
        {"KEY:MENu", {{32, 0}}},
        {"KEY:PSCReen", {{63, 0}}},
        {"KEY:AUTO", {{66, 0}}},
        {"KEY:RS", {{91, 0}}},
        {"KEY:FKNob", {{85, 1}}},
        {"KEY:FKNLeft", {{83, 1}}},
        {"KEY:FKNRight", {{84, 1}}},
        {"KEY:VBKNLeft", {{67, 1}}},
        {"KEY:VBKNRight", {{68, 1}}},
        {"KEY:VBKNob", {{69, 0}}},
        {"KEY:VPKNLeft", {{70, 1}}},
        {"KEY:VPKNRight", {{71, 1}}},
        {"KEY:VPKNob", {{72, 0}}},
        {"KEY:TBKNLeft", {{76, 1}}},
        {"KEY:TBKNRight", {{77, 1}}},
        {"KEY:TBKNob", {{78, 0}}},
        {"KEY:HPKNLeft", {{73, 1}}},
        {"KEY:HPKNRight", {{74, 1}}},
        {"KEY:HPKNob", {{75, 0}}},
        {"KEY:TPKNLeft", {{80, 1}}},
        {"KEY:TPKNRight", {{81, 1}}},
        {"KEY:TPKNob", {{82, 0}}},
        {"AUTO", {{66, 0}}},
        {"*RST", {{271, 0}}},
        {"TRIGger:LEVel:ASETup", {{82, 0}}},
        {"KEY:NOPE", {}},
    };
    for (const Case& c : cases) {
        rig_.Send(c.command);
        // Taking the keys empties the ring, so each case sees its own posts. The rig has already
        // thrown away whatever the start posted.
        EXPECT_EQ(rig_.TakeKeys(), c.posted) << c.command;
    }
}

// After five VPKNLeft posts the sixth comes 10 ms later and is counted but not posted, so the
// seventh posts 7. A gap of 200 ms still counts on to 2, and 201 ms starts again at 1. For FKNLeft
// the turn held back at 10 ms joins the next, which posts 2.
TEST_F(SystemScpiTest, KnobCommandsAccumulateOnTheMonotonicClock)
{
    struct Step {
        int64_t afterMs;
        const char* command;
        std::vector<PostedKey> posted;
    };
    // Each kind keeps its own count; a gap under 20 ms folds into the next post, one over
    // the window starts again at 1, and the FKN pair restarts its count after each post.
    const Step steps[] = {
        {0, "KEY:VPKNLeft", {{70, 1}}},   {50, "KEY:VPKNLeft", {{70, 2}}},  {50, "KEY:VPKNLeft", {{70, 3}}},
        {50, "KEY:VPKNLeft", {{70, 4}}},  {50, "KEY:VPKNLeft", {{70, 5}}},  {10, "KEY:VPKNLeft", {}},
        {50, "KEY:VPKNLeft", {{70, 7}}},  {0, "KEY:HPKNRight", {{74, 1}}},  {1000, "KEY:VPKNLeft", {{70, 1}}},
        {200, "KEY:VPKNLeft", {{70, 2}}}, {201, "KEY:VPKNLeft", {{70, 1}}}, {0, "KEY:FKNLeft", {{83, 1}}},
        {50, "KEY:FKNLeft", {{83, 1}}},   {10, "KEY:FKNLeft", {}},          {50, "KEY:FKNLeft", {{83, 2}}},
        {101, "KEY:FKNLeft", {{83, 1}}},
    };
    for (const Step& step : steps) {
        // The gaps come from the instrument's clock being moved by hand, so they do not depend on
        // how fast the test runs. The engine waits for replies on a separate clock.
        rig_.instrument.clock.Advance(step.afterMs);
        rig_.Send(step.command);
        EXPECT_EQ(rig_.TakeKeys(), step.posted) << step.command << " after " << step.afterMs << " ms";
    }
}

TEST_F(SystemScpiTest, RunAndStopPostOnlyAChange)
{
    struct Case {
        int16_t status;
        const char* command;
        std::vector<PostedKey> posted;
        const char* led;
    };
    // Key 91 toggles, so a RUN while running or a STOP while stopped must post nothing, or it
    // would do the opposite. Armed counts as running, both for STOP and for the LED.
    const Case cases[] = {
        {run_status::kStop, "RUN", {{91, 0}}, "2\r\n"},
        {run_status::kStop, "STOP", {}, "2\r\n"},
        {run_status::kAuto, "RUN", {}, "1\r\n"},
        {run_status::kAuto, "STOP", {{91, 0}}, "1\r\n"},
        {run_status::kArmed, "STOP", {{91, 0}}, "1\r\n"},
    };
    for (const Case& c : cases) {
        // The posted key is taken out and not acted on, so the status set here still holds when
        // the LED is queried.
        rig_.Locked([&] { rig_.instrument.state.SetRunStatus(0, c.status); });
        rig_.Send(c.command);
        EXPECT_EQ(rig_.TakeKeys(), c.posted) << c.command << " at status " << c.status;
        EXPECT_EQ(rig_.Ask("KEY:RS:LED?"), c.led) << c.status;
    }
}

TEST_F(SystemScpiTest, ProcessStatusInTheRemoteNumbering)
{
    struct Case {
        int16_t status;
        uint8_t remote;
    };
    // The remote numbers follow their own order for 0 to 4, agree with the status from 5 to 8, and
    // stop at 8, so status 9 is also sent as 8.
    const Case cases[] = {{0, 1}, {1, 4}, {2, 3}, {3, 2}, {4, 0}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 8}};
    for (const Case& c : cases) {
        rig_.Locked([&] { rig_.instrument.state.SetRunStatus(0, c.status); });
        // The reply is four raw bytes, low byte first. The braced list keeps the zero bytes, which
        // a string made from a C literal would end at.
        const std::string remote{static_cast<char>(c.remote), 0, 0, 0};
        EXPECT_EQ(rig_.Ask("PROC?"), remote) << c.status;
    }
}

TEST_F(SystemScpiTest, LocksHoldBackPanelKeysOnly)
{
    // The report has one character for each of the 52 keys that can be locked.
    const std::string allLocked(52, '1');
    const std::string noneLocked(52, '0');
    rig_.Send("SYSTem:LOCK ON");
    EXPECT_EQ(rig_.Ask("SYSTem:LOCK?"), "1\r\n");
    EXPECT_EQ(rig_.Ask("KEY:LOCK?"), allLocked + "\r\n");
    EXPECT_EQ(rig_.Locked([&] { return rig_.instrument.prompts.GetId(); }), 81);
    // All keys are locked at this point, yet the command still posts its key.
    rig_.Send("KEY:RS");
    EXPECT_EQ(rig_.TakeKeys(), (std::vector<PostedKey>{{91, 0}}));

    rig_.Send("SYSTem:LOCK OFF");
    EXPECT_EQ(rig_.Ask("SYSTem:LOCK?"), "0\r\n");
    EXPECT_EQ(rig_.Ask("KEY:LOCK?"), noneLocked + "\r\n");
    EXPECT_EQ(rig_.Locked([&] { return rig_.instrument.prompts.GetId(); }), 82);

    struct Case {
        const char* command;
        const char* query;
        const char* flag;
        size_t reportIndex;  // of the key in "KEY:LOCK?"
    };
    // The index is the key's place in the report, which follows neither the key code nor the order
    // of these rows.
    const Case cases[] = {
        {"KEY:RS:LOCK ON", "KEY:RS:LOCK?", "1\r\n", 4},
        {"KEY:F1:LOCK 1", "KEY:F1:LOCK?", "1\r\n", 9},
        {"KEY:TBKNRight:LOCK ON", "KEY:TBKNRight:LOCK?", "1\r\n", 51},
        {"KEY:FKNLeft:LOCK on", "KEY:FKNLeft:LOCK?", "1\r\n", 35},
    };
    for (const Case& c : cases) {
        rig_.Send(c.command);
        EXPECT_EQ(rig_.Ask(c.query), c.flag) << c.command;
        // Exactly one flag may be set, which also shows that the lock of the case before was taken
        // off again.
        std::string expected = noneLocked + "\r\n";
        expected[c.reportIndex] = '1';
        EXPECT_EQ(rig_.Ask("KEY:LOCK?"), expected) << c.command;
        // The part before the space is reused, so "KEY:F1:LOCK 1" is followed by "KEY:F1:LOCK
        // OFF".
        rig_.Send(std::string(c.command).substr(0, std::string(c.command).find(' ')) + " OFF");
        EXPECT_EQ(rig_.Ask(c.query), "0\r\n") << c.command;
    }
    // An argument that is neither on nor off leaves the locks as they were.
    rig_.Send("KEY:RS:LOCK maybe");
    rig_.Send("SYSTem:LOCK maybe");
    EXPECT_EQ(rig_.Ask("KEY:LOCK?"), noneLocked + "\r\n");
}

TEST_F(SystemScpiTest, LedQueriesReadThePanelLedWord)
{
    struct Case {
        uint32_t bits;
        const char* leds;
        const char* sweepAuto;
        const char* multipurpose;
    };
    // The 15 places do not follow the bit order: bit 10 comes first, bit 6 last, and bits 13 to 15
    // fill the places at index 8 to 10. Bit 2 appears in none of the three replies.
    const Case cases[] = {
        {1U << 10, "100000000000000\r\n", "0\r\n", "0\r\n"},
        {(1U << 10) | (1U << 1) | (1U << 3), "100100000001000\r\n", "1\r\n", "0\r\n"},
        {1U << 6, "000000000000001\r\n", "0\r\n", "1\r\n"},
        {(1U << 13) | (1U << 15) | (1U << 14), "000000001110000\r\n", "0\r\n", "0\r\n"},
        {1U << 2, "000000000000000\r\n", "0\r\n", "0\r\n"},
    };
    for (const Case& c : cases) {
        rig_.instrument.panel.SetLeds(c.bits);
        EXPECT_EQ(rig_.Ask("KEY:LED?"), c.leds) << c.bits;
        EXPECT_EQ(rig_.Ask("KEY:ASTAtus:LED?"), c.sweepAuto) << c.bits;
        EXPECT_EQ(rig_.Ask("KEY:FSTAtus:LED?"), c.multipurpose) << c.bits;
    }
}

TEST_F(SystemScpiTest, FixedRepliesAndTheSelectedChannel)
{
    // The length is given because the reply contains zero bytes, and the text would otherwise end
    // at the first.
    const std::string screen("\x20\x03\xE0\x01\x0E\x00\x08\x00\x32\x00\x32\x00\x21\x00\x1E\x00\xB1\x01\xDA\x02", 20);
    EXPECT_EQ(rig_.Ask("SCN?"), screen);
    EXPECT_EQ(rig_.Ask("SYSTem:ERRor?"), "0,\"No error\"\r\n");
    EXPECT_EQ(rig_.Ask("*OPC?"), "1\r\n");
    struct Case {
        int16_t selected;
        const char* reply;
    };
    // Channels 0 and 1 are reported by number; the other selections tried here answer with the
    // text 0xFF.
    const Case cases[] = {{0, "0\r\n"}, {1, "1\r\n"}, {3, "0xFF\r\n"}, {6, "0xFF\r\n"}};
    for (const Case& c : cases) {
        rig_.Locked([&] { rig_.instrument.state.SetActiveCh(c.selected); });
        EXPECT_EQ(rig_.Ask("CHSEL?"), c.reply) << c.selected;
    }
    // Ties the key table to the 52 characters that the lock test expects.
    EXPECT_EQ(KeyTestKeyCount(), 52);
}

TEST_F(SystemScpiTest, SettingsGatherHoldsTheSystemBlockThreeTimes)
{
    const std::optional<std::string> reply = rig_.Ask("SYSTem:SETup?");
    ASSERT_TRUE(reply);
    // The header takes 7 characters, "#5" and five digits, and the closing CR LF takes 2. A reply
    // must be longer than these 9 before it can be cut up.
    ASSERT_GT(reply->size(), 9U);
    EXPECT_EQ(reply->substr(0, 2), "#5");
    const size_t length = std::stoul(reply->substr(2, 5));
    // The declared length covers the payload alone, without header and line end.
    ASSERT_EQ(reply->size(), 7 + length + 2);
    const std::string payload = reply->substr(7, length);
    EXPECT_EQ(payload.substr(0, 13), "TASK-SYSTEM\r\n");
    std::vector<size_t> tags;
    // Searching on from the next character finds every tag, including one that follows closely.
    for (size_t at = payload.find("TASK-SYSTEM"); at != std::string::npos; at = payload.find("TASK-SYSTEM", at + 1))
        tags.push_back(at);
    ASSERT_EQ(tags.size(), 3U);
    // The distance shows that a full block of data follows the first two tags, and not the tag
    // text alone.
    EXPECT_GE(tags[1] - tags[0], 21399U);
    EXPECT_GE(tags[2] - tags[1], 21399U);
    EXPECT_EQ(rig_.Ask("CONFIG?"), reply);
}

TEST_F(SystemScpiTest, SettingsLoadRestoresWhatTheGatherSaved)
{
    // Saved straight after the start, so the block holds 1 V/div and position 127, the values a
    // successful load brings back.
    const std::optional<std::string> saved = rig_.Ask("SYSTem:SETup?");
    ASSERT_TRUE(saved);
    // "#5", five length digits, the payload, CR LF.
    const std::string payload = saved->substr(7, saved->size() - 9);
    // The first digit tells how many length digits follow: 100 gives "#3100".
    const auto header = [](size_t length) {
        const std::string digits = std::to_string(length);
        return "#" + std::to_string(digits.size()) + digits;
    };
    struct Case {
        std::string block;
        const char* scale;
        std::string position;
    };
    // The second block is as long as it declares, 13 characters of tag line and 87 zeros, but too
    // short for the SYSTEM data. The third declares 10 bytes more than it brings.
    const Case cases[] = {
        {header(payload.size()) + payload, "1.000000e+00\r\n", RawU16(127)},
        // The SYSTEM part runs past the block.
        {header(100) + "TASK-SYSTEM\r\n" + std::string(87, '\0'), "5.000000e+00\r\n", RawU16(177)},
        // Declared longer than sent: nothing of it is loaded.
        {header(payload.size() + 10) + payload, "5.000000e+00\r\n", RawU16(177)},
    };
    for (const Case& c : cases) {
        // Both values are moved off the saved ones before each load, so a block that was refused
        // leaves 5 V/div and 177 to be seen.
        rig_.Send("CHANnel1:SCALe 5");
        rig_.Send("CHANnel1:POSition 177");
        rig_.SendSetup(c.block);
        EXPECT_EQ(rig_.Ask("CHANnel1:SCALe?"), c.scale) << c.block.substr(0, 12);
        EXPECT_EQ(rig_.Ask("CHANnel1:POSition?"), c.position) << c.block.substr(0, 12);
    }
    rig_.TakeKeys();
    // Without a block after them these commands load nothing, and the 5 V/div left by the last
    // case stays.
    rig_.Send("SYSTem:SETup");
    rig_.Send("CONFIG");
    EXPECT_EQ(rig_.Ask("CHANnel1:SCALe?"), "5.000000e+00\r\n");
}

TEST_F(SystemScpiTest, SerialNumberIsWrittenAndShown)
{
    const std::filesystem::path root = rig_.instrument.root.Path();
    {
        // The stream goes out of scope with this block, which closes it and writes the text out
        // before the factory information is read back.
        std::ofstream information(root / "Data/Information", std::ios::binary);
        information << "[MODEL] ABC123\n[SOFTWARE] 1.2.3\n[PROTOCOL] P1\n[DATE] 2026\n[DEF] D9\n";
    }
    // The hardware field is the board id's text.
    rig_.Locked([&] { rig_.instrument.factory.ReadFactoryInfo(); });
    // The file is opened afresh at each call, so the check sees what is on disk and not what the
    // instrument keeps in memory.
    const auto serialFile = [&] {
        std::ifstream in(root / "SN.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The space inside the quotes is dropped, and the same AB12 must reach the query, the file and
    // the identification replies.
    rig_.Send("FACTory:MIS:SN \"AB 12\"");
    EXPECT_EQ(rig_.Ask("FACTory:MIS:SN?"), "AB12\r\n");
    EXPECT_EQ(serialFile(), "[SERIAL] AB12\n");
    EXPECT_EQ(rig_.Ask("*IDN?"), "VELKO Technologies,ABC123,AB12,1.2.3\r\n");
    EXPECT_EQ(rig_.Ask("SYSTem:INFO?"), "P1,1.2.3,V1. 01. 0000,,,,,,ABC123,EN,AB12,2026,D9\r\n");
    // An empty first field keeps its place.
    std::ofstream(root / "Data/Information", std::ios::binary) << "[MODEL] ABC123\n[SOFTWARE] 1.2.3\n";
    // The new file lacks the protocol, date and definition lines, so reading it must empty these
    // fields instead of keeping the old texts. Their commas remain, and a client can go on
    // counting fields.
    rig_.Locked([&] { rig_.instrument.factory.ReadFactoryInfo(); });
    rig_.Locked([&] { rig_.instrument.factory.ReadSerialNumber(); });
    EXPECT_EQ(rig_.Ask("SYSTem:INFO?"), ",1.2.3,V1. 01. 0000,,,,,,ABC123,EN,AB12,,\r\n");

    // In turn: no quotes, 30 characters where 29 is the limit, no closing quote, and no argument
    // at all.
    const std::string refused[] = {"FACTory:MIS:SN AB34", "FACTory:MIS:SN \"" + std::string(30, 'X') + "\"",
                                   "FACTory:MIS:SN \"AB34", "FACTory:MIS:SN"};
    for (const std::string& command : refused) {
        rig_.Send(command);
        // A refused serial must change neither the copy in memory nor the file, so both are
        // checked after each command.
        EXPECT_EQ(rig_.Ask("FACTory:MIS:SN?"), "AB12\r\n") << command;
        EXPECT_EQ(serialFile(), "[SERIAL] AB12\n") << command;
    }
}

}  // namespace
