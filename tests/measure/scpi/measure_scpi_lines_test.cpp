// MEASure and DVM command lines on the whole instrument over the simulated board: the path a
// query takes, the freshness of its bank, the statistics rows, the DVM rows and the refusals,
// each line run as the job worker runs it.

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "core/state/function_flags.h"
#include "core/state/run_codes.h"
#include "core/state/sys_mutex.h"
#include "framework/menu/menu_keys.h"
#include "measure/page/measure_page.h"
#include "measure/scpi/measure_scpi_binding.h"
#include "measure/engine/measure_instrument.h"
#include "support/scpi_line_runner.h"

namespace {

namespace mi = measure_item;

// Sends MEASure and DVM text lines through a runner that holds the measure task's command table,
// against an instrument fed with two simulated square waves. The fixture starts the rig, applies
// the signals and waits for frames before it registers the table, so each test begins with
// something to measure. A line is judged by its reply, by the age of the bank's cache record, or
// by the state of the measure task. Lines within a test share the cache, the settings and the
// rig's clock, so their order matters.
constexpr uint16_t kCh1Ch2Math = 0xB;
// Far beyond the 500 ms freshness limit. It serves both to backdate a record and to replace a
// missing age, so a stale record and no record look alike to TimedRecord.
constexpr int64_t kLongAgo = 100000;

// CH1 a 500 kHz square from 0 to 3 V, CH2 the same 200 ns later, both shown with math.
class MeasureScpiLinesTest : public ::testing::Test, protected MeasureInstrument {
protected:
    MeasureScpiLinesTest()
    {
        EXPECT_EQ(rig_.startError, "");
        rig_.StartUp();
        Configure();
        ShowChannel(1);
        EXPECT_TRUE(SetSignal(SimInput::Ch1, SquareSignal(0.0, 3.0)));
        // At 500 kHz a period lasts 2 us, so the 36 degree shift equals the 200 ns that the delay
        // and phase queries read back.
        EXPECT_TRUE(SetSignal(SimInput::Ch2, SquareSignal(0.0, 3.0, 0.5, -36.0)));
        EXPECT_TRUE(AwaitFrames());
        rig_.state.SetSourceOnMask(kCh1Ch2Math);
        runner_.Register(task_id::kMeasure, TaskForMeasure::ScpiTable());
    }

    std::string Run(const std::string& line) { return runner_.Run(line); }
    MeasureQueryCache& Cache() { return BoundMeasureScpi()->Cache(); }
    int64_t Now() { return rig_.clock.NowMs(); }
    // Whether the last query left a timed record for the channel.
    bool TimedRecord(ChannelIndex ch) { return Cache().Age(ch, Now()).value_or(kLongAgo) < kQueryFreshMs; }

    InstrumentRig& rig_ = rig;
    ScpiLineRunner runner_;
};

TEST_F(MeasureScpiLinesTest, MathAndAStoppedOrScanningRunTakeTheDirectPath)
{
    struct Case {
        const char* source;
        ChannelIndex ch;
        int16_t status;
        bool vppTimed;
        bool amplitudeTimed;
    };
    constexpr ChannelIndex kCh1 = ChannelIndex::kCh1;
    constexpr ChannelIndex kCh2 = ChannelIndex::kCh2;
    constexpr ChannelIndex kMath = ChannelIndex::kMath;
    // A stopped or scanning run moves VPP on a channel to the direct path, while VAMP still leaves
    // a timed record there. The math rows leave none, whatever the run status.
    const Case cases[] = {
        {"CHANnel1", kCh1, run_status::kAuto, true, true}, {"CHANnel1", kCh1, run_status::kStop, false, true},
        {"CHANnel1", kCh1, run_status::kScan, false, true}, {"CHANnel2", kCh2, run_status::kAuto, true, true},
        {"CHANnel2", kCh2, run_status::kStop, false, true}, {"CHANnel2", kCh2, run_status::kScan, false, true},
        {"MATH", kMath, run_status::kAuto, false, false},   {"MATH", kMath, run_status::kStop, false, false},
        {"MATH", kMath, run_status::kScan, false, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.source) + " in " + std::to_string(c.status);
        rig_.state.SetRunStatus(0, c.status);
        for (const auto& [query, timed] : {std::pair{"MEAS:VPP? ", c.vppTimed}, {"MEAS:VAMP? ", c.amplitudeTimed}}) {
            // The backdated record can satisfy no query, so a recent age afterwards can only come
            // from a timed run made by this line.
            Cache().Record(c.ch, QueryBankContent::Singles(), Now() - kLongAgo);
            EXPECT_NE(Run(query + std::string(c.source)), kScpiNoReply) << query << name;
            EXPECT_EQ(TimedRecord(c.ch), timed) << query << name;
        }
        // These settings use ASSERT because the DATA? check below means nothing if the source or
        // slave was not taken.
        ASSERT_EQ(Run(std::string("MEAS:SOUR ") + c.source), kScpiNoReply);
        ASSERT_EQ(Run("MEAS:SLAV:SOUR MATH"), kScpiNoReply);
        // The record is backdated again, since the VAMP query above may just have renewed it. The
        // math slave then forces the direct path even for a channel in an auto run.
        Cache().Record(c.ch, QueryBankContent::Singles(), Now() - kLongAgo);
        EXPECT_NE(Run("MEAS:DATA?"), kScpiNoReply) << name;
        EXPECT_FALSE(TimedRecord(c.ch)) << "DATA? with a math slave, " << name;
    }
}

TEST_F(MeasureScpiLinesTest, AFreshBankAnswersWithoutFetchingAndEachSourceKeepsItsOwn)
{
    constexpr ChannelIndex kCh1 = ChannelIndex::kCh1;
    rig_.state.SetRunStatus(0, run_status::kAuto);
    EXPECT_EQ(Run("MEAS:VPP? CHAN1"), "3.000000e+00\r\n");
    // The moment of the first fetch is kept so that the next query can be shown to leave the clock
    // where it was, and so that the age limit can be reached exactly.
    const int64_t fetched = Now();
    EXPECT_EQ(Cache().Age(kCh1, fetched), 0);
    EXPECT_EQ(Run("MEAS:VMAX? CHAN1"), "3.000000e+00\r\n");
    EXPECT_EQ(Now(), fetched) << "a fresh bank fetches nothing";
    EXPECT_EQ(Run("MEAS:VPP? CHAN2"), "3.000000e+00\r\n") << "CH2 has no record of its own yet";
    EXPECT_TRUE(TimedRecord(ChannelIndex::kCh2));

    // The CH2 query may have moved the clock, so only the remaining time is added. CH1's record is
    // then exactly 500 ms old.
    rig_.clock.Advance(fetched + kQueryFreshMs - Now());
    EXPECT_EQ(Run("MEAS:VMIN? CHAN1"), "0.000000e+00\r\n");
    // An age equal to the limit proves that the old record answered; a new fetch would have set it
    // back to 0.
    EXPECT_EQ(Cache().Age(kCh1, Now()), kQueryFreshMs) << "500 ms is still fresh";
    rig_.clock.Advance(1);
    EXPECT_EQ(Run("MEAS:VMIN? CHAN1"), "0.000000e+00\r\n");
    EXPECT_EQ(Cache().Age(kCh1, Now()), 0) << "501 ms fetches";
}

TEST_F(MeasureScpiLinesTest, ATwoSourceQueryAfterOthersComputesItsOwnItem)
{
    rig_.state.SetRunStatus(0, run_status::kAuto);
    EXPECT_EQ(Run("MEAS:VPP? CHAN1"), "3.000000e+00\r\n");
    const std::string rise = Run("MEAS:PDEL? CHAN1,CHAN2");
    ASSERT_TRUE(rise.ends_with("e-07\r\n")) << rise;
    // Both channels carry the same waveform, so the falling edges lag by as much as the rising
    // ones and the text must match. The rise delay's record does not cover this item, so it has to
    // be computed.
    EXPECT_EQ(Run("MEAS:NDEL? CHAN1,CHAN2"), rise) << "a fall delay right after the rise delay is computed";
    EXPECT_EQ(Run("MEAS:PDEL? CHAN1,CHAN2"), rise);
    // Swapping the two sources only turns the sign of the delay.
    EXPECT_EQ(Run("MEAS:PDEL? CHAN2,CHAN1"), "-" + rise);
    EXPECT_EQ(Run("MEAS:PHAS? CHAN1,CHAN1"), "0.000000e+00\r\n");
    // 200 ns of a 2 us period is 36 degrees, printed as 3.6 with an exponent; only the leading
    // digits are checked, so small measuring errors pass.
    EXPECT_TRUE(Run("MEAS:PHAS? CHAN1,CHAN2").starts_with("3.6"));
}

TEST_F(MeasureScpiLinesTest, RefusedLinesSendNothingAndTheNextQueryGetsItsOwnAnswer)
{
    // The lines fail for different reasons: a missing or unknown source, a part of 16 characters,
    // a word where a number belongs, a keyword outside its list, or a statistic that no slot holds
    // yet.
    const char* const refused[] = {
        "MEAS:PDEL? CHANnel1",
        "MEAS:VAV? CYCLe,CHANnel3",
        "MEAS:PDEL? CHANnel1XXXXXXXX,CHANnel2",
        "MEAS:VPP? CHANnel3",
        "MEAS:STAT:ITEM? CURRent,VPP",
        "MEAS:SOUR",
        "MEAS:SOUR CHAN5",
        "MEAS:ALL maybe",
        "MEAS:WIND SIDE",
        "MEAS:THR CHANnel1,abc",
        "MEAS:THR?",
        "MEAS:THR:DEF CHAN7",
        "MEAS:CLE",
        "MEAS:STAT:ITEM VXYZ",
        "MEAS:STAT:DISP ON",
        "DVM:SOURC MATH",
        "DVM:MODE AC",
        "DVM:LIM:UPP abc",
        "DVM:LIM:LOW",
        "DVM:LIM:QUAL ABOVE",
    };
    for (const char* line : refused) {
        EXPECT_EQ(Run(line), kScpiNoReply) << line;
        // The source query after each line would expose a leftover reply from the refused one. It
        // also shows that the refused source lines left CH1 selected.
        EXPECT_EQ(Run("MEAS:SOUR?"), "CHANnel1\r\n") << "after " << line;
    }
    // The refused threshold and limit lines must not have stored anything, so the starting values
    // are still read.
    EXPECT_EQ(Run("MEAS:THR? CHAN1"), "1.000000e+01,5.000000e+01,9.000000e+01\r\n");
    EXPECT_EQ(Run("DVM:LIM:UPP?"), "0.000000e+00\r\n");
}

TEST_F(MeasureScpiLinesTest, TheSourcesWindowAndThresholdRowsReadBackWhatTheySet)
{
    struct Case {
        const char* line;
        std::string reply;
    };
    // The rows run in order on one instrument, and each query reads what the rows before it left.
    // For example, 3,,99 is stored as 5 and 95 with the middle kept at 50, and -1 then leaves the
    // lower level at 5. CH2 keeps its own levels throughout.
    const Case cases[] = {
        {"MEAS:SOUR CHAN2", kScpiNoReply},
        {"MEAS:SOUR?", "CHANnel2\r\n"},
        {"MEAS:SOUR 0", kScpiNoReply},
        {"MEAS:SOUR?", "CHANnel1\r\n"},
        {"MEAS:SLAV:SOUR CHAN2", kScpiNoReply},
        {"MEAS:SLAV:SOUR?", "CHANnel2\r\n"},
        {"MEAS:WIND SCR", kScpiNoReply},
        {"MEAS:WIND?", "SCReen\r\n"},
        {"MEAS:THR CHANnel1,3,,99", kScpiNoReply},
        {"MEAS:THR? CHANnel1", "5.000000e+00,5.000000e+01,9.500000e+01\r\n"},
        {"MEAS:THR CHANnel1,-1", kScpiNoReply},
        {"MEAS:THR? CHANnel1", "5.000000e+00,5.000000e+01,9.500000e+01\r\n"},
        {"MEAS:THR CHANnel1,20,50,80", kScpiNoReply},
        {"MEAS:THR? CHANnel1", "2.000000e+01,5.000000e+01,8.000000e+01\r\n"},
        {"MEAS:THR? CHANnel2", "1.000000e+01,5.000000e+01,9.000000e+01\r\n"},
        {"MEAS:THR:DEF CHANnel1", kScpiNoReply},
        {"MEAS:THR? CHANnel1", "1.000000e+01,5.000000e+01,9.000000e+01\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), c.reply) << c.line;
    rig_.state.SetFuncActive(function_flag::kFft);
    // A setting line gives no reply whether it is taken or refused, so only the query that follows
    // can show the refusal.
    EXPECT_EQ(Run("MEAS:WIND CURS"), kScpiNoReply);
    EXPECT_EQ(Run("MEAS:WIND?"), "SCReen\r\n") << "no cursor window while the FFT is on";
}

TEST_F(MeasureScpiLinesTest, StatisticItemsAreAddedOnceAndMatchTheirSlave)
{
    EXPECT_EQ(Run("MEAS:STAT:RES"), kScpiNoReply) << "no slot: nothing to reset, nothing sent";
    EXPECT_EQ(Run("MEAS:STAT:ITEM VPP"), kScpiNoReply);
    EXPECT_EQ(Run("MEAS:STAT:ITEM VPP"), kScpiNoReply);
    // Each added statistic sets one bit in the user mask, so the repeated VPP line must leave a
    // single bit.
    EXPECT_EQ(std::popcount(rig_.measure.GetUserMask()), 1);
    EXPECT_EQ(Run("MEAS:STAT:DISP?"), "1\r\n");

    EXPECT_EQ(Run("MEAS:SLAV:SOUR CHAN2"), kScpiNoReply);
    EXPECT_EQ(Run("MEAS:STAT:ITEM PDELay"), kScpiNoReply);
    EXPECT_EQ(std::popcount(rig_.measure.GetUserMask()), 2);
    EXPECT_NE(Run("MEAS:STAT:ITEM? CURRent,PDELay"), kScpiNoReply);
    // The slot keeps the slave it was added with. Selecting CH1 as slave makes the query look for
    // a CH1 to CH1 delay, which no slot holds.
    EXPECT_EQ(Run("MEAS:SLAV:SOUR CHAN1"), kScpiNoReply);
    EXPECT_EQ(Run("MEAS:STAT:ITEM? CURRent,PDELay"), kScpiNoReply) << "the slot's slave is CH2";
    EXPECT_NE(Run("MEAS:STAT:ITEM? MAX,VPP"), kScpiNoReply) << "a single-source item ignores the slave";

    EXPECT_EQ(Run("MEAS:CLE"), kScpiNoReply);
    EXPECT_EQ(rig_.measure.GetUserMask(), 0u);
    EXPECT_EQ(Run("MEAS:STAT:ITEM? CURRent,VPP"), kScpiNoReply);
}

TEST_F(MeasureScpiLinesTest, DvmLimitsAreClampedAndPushEachOther)
{
    struct Case {
        const char* line;
        double lower;
        double upper;
    };
    // Each row starts from the limits the row before it left. Values are clamped to -100 to 100,
    // and a limit that passes the other one drags it along: with the lower at 5, an upper of -3
    // makes both -3. NaN and plain text change neither.
    const Case cases[] = {
        {"DVM:LIM:LOW 5", 5.0, 5.0},     {"DVM:LIM:UPP 250", 5.0, 100.0}, {"DVM:LIM:UPP -3", -3.0, -3.0},
        {"DVM:LIM:UPP 2", -3.0, 2.0},    {"DVM:LIM:LOW 7", 7.0, 7.0},     {"DVM:LIM:LOW -1e3", -100.0, 7.0},
        {"DVM:LIM:UPP NaN", -100.0, 7.0}, {"DVM:LIM:UPP abc", -100.0, 7.0}, {"DVM:LIM:UPP 1.5e1", -100.0, 15.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.line), kScpiNoReply) << c.line;
        EXPECT_DOUBLE_EQ(rig_.measure.LowerLimit(), c.lower) << c.line;
        EXPECT_DOUBLE_EQ(rig_.measure.UpperLimit(), c.upper) << c.line;
    }
    EXPECT_EQ(Run("DVM:LIM:UPP?"), "1.500000e+01\r\n");
    EXPECT_EQ(Run("DVM:LIM:LOW?"), "-1.000000e+02\r\n");
}

TEST_F(MeasureScpiLinesTest, DvmRowsSetTheirItemsAndTheModeIsRefusedUnderAcCoupling)
{
    struct Case {
        const char* line;
        std::string reply;
    };
    // Setting lines and queries alternate, so each query confirms the line before it. The last
    // pair turns the meter off, after which the current reading is a lone asterisk.
    const Case cases[] = {
        {"DVM:ENAB ON", kScpiNoReply},       {"DVM:ENAB?", "1\r\n"},
        {"DVM:SOURC CHAN2", kScpiNoReply},   {"DVM:SOURC?", "CHANnel2\r\n"},
        {"DVM:SOURCE CHANnel1", kScpiNoReply}, {"DVM:SOURCe?", "CHANnel1\r\n"},
        {"DVM:MODE DCRMs", kScpiNoReply},    {"DVM:MODE?", "DCRMs\r\n"},
        {"DVM:LIM:QUAL GREaterthan", kScpiNoReply}, {"DVM:LIM:QUAL?", "GREaterthan\r\n"},
        {"DVM:LIM:QUAL OUTR", kScpiNoReply}, {"DVM:LIM:QUAL?", "OUTRange\r\n"},
        {"DVM:LIM:ENAB ON", kScpiNoReply},   {"DVM:LIM:ENAB?", "1\r\n"},
        {"DVM:ENAB OFF", kScpiNoReply},      {"DVM:CURR?", "*\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), c.reply) << c.line;

    {
        // The coupling change and its notification share one hold of the system mutex, and the
        // change comes first so that Notify already sees the new coupling.
        const SysMutexLock lock(_SysMutex());
        rig_.vertical.SetChCoupling(0, 1);
        TaskMessage msg{};
        msg.code = 40;
        rig_.measure.Notify(&msg, 0);
    }
    EXPECT_EQ(Run("DVM:MODE DC"), kScpiNoReply);
    // The rows above left the mode at DCRMs, so reading ACRMs shows both that it moved and that
    // the DC request was not taken.
    EXPECT_EQ(Run("DVM:MODE?"), "ACRMs\r\n");
}

}  // namespace
